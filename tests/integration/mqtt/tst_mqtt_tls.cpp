// TLS to a real broker on loopback with certificates of the test's own CA: the
// broker is trusted through the system's store or a CA file of the settings (and
// then only through it), must be named by its certificate, and may ask for a
// client certificate, whose key may be under a passphrase. A refused connection
// says why in words and publishes nothing.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "BrokerPrueba.h"
#include "Fixturas.h"
#include "PublicadorMqtt.h"

namespace {

const QString Tema = QStringLiteral("prueba/tls");
const QString Frase = QStringLiteral("frase de prueba");

} // namespace

class TestTlsMqtt : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FPki;
    int FCaso = 0;

    QString Pki(const QString& Archivo) const {
        return Archivo.isEmpty() ? QString() : FPki + u'/' + Archivo;
    }

  private slots:
    void initTestCase() {
        FPki = FDir.filePath(QStringLiteral("pki"));
        QVERIFY(QDir().mkpath(FPki));
        QCOMPARE(QProcess::execute(QStringLiteral(PKI_PRUEBA), {FPki, Frase}), 0);
    }

    void Conexion_data() {
        QTest::addColumn<QString>("Servidor");  // the broker's certificate
        QTest::addColumn<bool>("ExigeCliente"); // the broker asks for a client certificate
        QTest::addColumn<QString>("Sistema");   // the CA the system's store holds
        QTest::addColumn<QString>("CaFile");    // MqttCaFile
        QTest::addColumn<QString>("Cert");      // MqttCertFile
        QTest::addColumn<QString>("Key");       // MqttKeyFile
        QTest::addColumn<QString>("ClaveKey");  // its passphrase
        QTest::addColumn<QString>("Estado");    // what the state says (a part of it)

        const auto fila = [](const char* Nombre, const char* Servidor, bool ExigeCliente,
                             const char* Sistema, const char* CaFile, const char* Cert,
                             const char* Key, const QString& ClaveKey, const QString& Estado) {
            QTest::newRow(Nombre) << QString(Servidor) << ExigeCliente << QString(Sistema)
                                  << QString(CaFile) << QString(Cert) << QString(Key) << ClaveKey
                                  << Estado;
        };
        const QString conectado = QStringLiteral("Conectado a");
        const QString desconocida =
            QStringLiteral("fallo de TLS: el certificado del servidor no lo firma una autoridad "
                           "de confianza");
        fila("almacén del sistema", "srv.pem", false, "ca.pem", "", "", "", {}, conectado);
        fila("CA que el sistema no conoce", "srv.pem", false, "otra-ca.pem", "", "", "", {},
             desconocida);
        fila("certificado de otro nombre", "srv-otro.pem", false, "ca.pem", "", "", "", {},
             QStringLiteral("fallo de TLS: el certificado del servidor no es de 127.0.0.1"));
        fila("CA propia", "srv.pem", false, "otra-ca.pem", "ca.pem", "", "", {}, conectado);
        // The system would trust the broker: a CA file of the settings is the only one.
        fila("CA propia equivocada", "srv.pem", false, "ca.pem", "otra-ca.pem", "", "", {},
             desconocida);
        fila("CA propia que no existe", "srv.pem", false, "ca.pem", "no-existe.pem", "", "", {},
             QStringLiteral("fallo de TLS: no se puede abrir el archivo de la CA"));
        // The broker's alert, or the cut that comes in its place when the reset
        // overtakes it: the words name the likely cause either way.
        fila("exige cliente, sin certificado", "srv.pem", true, "", "ca.pem", "", "", {},
             QStringLiteral("exige un certificado de cliente"));
        fila("exige cliente, con certificado", "srv.pem", true, "", "ca.pem", "cli.pem", "cli.key",
             {}, conectado);
        fila("clave con frase", "srv.pem", true, "", "ca.pem", "cli.pem", "cli-cifrada.key", Frase,
             conectado);
        fila("frase errónea", "srv.pem", true, "", "ca.pem", "cli.pem", "cli-cifrada.key",
             QStringLiteral("otra frase"),
             QStringLiteral("fallo de TLS: la frase de la clave privada"));
        fila("clave con frase, sin frase", "srv.pem", true, "", "ca.pem", "cli.pem",
             "cli-cifrada.key", {}, QStringLiteral("está protegida con una frase y no se ha dado"));
        fila("clave de otro certificado", "srv.pem", true, "", "ca.pem", "cli.pem", "ca.key", {},
             QStringLiteral("no corresponde al certificado de cliente"));
        fila("certificado de cliente de otra CA", "srv.pem", true, "", "ca.pem", "cli-otra.pem",
             "cli.key", {}, QStringLiteral("no acepta el certificado de cliente"));
    }
    void Conexion() {
        QFETCH(QString, Servidor);
        QFETCH(bool, ExigeCliente);
        QFETCH(QString, Sistema);
        QFETCH(QString, CaFile);
        QFETCH(QString, Cert);
        QFETCH(QString, Key);
        QFETCH(QString, ClaveKey);
        QFETCH(QString, Estado);
        const QString c = FDir.filePath(QStringLiteral("caso%1").arg(++FCaso));
        QVERIFY(QDir().mkpath(c));
        QStringList conf{QStringLiteral("cafile ") + Pki(QStringLiteral("ca.pem")),
                         QStringLiteral("certfile ") + Pki(Servidor),
                         QStringLiteral("keyfile ") + Pki(QStringLiteral("srv.key"))};
        if (ExigeCliente)
            conf << QStringLiteral("require_certificate true");
        TBrokerPrueba broker(c, conf);
        QVERIFY(broker.Arrancar());
        // SSL_CERT_FILE stands for the system's store; none is an empty one.
        qputenv("SSL_CERT_FILE",
                QFile::encodeName(Sistema.isEmpty() ? c + QStringLiteral("/nada") : Pki(Sistema)));
        qputenv("SSL_CERT_DIR", QFile::encodeName(c));

        TPublicadorMqtt p((c + QStringLiteral("/spool")).toStdString());
        TAjustesMqtt a = AjustesLocales(broker.Puerto(), Tema);
        a.Tls = true;
        a.CaFile = Pki(CaFile);
        a.CertFile = Pki(Cert);
        a.KeyFile = Pki(Key);
        a.ClaveKey = ClaveKey;
        p.Iniciar(a);
        p.Conexion(TEnlace::Conectado);
        p.Captura(UnaCaptura(1));
        const bool llego = EsperarQue([&] { return p.Estado().contains(Estado); }, 10000);
        if (!Estado.startsWith(QStringLiteral("Conectado"))) {
            // Past the first retry, still nothing reached the broker.
            QTest::qWait(1500);
            QVERIFY2(!p.Estado().startsWith(QStringLiteral("Conectado")), qPrintable(p.Estado()));
        }
        qunsetenv("SSL_CERT_FILE");
        qunsetenv("SSL_CERT_DIR");
        QVERIFY2(llego, qPrintable(p.Estado()));
        const auto recibidas = [&] {
            return broker.PublicacionesRecibidas(Tema + QStringLiteral("/captura"));
        };
        if (Estado.startsWith(QStringLiteral("Conectado")))
            QVERIFY(EsperarQue([&] { return recibidas() == 1; }, 5000));
        else
            QCOMPARE(recibidas(), 0);
        // The passphrase never shows in the words.
        if (!ClaveKey.isEmpty())
            QVERIFY2(!p.Estado().contains(ClaveKey), qPrintable(p.Estado()));
    }
};

QTEST_GUILESS_MAIN(TestTlsMqtt)
#include "tst_mqtt_tls.moc"
