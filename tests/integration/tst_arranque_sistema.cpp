// Starting with the computer: the entry written for this program, read back,
// replaced when a copy has moved, and removed only when it is ours or stale. On
// Linux in a temporary XDG_CONFIG_HOME (and HOME); on Windows in Wine's registry.
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ArranqueSistema.h"

class TestArranqueSistema : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString FPrograma; // an executable that exists
    QString FOtro;     // another copy's

    // What the platform itself holds, to see the entry as the session will.
    static QString Crudo() {
#ifdef Q_OS_WIN
        QSettings run(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\"
                                     "CurrentVersion\\Run"),
                      QSettings::NativeFormat);
        return run.value(QStringLiteral("Pesalink")).toString();
#else
        QFile f(qEnvironmentVariable("XDG_CONFIG_HOME") + "/autostart/pesalink.desktop");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
#endif
    }

    static void Aplicar(const TArranqueSistema& a, bool Activo) {
        QString error;
        QVERIFY2(a.Aplicar(Activo, error), qPrintable(error));
    }

  private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
#ifndef Q_OS_WIN
        qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toUtf8());
        qputenv("HOME", FDir.path().toUtf8());
#endif
        const auto ejecutable = [&](const QString& Nombre) {
            const QString ruta = FDir.filePath(Nombre);
            QDir().mkpath(QFileInfo(ruta).path());
            QFile f(ruta);
            f.open(QIODevice::WriteOnly);
            return ruta;
        };
        FPrograma = ejecutable(QStringLiteral("Mis programas/Pesalink 100%/Pesalink.exe"));
        FOtro = ejecutable(QStringLiteral("otra copia/Pesalink.exe"));
    }

    void init() {
        Aplicar(TArranqueSistema(FOtro), false);
        Aplicar(TArranqueSistema(FPrograma), false);
    }

    void escritaYLeidaConEspaciosYPorcentajes() {
        const TArranqueSistema a(FPrograma);
        QVERIFY(!a.Activo());
        QVERIFY(Crudo().isEmpty());
        Aplicar(a, true);
        QVERIFY(a.Activo());
        QCOMPARE(QFileInfo(a.Destino()), QFileInfo(FPrograma));
        const QString crudo = Crudo();
#ifdef Q_OS_WIN
        QCOMPARE(crudo, u'"' + QDir::toNativeSeparators(FPrograma) + u'"');
#else
        QVERIFY2(crudo.contains(QStringLiteral("\nExec=\"") +
                                QString(FPrograma).replace(u'%', QStringLiteral("%%")) +
                                QStringLiteral("\"\n")),
                 qPrintable(crudo));
        QVERIFY(crudo.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(crudo.contains(QStringLiteral("\nType=Application\n")));
#endif
        // Applied again, it stays as it is.
        Aplicar(a, true);
        QCOMPARE(Crudo(), crudo);
        Aplicar(a, false);
        QVERIFY(!a.Activo());
        QVERIFY(Crudo().isEmpty());
    }

    void unaCopiaMovidaSeReemplazaYLaDeOtroSeRespeta() {
        const TArranqueSistema nuestra(FPrograma), otra(FOtro);
        Aplicar(otra, true);
        // Unticked here, the other copy's entry is not ours to remove.
        Aplicar(nuestra, false);
        QVERIFY(otra.Activo());
        // Ticked here: this program is the one that starts now.
        Aplicar(nuestra, true);
        QVERIFY(nuestra.Activo());
        QVERIFY(!otra.Activo());
    }

    void laEntradaDeUnProgramaQueYaNoEstaSeQuita() {
        const QString ido = FDir.filePath(QStringLiteral("borrado/Pesalink.exe"));
        Aplicar(TArranqueSistema(ido), true);
        QCOMPARE(QFileInfo(TArranqueSistema(FPrograma).Destino()).fileName(),
                 QStringLiteral("Pesalink.exe"));
        Aplicar(TArranqueSistema(FPrograma), false);
        QVERIFY(TArranqueSistema(FPrograma).Destino().isEmpty());
        QVERIFY(Crudo().isEmpty());
    }

#ifndef Q_OS_WIN
    void sinXdgConfigHomeVaALaCarpetaDelUsuario() {
        const QByteArray antes = qgetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_CONFIG_HOME");
        Aplicar(TArranqueSistema(FPrograma), true);
        const bool escrito = QFile::exists(FDir.filePath(".config/autostart/pesalink.desktop"));
        Aplicar(TArranqueSistema(FPrograma), false);
        const bool quitado = !QFile::exists(FDir.filePath(".config/autostart/pesalink.desktop"));
        qputenv("XDG_CONFIG_HOME", antes);
        QVERIFY(escrito);
        QVERIFY(quitado);
    }
#endif
};

QTEST_GUILESS_MAIN(TestArranqueSistema)
#include "tst_arranque_sistema.moc"
