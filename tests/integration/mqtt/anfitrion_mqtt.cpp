// A program around the publisher, for what needs a separate process: being killed
// with SIGKILL. Usage: anfitrion_mqtt <spool> <port> <topic> <captures>
// Connects to 127.0.0.1:<port>, says the scale is connected, takes the captures,
// prints "listo" and keeps running until killed.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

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
    const int capturas = QString::fromLocal8Bit(argv[4]).toInt();
    for (int i = 1; i <= capturas; ++i)
        p.Captura(UnaCaptura(i));
    std::printf("listo\n");
    std::fflush(stdout);
    return app.exec();
}
