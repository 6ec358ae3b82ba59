// Connecting: a broker that is down or unknown never stops the event loop, says so
// in words once (not once per retry), and is reached by itself when it comes up;
// credentials are accepted or the refusal is shown; bad settings are named.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "PublicadorMqtt.h"

namespace {

// AjustesNoValidos fetches a column of the same name, which hides this constant inside that test.
const QString Tema = QStringLiteral("prueba/bascula3");

// Compares only the opening words, since the address and the reason that follow vary; callers
// check the whole text afterwards where it matters.
bool EstadoEmpieza(const TPublicadorMqtt& P, const QString& Inicio, int Ms = 10000) {
    return EsperarQue([&] { return P.Estado().startsWith(Inicio); }, Ms);
}

// Counts the turns of the event loop: a call that blocked it would leave a gap.
struct TLatido {
    QTimer Reloj;
    int Latidos = 0;
    TLatido() {
        // The lambda holds a bare this. That stays valid because the timer is a member, so the
        // connection ends with the object, and a QTimer member makes the struct impossible to
        // copy.
        QObject::connect(&Reloj, &QTimer::timeout, [this] { ++Latidos; });
        Reloj.start(10);
    }
};

} // namespace

// The temporary folder lasts for the whole run, while publishers and brokers are locals of each
// test, so files are all that one test or data row can leave to the next.
class TestConexionMqtt : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // mkpath also succeeds on a folder that is already there, so the data rows of one test get the
    // same folder, with whatever the previous row left in it.
    QString Carpeta(const QString& Nombre) {
        const QString c = FDir.filePath(Nombre);
        QDir().mkpath(c);
        return c;
    }

  private slots:
    void BrokerCaidoAlEmpezarYLuegoArriba() {
        const QString carpeta = Carpeta(QStringLiteral("caido"));
        TBrokerPrueba broker(carpeta); // chooses a free port, not started yet
        TPublicadorMqtt p((carpeta + QStringLiteral("/spool")).toStdString());
        QStringList lineas;
        QStringList estados;
        p.OnLinea = [&](const QString& l) { lineas << l; };
        p.OnEstado = [&](const QString& e) { estados << e; };
        TAjustesMqtt a;
        a.Host = QStringLiteral("127.0.0.1");
        a.Puerto = broker.Puerto();
        a.Tema = Tema;
        TLatido latido;
        p.Iniciar(a);
        const QString direccion = QStringLiteral("127.0.0.1:%1").arg(broker.Puerto());
        // Read with no turn of the event loop in between: Iniciar itself must set this state
        // before it returns.
        QCOMPARE(p.Estado(), QStringLiteral("Conectando a ") + direccion);
        p.Captura(UnaCaptura(1)); // spooled while nobody listens
        QVERIFY(EstadoEmpieza(p, QStringLiteral("Sin conexión")));
        QCOMPARE(p.Estado(),
                 QStringLiteral("Sin conexión con %1: conexión rechazada; se reintentará")
                     .arg(direccion));
        // Several retries (1 s, 2 s...) go by with the same words: no new line.
        QTest::qWait(3500);
        QCOMPARE(lineas, QStringList({QStringLiteral("[MQTT] Conectando a ") + direccion,
                                      QStringLiteral("[MQTT] ") + p.Estado()}));
        // One state for the attempt and one for the failure; a retry that went back to "Conectando
        // a" would add a third.
        QCOMPARE(estados.size(), 2);
        // One tick every 10 ms gives about 350 in the 3.5 s wait alone. Asking for 200 forgives a
        // slow machine, but not a loop held up for half of that time.
        QVERIFY2(latido.Latidos > 200, qPrintable(QString::number(latido.Latidos)));

        QVERIFY(broker.Arrancar());
        TSuscriptor sub(broker.Puerto(), Tema, QStringLiteral("caido"));
        QVERIFY(sub.Arrancar());
        // The limit is long because the pauses between retries grow, so the next attempt may come
        // well after the broker is up.
        QVERIFY(EstadoEmpieza(p, QStringLiteral("Conectado a"), 40000));
        QCOMPARE(p.Estado(), QStringLiteral("Conectado a ") + direccion);
        // Captura was called only while the broker was down, so this message can only come from
        // what was kept then.
        QVERIFY(sub.Esperar([&] { return sub.Cargas(QStringLiteral("captura")).size() == 1; }));
    }

    // A server that takes the connection and never answers: stopping or restarting
    // the client does not wait on it.
    void ServidorMudo() {
        QTcpServer mudo;
        // Port 0 lets the system pick a free one, read back below with serverPort().
        QVERIFY(mudo.listen(QHostAddress::LocalHost, 0));
        TPublicadorMqtt p(Carpeta(QStringLiteral("mudo")).toStdString() + "/spool");
        TAjustesMqtt a;
        a.Host = QStringLiteral("127.0.0.1");
        a.Puerto = mudo.serverPort();
        p.Iniciar(a);
        // Wait until the TCP connection is made, so that the calls timed below find a client still
        // waiting for the broker's answer and not one that has yet to connect.
        QVERIFY(EsperarQue([&] { return mudo.hasPendingConnections(); }, 5000));
        QElapsedTimer t;
        t.start();
        // Starting again without stopping first must also drop the pending connection, so the time
        // measured covers a restart and a stop.
        p.Iniciar(a);
        p.Detener();
        // Waiting for the goodbye to go out would take a second.
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(p.Estado(), QStringLiteral("Desactivado"));
    }

    void ServidorDesconocido() {
        TPublicadorMqtt p(Carpeta(QStringLiteral("desconocido")).toStdString() + "/spool");
        TAjustesMqtt a;
        // The .invalid domain is reserved and never resolves. The port is left alone, so the 1883
        // expected below is the default of the settings.
        a.Host = QStringLiteral("no-existe.invalid");
        p.Iniciar(a);
        QVERIFY(EstadoEmpieza(p, QStringLiteral("Sin conexión"), 30000));
        QCOMPARE(p.Estado(),
                 QStringLiteral("Sin conexión con no-existe.invalid:1883: no se encuentra "
                                "el servidor; se reintentará"));
    }

    void Credenciales_data() {
        QTest::addColumn<QString>("Usuario");
        QTest::addColumn<QString>("Clave");
        QTest::addColumn<QString>("Estado");
        // The space and the ñ check that a password with more than plain ASCII reaches the broker
        // unchanged.
        QTest::newRow("aceptadas") << "bascula"
                                   << "s3creta ñ"
                                   << "Conectado a";
        QTest::newRow("clave errónea") << "bascula"
                                       << "otra"
                                       << "usuario o contraseña no autorizados";
        QTest::newRow("sin usuario") << ""
                                     << ""
                                     << "usuario o contraseña no autorizados";
    }
    void Credenciales() {
        QFETCH(QString, Usuario);
        QFETCH(QString, Clave);
        QFETCH(QString, Estado);
        const QString carpeta = Carpeta(QStringLiteral("credenciales"));
        const QString claves = carpeta + QStringLiteral("/claves");
        // The three rows share this folder, so each one begins without the password file of the
        // row before.
        QFile::remove(claves);
        // execute waits for the tool to end and gives a negative value if it cannot be started, so
        // a machine without mosquitto_passwd fails here and not later as a refused login.
        QCOMPARE(QProcess::execute(QStringLiteral("mosquitto_passwd"),
                                   {QStringLiteral("-c"), QStringLiteral("-b"), claves,
                                    QStringLiteral("bascula"), QStringLiteral("s3creta ñ")}),
                 0);
        TBrokerPrueba broker(carpeta, {QStringLiteral("allow_anonymous false"),
                                       QStringLiteral("password_file ") + claves});
        QVERIFY(broker.Arrancar());
        TPublicadorMqtt p((carpeta + QStringLiteral("/spool")).toStdString());
        QStringList lineas;
        p.OnLinea = [&](const QString& l) { lineas << l; };
        TAjustesMqtt a;
        a.Host = QStringLiteral("127.0.0.1");
        a.Puerto = broker.Puerto();
        a.Tema = Tema;
        a.Usuario = Usuario;
        a.Clave = Clave;
        p.Iniciar(a);
        QVERIFY2(EsperarQue([&] { return p.Estado().contains(Estado); }, 10000),
                 qPrintable(p.Estado()));
        // No log line may show the password, whether accepted or refused. The row without one is
        // let through because every string contains the empty string.
        for (const QString& l : lineas)
            QVERIFY2(Clave.isEmpty() || !l.contains(Clave), qPrintable(l));
    }

    void AjustesNoValidos_data() {
        QTest::addColumn<QString>("Host");
        QTest::addColumn<QString>("Tema");
        QTest::addColumn<QString>("Estado");
        // A host made only of blanks counts as missing.
        QTest::newRow("sin servidor") << "  "
                                      << ""
                                      << "Falta el servidor MQTT";
        QTest::newRow("comodín +") << "127.0.0.1"
                                   << "planta/+/b"
                                   << "El tema MQTT no puede contener + ni #";
        QTest::newRow("comodín #") << "127.0.0.1"
                                   << "planta/#"
                                   << "El tema MQTT no puede contener + ni #";
    }
    void AjustesNoValidos() {
        QFETCH(QString, Host);
        QFETCH(QString, Tema);
        QFETCH(QString, Estado);
        const QString spool = Carpeta(QStringLiteral("ajustes")) + QStringLiteral("/spool");
        // The rows share the folder too: without this, the second row would find the first one's
        // capture and count 2 lines instead of 1.
        QFile::remove(spool);
        TPublicadorMqtt p(spool.toStdString());
        TAjustesMqtt a;
        a.Host = Host;
        a.Tema = Tema;
        p.Iniciar(a);
        // No wait here either: the settings are judged inside Iniciar.
        QCOMPARE(p.Estado(), Estado);
        // Switched on, if not yet able to connect: a capture is kept for later.
        p.Captura(UnaCaptura(1));
        // Read while the publisher is still alive, so the capture must be on disk by the time
        // Captura returns.
        QFile f(spool);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count('\n'), 1);
    }

    // Iniciar is never called: neither building the publisher nor giving it a capture may create
    // the spool file.
    void DetenidoNoGuardaCapturas() {
        const QString spool = Carpeta(QStringLiteral("detenido")) + QStringLiteral("/spool");
        TPublicadorMqtt p(spool.toStdString());
        p.Captura(UnaCaptura(1));
        QCOMPARE(p.Estado(), QStringLiteral("Desactivado"));
        QVERIFY(!QFile::exists(spool));
    }

    void TemaPorDefectoSinComodines() {
        const QString t = TemaPorDefecto();
        QVERIFY(t.startsWith(QStringLiteral("pesalink/")));
        // "pesalink/" is 9 characters long, so something must follow the slash.
        QVERIFY(t.size() > 9);
        QCOMPARE(t.count(u'/'), 1);
        // Iniciar refuses a topic with either wildcard, so a default holding one could not be used
        // as it is.
        QVERIFY(!t.contains(u'+') && !t.contains(u'#'));
    }
};

QTEST_GUILESS_MAIN(TestConexionMqtt)
#include "tst_mqtt_conexion.moc"
