// The live weight and the link state on the broker: retained, the weight only on
// change and at most 10 a second, the state "desconectado" when the publisher
// stops or dies (its last will).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "Integracion.h"
#include "PublicadorMqtt.h"

namespace {

const QString Tema = QStringLiteral("prueba/bascula2");

TAjustesMqtt Ajustes(quint16 Puerto) {
    return AjustesLocales(Puerto, Tema);
}

bool Conectado(const TPublicadorMqtt& P) {
    return EsperarQue([&] { return P.Estado().startsWith(QStringLiteral("Conectado a")); }, 10000);
}

} // namespace

class TestPesoEstadoMqtt : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    int FCarpetas = 0;
    std::unique_ptr<TBrokerPrueba> FBroker;
    std::unique_ptr<TPublicadorMqtt> FPub;

    // A broker of its own for each test, so no retained message crosses over.
    bool Preparar() {
        const QString carpeta = FDir.filePath(QString::number(++FCarpetas));
        QDir().mkpath(carpeta);
        FBroker = std::make_unique<TBrokerPrueba>(carpeta);
        if (!FBroker->Arrancar())
            return false;
        FPub = std::make_unique<TPublicadorMqtt>(
            (carpeta + QStringLiteral("/capturas.spool")).toStdString());
        FPub->Iniciar(Ajustes(FBroker->Puerto()));
        return Conectado(*FPub);
    }

  private slots:
    void cleanup() {
        FPub.reset();
        FBroker.reset();
    }

    // A subscriber that arrives later still finds the newest weight and the state.
    void PesoYEstadoRetenidos() {
        QVERIFY(Preparar());
        TSuscriptor primero(FBroker->Puerto(), Tema, QStringLiteral("primero"));
        QVERIFY(primero.Arrancar());
        FPub->Conexion(TEnlace::Conectado);
        FPub->Lectura(UnaLectura(12.345));
        QVERIFY(primero.Esperar([&] { return !primero.Cargas(QStringLiteral("peso")).isEmpty(); }));

        TSuscriptor tarde(FBroker->Puerto(), Tema, QStringLiteral("tarde"));
        QVERIFY(tarde.Arrancar());
        QVERIFY(tarde.Esperar([&] {
            return !tarde.Cargas(QStringLiteral("peso")).isEmpty() &&
                   tarde.Cargas(QStringLiteral("estado")).contains(QStringLiteral("conectado"));
        }));
        const QJsonObject peso = Objeto(tarde.Cargas(QStringLiteral("peso")).last());
        QCOMPARE(peso.value(u"neto").toDouble(), 12.345);
        QCOMPARE(peso.value(u"unidad").toString(), QStringLiteral("kg"));
        QCOMPARE(peso.value(u"estable").toBool(), true);
        QVERIFY(!peso.value(u"hora").toString().isEmpty());
    }

    // The same reading again (a new frame, a new time) is no change.
    void SoloAlCambiar() {
        QVERIFY(Preparar());
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("cambios"));
        QVERIFY(sub.Arrancar());
        const auto pesos = [&] { return sub.Cargas(QStringLiteral("peso")).size(); };
        FPub->Lectura(UnaLectura(5));
        QVERIFY(sub.Esperar([&] { return pesos() == 1; }));
        // Nor is a weight that only differs past the decimals shown.
        for (int i = 0; i < 20; ++i) {
            FPub->Lectura(UnaLectura(i % 2 ? 5 : 5.0000001));
            QTest::qWait(15);
        }
        FPub->Lectura(UnaLectura(5, false));
        QVERIFY(sub.Esperar([&] { return pesos() == 2; }));
        QTest::qWait(300);
        QCOMPARE(pesos(), 2);
        QCOMPARE(Objeto(sub.Cargas(QStringLiteral("peso")).last()).value(u"estable").toBool(),
                 false);
    }

    // A state the scale shows instead of the same weight is a change: its peso
    // message names it and carries no weight.
    void EstadoEsUnCambio() {
        QVERIFY(Preparar());
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("estados"));
        QVERIFY(sub.Arrancar());
        const auto pesos = [&] { return sub.Cargas(QStringLiteral("peso")); };
        FPub->Lectura(UnaLectura(5));
        QVERIFY(sub.Esperar([&] { return pesos().size() == 1; }));
        TLectura l = UnaLectura(5);
        l.Estado = TEstadoLectura::Sobrecarga;
        FPub->Lectura(l);
        QVERIFY(sub.Esperar([&] { return pesos().size() == 2; }));
        const QJsonObject o = Objeto(pesos().last());
        QCOMPARE(o.value(u"estado").toString(), QStringLiteral("sobrecarga"));
        QVERIFY(o.value(u"neto").isNull());
        QCOMPARE(Objeto(pesos().first()).value(u"estado").toString(), QStringLiteral("normal"));
        // Frames that cannot be read with confidence are a change too, with no weight.
        l.Estado = TEstadoLectura::FormatoNoReconocido;
        FPub->Lectura(l);
        QVERIFY(sub.Esperar([&] { return pesos().size() == 3; }));
        const QJsonObject d = Objeto(pesos().last());
        QCOMPARE(d.value(u"estado").toString(), QStringLiteral("formato_no_reconocido"));
        QVERIFY(d.value(u"neto").isNull());
        QCOMPARE(d.value(u"estable").toBool(), false);
    }

    // Connecting again resets the reading: the broker's retained weight becomes "no
    // reading yet" (no weights, no time, no frame) until the next one, not the last
    // connection's overload left looking current.
    void ReconectarSinLecturaAnterior() {
        const QString carpeta = FDir.filePath(QString::number(++FCarpetas));
        QDir().mkpath(carpeta);
        FBroker = std::make_unique<TBrokerPrueba>(carpeta);
        QVERIFY(FBroker->Arrancar());
        const QString ini = carpeta + QStringLiteral("/bascula_config.ini");
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Integracion]\nMqttEnabled=1\nMqttHost=127.0.0.1\nMqttPort=%1\n"
                               "MqttTopic=%2\n")
                    .arg(FBroker->Puerto())
                    .arg(Tema)
                    .toUtf8());
        f.close();
        TIntegracion integracion(ini.toStdString(), TIntegracion::TVentana{});
        integracion.Cargar();
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("reconexion"));
        QVERIFY(sub.Arrancar());
        const auto ultimo = [&] {
            const QStringList p = sub.Cargas(QStringLiteral("peso"));
            return p.isEmpty() ? QJsonObject() : Objeto(p.last());
        };
        integracion.Conexion(TEnlace::Conectado, QStringLiteral("COM3"));
        TLectura l = UnaLectura(5);
        l.Estado = TEstadoLectura::Sobrecarga;
        l.Trama = QStringLiteral("S +");
        integracion.Lectura(l);
        QVERIFY(sub.Esperar([&] { return ultimo().value(u"estado").toString() == "sobrecarga"; },
                            10000));

        integracion.Conexion(TEnlace::Desconectado, QStringLiteral("COM3"));
        integracion.SinLectura();
        integracion.Conexion(TEnlace::Conectado, QStringLiteral("COM3"));
        QVERIFY(sub.Esperar([&] {
            const QJsonObject o = ultimo();
            return o.value(u"conexion").toString() == "conectado" &&
                   o.value(u"estado").toString() == "normal";
        }));
        const QJsonObject o = ultimo();
        for (const char16_t* clave : {u"neto", u"bruto", u"tara", u"hora", u"edad_ms"})
            QVERIFY2(o.value(QStringView(clave)).isNull(), qPrintable(QString::fromUtf16(clave)));
        QCOMPARE(o.value(u"trama").toString(), QString());

        integracion.Lectura(UnaLectura(7.5));
        QVERIFY(sub.Esperar([&] { return ultimo().value(u"neto").toDouble() == 7.5; }));
    }

    // A scale streaming 600 frames a second, each a new weight: about ten a second
    // reach the broker, and the last one is the newest.
    void PesoLimitadoADiezPorSegundo() {
        QVERIFY(Preparar());
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("ritmo"));
        QVERIFY(sub.Arrancar());
        QElapsedTimer t;
        t.start();
        int tramas = 0;
        while (t.elapsed() < 1000) {
            ++tramas;
            FPub->Lectura(UnaLectura(tramas * 0.001));
            if (tramas % 6 == 0)
                QTest::qWait(10);
        }
        const double ultimo = tramas * 0.001;
        QVERIFY(sub.Esperar([&] {
            const QStringList p = sub.Cargas(QStringLiteral("peso"));
            return !p.isEmpty() &&
                   qFuzzyCompare(Objeto(p.last()).value(u"neto").toDouble(), ultimo);
        }));
        const qsizetype recibidos = sub.Cargas(QStringLiteral("peso")).size();
        QVERIFY2(tramas > 300, qPrintable(QString::number(tramas)));
        // One at the start of each 100 ms window over a second, plus the newest at
        // the end of the last one.
        QVERIFY2(recibidos >= 5 && recibidos <= 12, qPrintable(QString::number(recibidos)));
    }

    void EstadoSigueAlEnlaceYAlDetener() {
        QVERIFY(Preparar());
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("enlace"));
        QVERIFY(sub.Arrancar());
        const auto estados = [&] { return sub.Cargas(QStringLiteral("estado")); };
        FPub->Conexion(TEnlace::Conectado);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("conectado")); }));
        FPub->Conexion(TEnlace::Desconectado);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("desconectado")); }));
        FPub->Conexion(TEnlace::Conectado);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("conectado")); }));
        FPub->Conexion(TEnlace::SinDatos);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("sin_datos")); }));
        FPub->Conexion(TEnlace::Perdida);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("perdida")); }));
        FPub->Detener();
        QCOMPARE(FPub->Estado(), QStringLiteral("Desactivado"));
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("desconectado")); }));
    }

    // New settings restart the client: the old connection's goodbye must not land
    // after the new connection's state.
    void ReiniciarDejaElEstadoAlDia() {
        QVERIFY(Preparar());
        TSuscriptor sub(FBroker->Puerto(), Tema, QStringLiteral("reinicio"));
        QVERIFY(sub.Arrancar());
        const auto estados = [&] { return sub.Cargas(QStringLiteral("estado")); };
        FPub->Conexion(TEnlace::Conectado);
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("conectado")); }));
        QStringList lineas;
        FPub->OnLinea = [&](const QString& l) { lineas << l; };
        for (int i = 0; i < 3; ++i) {
            FPub->Iniciar(Ajustes(FBroker->Puerto()));
            QVERIFY(Conectado(*FPub));
        }
        // A restart is no switching off: the page never reads "Desactivado" meanwhile.
        const QString direccion = QStringLiteral("127.0.0.1:%1").arg(FBroker->Puerto());
        QStringList esperadas;
        for (int i = 0; i < 3; ++i)
            esperadas << QStringLiteral("[MQTT] Conectando a ") + direccion
                      << QStringLiteral("[MQTT] Conectado a ") + direccion;
        QCOMPARE(lineas, esperadas);
        // At the first connection the scale was not linked yet; then each restart
        // says goodbye before the new connection gives the state again.
        QStringList esperados;
        for (int i = 0; i < 4; ++i)
            esperados << QStringLiteral("desconectado") << QStringLiteral("conectado");
        QVERIFY(sub.Esperar([&] { return estados().size() >= esperados.size(); }));
        QCOMPARE(estados(), esperados);
        TSuscriptor tarde(FBroker->Puerto(), Tema, QStringLiteral("tarde"));
        QVERIFY(tarde.Arrancar());
        QVERIFY(tarde.Esperar([&] { return !tarde.Cargas(QStringLiteral("estado")).isEmpty(); }));
        QCOMPARE(tarde.Cargas(QStringLiteral("estado")), QStringList{QStringLiteral("conectado")});
    }

    // Killed outright, the publisher cannot say goodbye: the broker's last will does.
    void UltimaVoluntadAlMorir() {
        const QString carpeta = FDir.filePath(QStringLiteral("voluntad"));
        QDir().mkpath(carpeta);
        TBrokerPrueba broker(carpeta);
        QVERIFY(broker.Arrancar());
        TSuscriptor sub(broker.Puerto(), Tema, QStringLiteral("voluntad"));
        QVERIFY(sub.Arrancar());
        QProcess anfitrion;
        anfitrion.start(QStringLiteral(ANFITRION_MQTT),
                        {carpeta + QStringLiteral("/spool"), QString::number(broker.Puerto()), Tema,
                         QStringLiteral("0")});
        QVERIFY(anfitrion.waitForStarted());
        const auto estados = [&] { return sub.Cargas(QStringLiteral("estado")); };
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("conectado")); }));
        ::kill(static_cast<pid_t>(anfitrion.processId()), SIGKILL);
        QVERIFY(anfitrion.waitForFinished());
        QVERIFY(sub.Esperar([&] { return estados().endsWith(QStringLiteral("desconectado")); }));
    }
};

QTEST_GUILESS_MAIN(TestPesoEstadoMqtt)
#include "tst_mqtt_peso_estado.moc"
