// A program that cannot find the network module: switching MQTT on says why in
// the state the integration page shows, keeps the captures for later and never
// tries to connect.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "PublicadorMqtt.h"

class TestSinModuloMqtt : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

  private slots:
    void EstadoDiceQueFalta() {
        TPublicadorMqtt p(FDir.filePath(QStringLiteral("spool")).toStdString());
        QStringList estados;
        p.OnEstado = [&](const QString& e) { estados << e; };
        TAjustesMqtt a;
        a.Host = QStringLiteral("127.0.0.1");
        a.Puerto = 1;
        p.Iniciar(a);
        QCOMPARE(estados.size(), 1);
        QVERIFY2(estados[0].startsWith(QStringLiteral(
                     "MQTT no disponible: no se puede cargar el módulo pesalink_mqtt.so (")),
                 qPrintable(estados[0]));
        QCOMPARE(p.Estado(), estados[0]);
        // The captures wait in the spool, as for a broker that is down.
        TCaptura c;
        QVERIFY(p.Captura(c));
        QCOMPARE(p.SoloEnMemoria(), 0);
        QVERIFY(QFileInfo(FDir.filePath(QStringLiteral("spool"))).size() > 0);
        p.Detener();
        QCOMPARE(p.Estado(), QStringLiteral("Desactivado"));
    }
};

QTEST_GUILESS_MAIN(TestSinModuloMqtt)
#include "tst_mqtt_sin_modulo.moc"
