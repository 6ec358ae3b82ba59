// Captures reach the broker once each and in order, through a broker restart and a
// restart (or a crash) of the publisher, thanks to the spool.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/stat.h>

#include "BrokerPrueba.h"
#include "EspoolCapturas.h"
#include "Fixturas.h"
#include "PublicadorMqtt.h"

namespace {

const QString Tema = QStringLiteral("prueba/bascula1");

TAjustesMqtt Ajustes(quint16 Puerto) {
    return AjustesLocales(Puerto, Tema);
}

QList<int> Numeros(const QStringList& Cargas) {
    QList<int> r;
    for (const QString& c : Cargas)
        r << Objeto(c).value(u"numero").toInt();
    return r;
}

QList<int> Secuencia(int Desde, int Hasta) {
    QList<int> r;
    for (int i = Desde; i <= Hasta; ++i)
        r << i;
    return r;
}

bool Conectado(const TPublicadorMqtt& P) {
    return EsperarQue([&] { return P.Estado().startsWith(QStringLiteral("Conectado a")); }, 10000);
}

QByteArray Contenido(const QString& Archivo) {
    QFile f(Archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestCapturasMqtt : public QObject {
    Q_OBJECT
    // A folder of its own for each case: the broker's log and persistence, the spool.
    std::unique_ptr<QTemporaryDir> FDir;
    QString Spool() const { return FDir->filePath(QStringLiteral("capturas.spool")); }

  private slots:
    void init() { FDir = std::make_unique<QTemporaryDir>(); }

    void LleganUnaVezYEnOrden() {
        TBrokerPrueba broker(FDir->path());
        QVERIFY(broker.Arrancar());
        TSuscriptor sub(broker.Puerto(), Tema, QStringLiteral("orden"));
        QVERIFY(sub.Arrancar());
        TPublicadorMqtt p(Spool().toStdString());
        p.Iniciar(Ajustes(broker.Puerto()));
        QVERIFY(Conectado(p));
        for (int i = 1; i <= 30; ++i)
            p.Captura(UnaCaptura(i));
        QVERIFY(sub.Esperar([&] { return sub.Cargas(QStringLiteral("captura")).size() >= 30; }));
        QVERIFY(EsperarQue([&] { return Contenido(Spool()).isEmpty(); }, 5000));
        // Nothing more trails behind.
        QTest::qWait(300);
        const QStringList cargas = sub.Cargas(QStringLiteral("captura"));
        QCOMPARE(Numeros(cargas), Secuencia(1, 30));
        const QJsonObject primera = Objeto(cargas.first());
        QCOMPARE(primera.value(u"fecha").toString(), QStringLiteral("2026-03-01"));
        QCOMPARE(primera.value(u"neto").toDouble(), 11.0);
        QCOMPARE(primera.value(u"estado").toString(), QStringLiteral("Estable"));
        QVERIFY(!primera.value(u"id").toString().isEmpty());
    }

    // The broker goes away in the middle of a run of captures and comes back: the
    // subscriber's kept session receives every one, exactly once, in order.
    void ReinicioDelBrokerEnMedio() {
        TBrokerPrueba broker(FDir->path());
        QVERIFY(broker.Arrancar());
        TSuscriptor sub(broker.Puerto(), Tema, QStringLiteral("reinicio"));
        QVERIFY(sub.Arrancar());
        TPublicadorMqtt p(Spool().toStdString());
        p.Iniciar(Ajustes(broker.Puerto()));
        QVERIFY(Conectado(p));

        const int total = 150;
        int hechas = 0;
        QTimer reloj;
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            if (hechas < total)
                p.Captura(UnaCaptura(++hechas));
        });
        reloj.start(10);
        QVERIFY(EsperarQue([&] { return hechas >= 50; }, 10000));
        // A few more in one go, so that some are still on their way when it stops.
        for (int i = 0; i < 10; ++i)
            p.Captura(UnaCaptura(++hechas));
        broker.Parar();
        QVERIFY(
            EsperarQue([&] { return !p.Estado().startsWith(QStringLiteral("Conectado")); }, 5000));
        QTest::qWait(500);
        QVERIFY(broker.Arrancar());
        QVERIFY(EsperarQue([&] { return hechas >= total; }, 20000));
        QVERIFY2(sub.Esperar([&] { return sub.Cargas(QStringLiteral("captura")).size() >= total; },
                             20000),
                 qPrintable(QString::number(sub.Cargas(QStringLiteral("captura")).size())));
        QVERIFY(EsperarQue([&] { return Contenido(Spool()).isEmpty(); }, 5000));
        QTest::qWait(500);
        // The broker took each capture from the publisher once...
        QCOMPARE(broker.PublicacionesRecibidas(Tema + QStringLiteral("/captura")), total);
        // ...and the subscriber has them all, in order. It may see one again: the
        // broker resends (QoS 1, flagged DUP) what it sent the subscriber just before
        // stopping and never saw acknowledged, which is no fault of the publisher.
        QList<int> primeras;
        for (int n : Numeros(sub.Cargas(QStringLiteral("captura"))))
            if (!primeras.contains(n))
                primeras << n;
        QCOMPARE(primeras, Secuencia(1, total));
    }

    // Captures taken while the broker is down outlive the publisher, stopped
    // cleanly or killed, and reach the broker from the next one.
    void LaColaSobreviveAlReinicioDelPrograma_data() {
        QTest::addColumn<bool>("Matar");
        QTest::newRow("Detener") << false;
        QTest::newRow("SIGKILL") << true;
    }
    void LaColaSobreviveAlReinicioDelPrograma() {
        QFETCH(bool, Matar);
        TBrokerPrueba broker(FDir->path());
        QVERIFY(broker.Arrancar());
        const QString id = QStringLiteral("cola-%1").arg(Matar);
        {
            TSuscriptor registro(broker.Puerto(), Tema, id);
            QVERIFY(registro.Arrancar()); // leaves its session on the broker
        }
        broker.Parar();

        if (Matar) {
            QProcess anfitrion;
            anfitrion.start(QStringLiteral(ANFITRION_MQTT),
                            {Spool(), QString::number(broker.Puerto()), Tema, QStringLiteral("5")});
            QVERIFY(anfitrion.waitForStarted());
            QVERIFY(EsperarQue([&] { return anfitrion.readAllStandardOutput().contains("listo"); },
                               5000));
            ::kill(static_cast<pid_t>(anfitrion.processId()), SIGKILL);
            QVERIFY(anfitrion.waitForFinished());
        } else {
            TPublicadorMqtt p(Spool().toStdString());
            p.Iniciar(Ajustes(broker.Puerto()));
            for (int i = 1; i <= 5; ++i)
                p.Captura(UnaCaptura(i));
            QTest::qWait(200);
        }
        QCOMPARE(Contenido(Spool()).count('\n'), 5);

        QVERIFY(broker.Arrancar());
        TSuscriptor sub(broker.Puerto(), Tema, id);
        QVERIFY(sub.Arrancar());
        TPublicadorMqtt p(Spool().toStdString());
        p.Iniciar(Ajustes(broker.Puerto()));
        QVERIFY(sub.Esperar([&] { return sub.Cargas(QStringLiteral("captura")).size() >= 5; }));
        QVERIFY(EsperarQue([&] { return Contenido(Spool()).isEmpty(); }, 5000));
        QTest::qWait(300);
        QCOMPARE(Numeros(sub.Cargas(QStringLiteral("captura"))), Secuencia(1, 5));
        QCOMPARE(broker.PublicacionesRecibidas(Tema + QStringLiteral("/captura")), 5);
    }

    // The spool file as a crash can leave it: acknowledgements behind captures and a
    // last line cut short. Loading keeps exactly the unacknowledged ones, and what is
    // appended afterwards reads back whole.
    void EspoolRehusaLoQueNoEsUnArchivo_data();
    void EspoolRehusaLoQueNoEsUnArchivo();
    void PublicadorDiceSiLaCapturaEstaEnDisco();

    void EspoolTrasUnCorte() {
        {
            TEspoolCapturas nueva(Spool().toStdString());
            QString error;
            QVERIFY(nueva.Cargar(error));
            QVERIFY(nueva.Pendientes().empty());
            QVERIFY(!QFile::exists(Spool())); // nothing pending, no file made
        }
        {
            QFile f(Spool());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"id\":\"a\",\"numero\":1}\n"
                    "{\"id\":\"b\",\"numero\":2}\n"
                    "{\"confirmada\":\"a\"}\n"
                    "{\"id\":\"c\",\"numero\":3}\n"
                    "{\"id\":\"d\",\"num");
        }
        TEspoolCapturas e(Spool().toStdString());
        QString error;
        QVERIFY(e.Cargar(error));
        QCOMPARE(e.Pendientes().size(), 2u);
        QCOMPARE(e.Pendientes()[0].Id, QStringLiteral("b"));
        QCOMPARE(e.Pendientes()[1].Id, QStringLiteral("c"));
        QVERIFY(e.Agregar(QStringLiteral("e"), "{\"id\":\"e\",\"numero\":5}", error));
        QVERIFY(e.Confirmar(QStringLiteral("c"), error));

        TEspoolCapturas otra(Spool().toStdString());
        QVERIFY(otra.Cargar(error));
        QCOMPARE(otra.Pendientes().size(), 2u);
        QCOMPARE(otra.Pendientes()[0].Id, QStringLiteral("b"));
        QCOMPARE(otra.Pendientes()[1].Id, QStringLiteral("e"));
        // The id handed in may be the very entry being forgotten.
        QVERIFY(otra.Confirmar(otra.Pendientes().front().Id, error));
        TEspoolCapturas tercera(Spool().toStdString());
        QVERIFY(tercera.Cargar(error));
        QCOMPARE(tercera.Pendientes().size(), 1u);
        QCOMPARE(tercera.Pendientes()[0].Id, QStringLiteral("e"));
        QVERIFY(tercera.Confirmar(QStringLiteral("e"), error));
        QCOMPARE(Contenido(Spool()), QByteArray());
    }
};

