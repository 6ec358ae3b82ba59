// A stand-in for the window around TServidorApi, for the scripts that drive the
// API with real clients. Listens on a free port (printed as "PUERTO n"), prints
// the API's terminal lines, and takes a script on standard input. Options:
// --token T, --origen O (repeatable), --puerto N, --todas, and shorter limits for
// the attack tests: --plazo-ms N (request, answer, idle keep-alive), --cierre-ms N,
// --ocioso-ms N (a silent WebSocket client), --pendiente-ws BYTES (what a WebSocket
// client may leave unread). The script:
//   lectura NETO [ESTABLE [UNIDAD]]   a reading on display
//   rafaga N MS                       N readings 1..N, one every MS ms
//   captura NETO                      a capture (numbered in order)
//   lote N                            N captures at once
//   vaciar                            the history emptied
//   conexion 0|1 PUERTO               the line connected or not
//   motivo [TEXTO]                    what commands answer: nothing = done
//   eco TEXTO                         prints "ECO TEXTO" (the loop is alive)
// Each command done prints "ORDEN name".
#include "ServidorApi.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace {

void Imprimir(const QString& s) {
    std::fputs((s + u'\n').toUtf8().constData(), stdout);
    std::fflush(stdout);
}

const char* NombreOrden(TOrdenApi o) {
    switch (o) {
    case TOrdenApi::Cero:
        return "cero";
    case TOrdenApi::Tara:
        return "tara";
    case TOrdenApi::BorrarTara:
        return "borrar-tara";
    case TOrdenApi::Capturar:
        return "capturar";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TAjustesApi ajustes;
    ajustes.Puerto = 0;
    // The host keeps every capture it is fed, as a window with a large bound would.
    ajustes.MaxCapturas = 1000000;
    TLimitesApi limites;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--token" && i + 1 < args.size())
            ajustes.Token = args[++i];
        else if (args[i] == u"--origen" && i + 1 < args.size())
            ajustes.Origenes << args[++i];
        else if (args[i] == u"--puerto" && i + 1 < args.size())
            ajustes.Puerto = args[++i].toUShort();
        else if (args[i] == u"--todas")
            ajustes.TodasInterfaces = true;
        else if (args[i] == u"--plazo-ms" && i + 1 < args.size())
            limites.PlazoPeticion = std::chrono::milliseconds(args[++i].toInt());
        else if (args[i] == u"--cierre-ms" && i + 1 < args.size())
            limites.PlazoCierre = std::chrono::milliseconds(args[++i].toInt());
        else if (args[i] == u"--ocioso-ms" && i + 1 < args.size())
            limites.OciosoWs = std::chrono::milliseconds(args[++i].toInt());
        else if (args[i] == u"--pendiente-ws" && i + 1 < args.size())
            limites.MaxPendienteWs = args[++i].toULongLong();
    }

    QList<TCaptura> historial;
    QString motivo;
    TServidorApi::TEnlace enlace;
    enlace.Capturas = [&] { return historial; };
    enlace.Ejecutar = [&](TOrdenApi o) {
        if (motivo.isEmpty())
            Imprimir(QStringLiteral("ORDEN ") + QLatin1String(NombreOrden(o)));
        return motivo;
    };
    enlace.Linea = Imprimir;
    TServidorApi servidor(enlace, nullptr, limites);
    if (!servidor.Iniciar(ajustes))
        return 2;
    Imprimir(QStringLiteral("PUERTO %1").arg(servidor.PuertoEscucha()));

    TLectura lectura;
    lectura.Unidad = QStringLiteral("kg");
    lectura.Conectado = true;
    lectura.Puerto = QStringLiteral("/dev/ttyVSCALE0");
    auto mostrar = [&](double neto, bool estable) {
        lectura.HayPeso = true;
        lectura.Neto = neto;
        lectura.Bruto = neto + lectura.Tara;
        lectura.Estable = estable;
        lectura.Trama = QStringLiteral("ST,GS,%1kg").arg(neto, 8, 'f', 3);
        lectura.Hora = QDateTime::currentDateTime();
        servidor.Lectura(lectura);
    };

    auto capturar = [&](double neto) {
        TCaptura c;
        c.Numero = historial.size() + 1;
        c.Momento = QDateTime::currentDateTime();
        c.Neto = neto;
        c.Bruto = neto;
        c.Unidad = lectura.Unidad;
        c.Estable = true;
        historial.append(c);
        servidor.Captura(c);
    };

    QTimer rafaga;
    int rafagaN = 0, rafagaI = 0;
    QObject::connect(&rafaga, &QTimer::timeout, [&] {
        mostrar(++rafagaI, false);
        if (rafagaI >= rafagaN)
            rafaga.stop();
    });
    rafaga.setTimerType(Qt::PreciseTimer);

    // Standard input is read on a thread of its own (a pipe cannot be watched by
    // the event loop on Windows); each line is run on the main thread.
    QByteArray entrada;
    auto ejecutar = [&](const QByteArray& Trozo) {
        entrada.append(Trozo);
        qsizetype fin;
        while ((fin = entrada.indexOf('\n')) >= 0) {
            const QString linea = QString::fromUtf8(entrada.left(fin)).trimmed();
            entrada.remove(0, fin + 1);
            const QStringList p = linea.split(u' ', Qt::SkipEmptyParts);
            if (p.isEmpty())
                continue;
            if (p[0] == u"lectura" && p.size() >= 2) {
                if (p.size() >= 4)
                    lectura.Unidad = p[3];
                mostrar(p[1].toDouble(), p.size() >= 3 && p[2] == u"1");
            } else if (p[0] == u"rafaga" && p.size() == 3) {
                rafagaN = p[1].toInt();
                rafagaI = 0;
                rafaga.start(p[2].toInt());
            } else if (p[0] == u"captura" && p.size() == 2) {
                capturar(p[1].toDouble());
            } else if (p[0] == u"lote" && p.size() == 2) {
                for (int i = p[1].toInt(); i > 0; --i)
                    capturar(i);
            } else if (p[0] == u"vaciar") {
                historial.clear();
                servidor.HistorialVaciado();
            } else if (p[0] == u"conexion" && p.size() == 3) {
                lectura.Conectado = p[1] == u"1";
                lectura.Puerto = p[2];
                servidor.Conexion(lectura.Conectado, lectura.Puerto);
            } else if (p[0] == u"motivo") {
                motivo = linea.mid(6).trimmed();
            } else if (p[0] == u"eco") {
                Imprimir(QStringLiteral("ECO ") + linea.mid(3).trimmed());
            }
        }
    };
    std::thread([&app, &ejecutar] {
        char buf[4096];
        while (std::fgets(buf, sizeof buf, stdin)) {
            const QByteArray trozo(buf);
            QMetaObject::invokeMethod(
                &app, [&ejecutar, trozo] { ejecutar(trozo); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    return app.exec();
}
