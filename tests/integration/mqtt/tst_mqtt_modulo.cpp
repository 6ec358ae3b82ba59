// The network module: the program maps libmosquitto and OpenSSL only once MQTT is
// switched on, through the module; a missing, broken or foreign module is refused
// with words the integration page can show.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ClienteMqtt.h"
#include "RedMqtt.h"

namespace {

// Searches the process's own memory map, so Nombre may be any part of a mapped path: "libssl" also
// matches "libssl.so.3". A map that cannot be opened counts as not mapped.
bool Mapeada(const QString& Nombre) {
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(f.readAll()).contains(Nombre);
}

} // namespace

class TestModuloMqtt : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

  private slots:
    // Runs first: nothing has asked for MQTT yet.
    void LasBibliotecasSoloAlUsarlo() {
        // This has to come before the call to Disponible: it shows that starting the test program
        // does not itself bring these libraries in.
        for (const char* l : {"libmosquitto", "libssl", "libcrypto", ArchivoRedMqtt})
            QVERIFY2(!Mapeada(QString::fromUtf8(l)), l);
        QString error;
        QVERIFY2(TClienteMqtt::Disponible(error), qPrintable(error));
        QVERIFY(error.isEmpty());
        for (const char* l : {"libmosquitto", "libssl", "libcrypto", ArchivoRedMqtt})
            QVERIFY2(Mapeada(QString::fromUtf8(l)), l);
    }

    void Cargar_data() {
        QTest::addColumn<QStringList>("rutas");
        QTest::addColumn<bool>("carga");
        QTest::addColumn<QString>("error");
        const QString falta = QStringLiteral(
            "MQTT no disponible: no se puede cargar el módulo pesalink_mqtt.so");
        // Only the path is built here; Cargar writes the file before each row is tried.
        const QString basura = FDir.filePath(QStringLiteral("roto/pesalink_mqtt.so"));
        // The folder "nada" is never created, so this path stays absent.
        const QString ausente = FDir.filePath(QStringLiteral("nada/pesalink_mqtt.so"));
        QTest::newRow("ninguna ruta") << QStringList{} << false << falta + " (no está instalado)";
        QTest::newRow("ningún archivo") << QStringList{ausente} << false
                                        << falta + " (no está instalado)";
        // A bare name, with no folder, is left to the dynamic loader's own search.
        QTest::newRow("nombre que no encuentra el cargador")
            << QStringList{QStringLiteral("pesalink_mqtt_no_existe.so")} << false << falta;
        // A file that is there and does not load is told, and no other copy is tried.
        QTest::newRow("archivo roto antes del bueno")
            << QStringList{basura, QStringLiteral(MODULO_MQTT)} << false << falta + " (" + basura;
        // This one is a real library that can load, so the refusal must come from what it lacks,
        // not from a load error.
        QTest::newRow("otra biblioteca")
            << QStringList{QStringLiteral("libz.so.1")} << false
            << QStringLiteral("MQTT no disponible: libz.so.1 no es el módulo MQTT de esta "
                              "versión de Pesalink");
        // An absent path is passed over, whereas the broken file above ends the search.
        QTest::newRow("ausente, luego el de la compilación")
            << QStringList{ausente, QStringLiteral(MODULO_MQTT)} << true << QString();
    }
    void Cargar() {
        QFETCH(QStringList, rutas);
        QFETCH(bool, carga);
        QFETCH(QString, error);
        QVERIFY(QDir().mkpath(FDir.filePath(QStringLiteral("roto"))));
        QFile f(FDir.filePath(QStringLiteral("roto/pesalink_mqtt.so")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no es un ELF\n");
        // Closing flushes the buffered text, so the loader finds the broken content and not an
        // empty file.
        f.close();

        QString e;
        const TRedMqtt* red = CargarRedMqtt(rutas, e);
        // A mismatch leaves the test here, so red is not null where it is read below.
        QCOMPARE(red != nullptr, carga);
        if (carga) {
            QCOMPARE(red->Version, VersionRedMqtt);
            QVERIFY(e.isEmpty());
        } else {
            // Only the start is compared, as the expected text may stop before the detail, such as
            // after the broken file's path.
            QVERIFY2(e.startsWith(error), qPrintable(e));
        }
    }
};

QTEST_GUILESS_MAIN(TestModuloMqtt)
#include "tst_mqtt_modulo.moc"