// Something planted where the spool goes: loading says why at once (a FIFO is
// never waited on), a capture is held in memory and said, a link's target is
// never written; once the spool's place is free the held captures go to the
// file in order.
void TestCapturasMqtt::EspoolRehusaLoQueNoEsUnArchivo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("motivo");
    QTest::newRow("fifo") << "fifo"
                          << "FIFO";
    QTest::newRow("enlace") << "enlace"
                            << "enlace";
    QTest::newRow("carpeta") << "carpeta"
                             << "carpeta";
}
void TestCapturasMqtt::EspoolRehusaLoQueNoEsUnArchivo() {
    QFETCH(QString, tipo);
    QFETCH(QString, motivo);
    const QString victima = FDir->filePath(QStringLiteral("ajeno.txt"));
    {
        QFile f(victima);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("intacto\n");
    }
    const QByteArray ruta = QFile::encodeName(Spool());
    if (tipo == "fifo")
        QVERIFY(::mkfifo(ruta.constData(), 0666) == 0);
    else if (tipo == "enlace")
        QVERIFY(QFile::link(victima, Spool()));
    else
        QVERIFY(QDir().mkdir(Spool()));

    TEspoolCapturas e(Spool().toStdString());
    QString error;
    QVERIFY(!e.Cargar(error));
    QVERIFY2(error.contains(motivo), qPrintable(error));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(
            !e.Agregar(QString::number(i), "{\"id\":\"" + QByteArray::number(i) + "\"}", error));
    QVERIFY2(error.contains(motivo), qPrintable(error));
    QCOMPARE(e.SoloEnMemoria(), 3);
    QCOMPARE(Contenido(victima), QByteArray("intacto\n"));
    QVERIFY(!e.Reintentar(error));

    QVERIFY(tipo == "carpeta" ? QDir(Spool()).removeRecursively() : QFile::remove(Spool()));
    QVERIFY2(e.Reintentar(error), qPrintable(error));
    QCOMPARE(e.SoloEnMemoria(), 0);
    QCOMPARE(Contenido(Spool()), QByteArray("{\"id\":\"1\"}\n{\"id\":\"2\"}\n{\"id\":\"3\"}\n"));
    QCOMPARE(Contenido(victima), QByteArray("intacto\n"));
}

