// A program around the publisher, for what needs a separate process: being killed
// with SIGKILL. Usage: anfitrion_mqtt <spool> <port> <topic> <captures>
// Connects to 127.0.0.1:<port>, says the scale is connected, takes the captures,
// prints "listo" and keeps running until killed.
// With "-" for <captures> it takes orders on its input instead: "captura N" takes
// capture N and answers "disco N" or "memoria N" (where the publisher says it is);
// "espera" answers "todo en disco" once nothing is held only in memory.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <unistd.h>

#include "Fixturas.h"
#include "PublicadorMqtt.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "uso: anfitrion_mqtt <spool> <puerto> <tema> <capturas>\n");
        return 2;
    }
    TPublicadorMqtt p(argv[1]);
    p.OnLinea = [](const QString& l) { std::fprintf(stderr, "%s\n", qPrintable(l)); };
    TAjustesMqtt a;
    a.Host = QStringLiteral("127.0.0.1");
    a.Puerto = static_cast<quint16>(QString::fromLocal8Bit(argv[2]).toUInt());
    a.Tema = QString::fromLocal8Bit(argv[3]);
    p.Iniciar(a);
    p.Conexion(TEnlace::Conectado);
    if (QByteArray(argv[4]) == "-") {
        std::function<void(const QByteArray&)> Orden;
        QSocketNotifier entrada(0, QSocketNotifier::Read);
        QTimer espera;
        espera.setInterval(50);
        QObject::connect(&espera, &QTimer::timeout, [&] {
            if (p.SoloEnMemoria() == 0) {
                espera.stop();
                std::printf("todo en disco\n");
                std::fflush(stdout);
            }
        });
        QByteArray pendiente;
        QObject::connect(&entrada, &QSocketNotifier::activated, [&] {
            char buf[4096];
            const ssize_t n = ::read(0, buf, sizeof buf);
            if (n <= 0) {
                entrada.setEnabled(false);
                return;
            }
            pendiente.append(buf, n);
            for (qsizetype fin; (fin = pendiente.indexOf('\n')) >= 0;) {
                const QByteArray orden = pendiente.left(fin).trimmed();
                pendiente.remove(0, fin + 1);
                Orden(orden);
            }
        });
        Orden = [&](const QByteArray& orden) {
            if (orden.startsWith("captura ")) {
                const int n = orden.mid(8).toInt();
                const bool disco = p.Captura(UnaCaptura(n));
                std::printf("%s %d\n", disco ? "disco" : "memoria", n);
                std::fflush(stdout);
            } else if (orden == "espera") {
                espera.start();
            }
        };
        return app.exec();
    }
    const int capturas = QString::fromLocal8Bit(argv[4]).toInt();
    for (int i = 1; i <= capturas; ++i)
        p.Captura(UnaCaptura(i));
    std::printf("listo\n");
    std::fflush(stdout);
    return app.exec();
}
