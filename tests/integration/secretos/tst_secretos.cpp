// Secrets round-trip through what the settings file holds, and the file itself
// never holds them; where they live in a file of their own, only the owner may read it.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "Secretos.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path Ruta(const QString& S) {
    return std::filesystem::path(S.toStdU16String());
}

} // namespace

class TestSecretos : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString Ini() const { return FDir.filePath(QStringLiteral("bascula_config.ini")); }

    // What the window does: store, write the key, read the key back, recover.
    QString GuardarYLeer(const QString& Nombre, const QString& Valor) {
        QString enIni, error;
        if (!GuardarSecreto(Ruta(Ini()), Nombre, Valor, enIni, error))
            return QStringLiteral("<error> ") + error;
        {
            QSettings s(Ini(), QSettings::IniFormat);
            s.setValue(QStringLiteral("Integracion/") + Nombre, enIni);
        }
        QSettings s(Ini(), QSettings::IniFormat);
        return LeerSecreto(Ruta(Ini()), Nombre,
                           s.value(QStringLiteral("Integracion/") + Nombre).toString());
    }

  private slots:
    void init() {
        for (const QFileInfo& f : QDir(FDir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            QFile::remove(f.filePath());
    }

    void IdaYVuelta_data() {
        QTest::addColumn<QString>("Valor");
        QTest::newRow("sencillo") << "clave123";
        QTest::newRow("acentos y espacios") << "contraseña con ñ y ü";
        QTest::newRow("signos de INI") << "a=b;c\"d'[e]\\f#g";
        QTest::newRow("largo") << QString(300, u'x');
    }
    void IdaYVuelta() {
        QFETCH(QString, Valor);
        QCOMPARE(GuardarYLeer(QStringLiteral("MqttPassword"), Valor), Valor);
    }

    // Two secrets side by side; changing one leaves the other; an empty value forgets.
    void VariosSecretos() {
        QCOMPARE(GuardarYLeer(QStringLiteral("MqttPassword"), QStringLiteral("uno")),
                 QStringLiteral("uno"));
        QCOMPARE(GuardarYLeer(QStringLiteral("ApiToken"), QStringLiteral("dos")),
                 QStringLiteral("dos"));
        QCOMPARE(GuardarYLeer(QStringLiteral("MqttPassword"), QStringLiteral("tres")),
                 QStringLiteral("tres"));
        QSettings s(Ini(), QSettings::IniFormat);
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("ApiToken"),
                             s.value(QStringLiteral("Integracion/ApiToken")).toString()),
                 QStringLiteral("dos"));
        QString enIni, error;
        QVERIFY(
            GuardarSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QString(), enIni, error));
        QCOMPARE(enIni, QString());
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), enIni), QString());
    }

    void ElIniNuncaLoTieneEnClaro() {
        const QString secreto = QStringLiteral("Secreto-9f2c-ñ");
        QCOMPARE(GuardarYLeer(QStringLiteral("MqttPassword"), secreto), secreto);
        QFile ini(Ini());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray texto = ini.readAll();
        QVERIFY(texto.contains("MqttPassword="));
        QVERIFY(!texto.contains(secreto.toUtf8()));
        QVERIFY(!texto.contains("Secreto-9f2c"));
    }

    // A value someone typed into the file by hand still works until the next save.
    void ValorEscritoAMano() {
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QStringLiteral("amano")),
                 QStringLiteral("amano"));
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QString()), QString());
    }

    // A sealed value is bound to its key: moved under another key it opens to nothing.
    void OtroNombreNoAbre() {
        QString enIni, error;
        QVERIFY(GuardarSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QStringLiteral("x1"),
                               enIni, error));
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("ApiToken"), enIni), QString());
    }

#ifndef _WIN32
    void ArchivoSoloDelDueno() {
        QString enIni, error;
        QVERIFY(GuardarSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QStringLiteral("x"),
                               enIni, error));
        const QString archivo = FDir.filePath(QStringLiteral("bascula_config.secretos"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(archivo).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // No temporary file is left beside it.
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({QStringLiteral("bascula_config.secretos")}));
    }

    // Others could read (or rewrite) it: it is not used, the reason is given, and the
    // next save makes a private file again.
    void ArchivoQueOtrosLeenNoSeUsa() {
        QString enIni, error;
        QVERIFY(GuardarSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QStringLiteral("x"),
                               enIni, error));
        QVERIFY(GuardarSecreto(Ruta(Ini()), QStringLiteral("ApiToken"), QStringLiteral("t"), enIni,
                               error));
        const QByteArray archivo =
            QFile::encodeName(FDir.filePath(QStringLiteral("bascula_config.secretos")));
        QCOMPARE(::chmod(archivo.constData(), 0644), 0);
        QString motivo;
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), enIni, &motivo),
                 QString());
        QVERIFY2(motivo.contains(QStringLiteral("otros usuarios")), qPrintable(motivo));

        QVERIFY(GuardarSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), QStringLiteral("nueva"),
                               enIni, error));
        struct stat st {};
        QCOMPARE(::stat(archivo.constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("MqttPassword"), enIni),
                 QStringLiteral("nueva"));
        // What the untrusted file held is not carried over.
        QCOMPARE(LeerSecreto(Ruta(Ini()), QStringLiteral("ApiToken"), enIni), QString());
    }

    void CarpetaQueNoExiste() {
        QString enIni, error;
        QVERIFY(!GuardarSecreto(Ruta(FDir.filePath(QStringLiteral("no/hay/b.ini"))),
                                QStringLiteral("MqttPassword"), QStringLiteral("x"), enIni, error));
        QVERIFY2(error.startsWith(QStringLiteral("No se puede escribir el archivo de secretos")),
                 qPrintable(error));
        QCOMPARE(enIni, QString());
    }
#endif
};

QTEST_GUILESS_MAIN(TestSecretos)
#include "tst_secretos.moc"