// The publisher's answer says whether the capture is on the disk; what is held
// only in memory is said once, and the file gets it later by itself.
void TestCapturasMqtt::PublicadorDiceSiLaCapturaEstaEnDisco() {
    QVERIFY(QDir().mkdir(Spool()));
    TPublicadorMqtt p(Spool().toStdString());
    QStringList lineas, avisos;
    p.OnLinea = [&](const QString& l) { lineas << l; };
    p.OnAviso = [&](const QString& a) { avisos << a; };
    p.Iniciar(Ajustes(1)); // nobody listens there
    QString motivo;
    QVERIFY(!p.Captura(UnaCaptura(1), &motivo));
    QVERIFY2(motivo.contains(u"carpeta"), qPrintable(motivo));
    QVERIFY(!p.Captura(UnaCaptura(2)));
    QCOMPARE(p.SoloEnMemoria(), 2);
    QCOMPARE(lineas.filter(QStringLiteral("se reintentará")).size(), 1);
    QVERIFY(!avisos.isEmpty() && !avisos.last().isEmpty());

    QVERIFY(QDir(Spool()).removeRecursively());
    QVERIFY(EsperarQue([&] { return p.SoloEnMemoria() == 0; }, 10000));
    QCOMPARE(Contenido(Spool()).count('\n'), 2);
    QVERIFY(avisos.last().isEmpty());
    QVERIFY(p.Captura(UnaCaptura(3)));
    QCOMPARE(Contenido(Spool()).count('\n'), 3);
}

QTEST_GUILESS_MAIN(TestCapturasMqtt)
#include "tst_mqtt_capturas.moc"
