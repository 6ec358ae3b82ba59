// Files that fail the window: a settings file that cannot be read or is far too
// big, and a settings file or a CSV export on a full disk or a read-only folder.
// Each time the window starts, keeps its data, says what went wrong and never hangs.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include "ListaHistorial.h"
#include <sys/stat.h>

#include "AppTest.h"
#include "Controles.h"
#include "faults_Montajes.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"

namespace {

const QByteArray kAjustes("[Comunicacion]\r\nPort=COM7\r\nBaudRate=19200\r\n"
                          "[Bascula]\r\nDecimales=2\r\n");

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool Escribir(const QString& ruta, const QByteArray& b) {
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

// What stands where the settings file should be, and a way to see it is unchanged.
struct TEstorbo {
    QString Tipo;
    QString Ruta;
    bool Crear() {
        const QByteArray r = QFile::encodeName(Ruta);
        if (Tipo == "carpeta")
            return QDir().mkdir(Ruta) && Escribir(Ruta + QStringLiteral("/dentro"), "x");
        if (Tipo == "enlace en bucle")
            return ::symlink(r.constData(), r.constData()) == 0;
        if (Tipo == "fifo")
            return ::mkfifo(r.constData(), 0666) == 0;
        if (Tipo == "sin permiso")
            return Escribir(Ruta, kAjustes) && ::chmod(r.constData(), 0) == 0;
        // Far past any settings file: real keys first, then 64 MB of nothing.
        QFile f(Ruta);
        return f.open(QIODevice::WriteOnly) && f.write(kAjustes) == kAjustes.size() &&
               f.resize(64 * 1024 * 1024);
    }
    bool Intacto() const {
        if (Tipo == "carpeta")
            return QFileInfo(Ruta).isDir() && Leer(Ruta + QStringLiteral("/dentro")) == "x";
        if (Tipo == "enlace en bucle") {
            char destino[4096] = {};
            const ssize_t n =
                ::readlink(QFile::encodeName(Ruta).constData(), destino, sizeof destino - 1);
            return n > 0 && QFile::decodeName(QByteArray(destino, n)) == Ruta;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(Ruta).constData(), &st) != 0)
            return false;
        if (Tipo == "fifo")
            return S_ISFIFO(st.st_mode);
        if (Tipo == "sin permiso")
            return (st.st_mode & 0777) == 0 && st.st_size == kAjustes.size();
        return st.st_size == 64 * 1024 * 1024 && Leer(Ruta).startsWith(kAjustes);
    }
};

bool ValoresPorDefecto(const TfrmMainBascula& f) {
    return f.cbPuertos->currentText() == QStringLiteral("COM1") &&
           f.cbBaudRate->currentText() == QStringLiteral("9600") && f.FConfig->Decimales() == 3 &&
           f.FParser->Decimales() == 3;
}

void Capturas(TfrmMainBascula& f, int n) {
    f.FParser->FeedData(u"ST,GS,+  12.345kg\r\n");
    for (int i = 0; i < n; ++i)
        f.btnCapturarClick();
}

} // namespace

class FaultsArchivos : public QObject {
    Q_OBJECT
    QStringList FExcepciones;

  private slots:
    void init() {
        FExcepciones.clear();
        AplicacionDePrueba()->OnExcepcion = [this](const QString& t) { FExcepciones << t; };
    }

    void ajustesQueNoSonUnArchivo_data() {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("una carpeta") << "carpeta";
        QTest::newRow("un enlace en bucle") << "enlace en bucle";
        QTest::newRow("una fifo sin escritor") << "fifo";
        QTest::newRow("64 MB") << "enorme";
        // Permission bits bind everyone but root.
        if (geteuid() != 0)
            QTest::newRow("sin permiso de lectura") << "sin permiso";
    }
    void ajustesQueNoSonUnArchivo() {
        QFETCH(QString, tipo);
        TEntorno e;
        TEstorbo estorbo{tipo, e.Ini()};
        QVERIFY(estorbo.Crear());
        QElapsedTimer reloj;
        reloj.start();
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        qInfo("start-up with a settings file that is %s: %lld ms", qPrintable(tipo),
              static_cast<long long>(reloj.elapsed()));
        QVERIFY(ValoresPorDefecto(*f));
        QVERIFY(e.Dialogos->Cajas.empty());

        // Closing tries to save, says why it could not, and closes all the same.
        f->cbBaudRate->setCurrentText(QStringLiteral("4800"));
        reloj.restart();
        QVERIFY(f->close());
        QVERIFY(reloj.elapsed() < 5000);
        const QStringList errores = e.Dialogos->Textos("Error");
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].contains(QStringLiteral("bascula_config.ini")), qPrintable(errores[0]));
        QVERIFY(estorbo.Intacto());
        // Nothing is left beside it: no temporary file of a save that failed.
        QCOMPARE(
            QDir(e.Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            QStringList{QStringLiteral("bascula_config.ini")});
    }

    void ajustesEnDiscoSinSitio_data() {
        QTest::addColumn<bool>("soloLectura");
        QTest::newRow("disco lleno") << false;
        QTest::newRow("carpeta de solo lectura") << true;
    }
    void ajustesEnDiscoSinSitio() {
        QFETCH(bool, soloLectura);
        if (!MotivoSinMontajes().isEmpty())
            QSKIP(qPrintable(MotivoSinMontajes()));
        TMontaje disco("256k");
        QVERIFY(disco.Montado());
        const QString ini = disco.Ruta(QStringLiteral("bascula_config.ini"));
        QVERIFY(Escribir(ini, kAjustes));
        QVERIFY(soloLectura ? disco.SoloLectura() : disco.Llenar());
        const QStringList antes = disco.Contenido();

        TEntorno e;
        e.Puertos = {u"COM1", u"COM7"};
        TfrmOpciones o = e.Opciones();
        o.ConfigFile = ini.toStdString();
        TfrmMainBascula f(o);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Reading needs no room.
        QCOMPARE(f.cbPuertos->currentText(), QStringLiteral("COM7"));
        QCOMPARE(f.cbBaudRate->currentText(), QStringLiteral("19200"));
        QCOMPARE(f.FConfig->Decimales(), 2);

        // Saving on request: the error reaches the top-level handler, the file stays.
        f.cbBaudRate->setCurrentText(QStringLiteral("4800"));
        for (int i = 0; i < f.pgcDiagnostico->PageCount(); ++i)
            if (f.pgcDiagnostico->Page(i)->isAncestorOf(f.btnGuardarAjustes))
                f.pgcDiagnostico->SetActivePageIndex(i);
        QVERIFY(f.btnGuardarAjustes->isVisible());
        QTest::mouseClick(f.btnGuardarAjustes, Qt::LeftButton);
        QCOMPARE(FExcepciones.size(), 1);
        QVERIFY2(FExcepciones[0].contains(ini), qPrintable(FExcepciones[0]));
        QVERIFY(f.isVisible());

        QVERIFY(f.close());
        QCOMPARE(e.Dialogos->Textos("Error").size(), 1);
        QVERIFY(e.Dialogos->Textos("Error")[0].contains(ini));
        QCOMPARE(Leer(ini), kAjustes);
        QCOMPARE(disco.Contenido(), antes);
    }

    // The export on a disk without room or a folder that cannot be written: the
    // old file stays whole, the list stays, the reason is shown; once there is
    // room again the same export goes through.
    void exportarSinSitio_data() {
        QTest::addColumn<bool>("soloLectura");
        QTest::newRow("disco lleno") << false;
        QTest::newRow("carpeta de solo lectura") << true;
    }
    void exportarSinSitio() {
        QFETCH(bool, soloLectura);
        if (!MotivoSinMontajes().isEmpty())
            QSKIP(qPrintable(MotivoSinMontajes()));
        TMontaje disco("1m");
        QVERIFY(disco.Montado());
        const QString ruta = disco.Ruta(QStringLiteral("pesadas.csv"));
        const QByteArray viejo(
            "\xEF\xBB\xBFNum;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n"
            "1;2026-01-01;08:00:00;1.000;0.000;1.000;kg;Estable\r\n");
        QVERIFY(Escribir(ruta, viejo));
        QVERIFY(soloLectura ? disco.SoloLectura() : disco.Llenar());
        const QStringList antes = disco.Contenido();

        TEntorno e;
        auto f = e.Crear();
        Capturas(*f, 2000); // about 110 KB of CSV
        e.Dialogos->RespuestaGuardar = ruta;
        f->btnExportarCSVClick();

        const QStringList errores = e.Dialogos->Textos("Error");
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].startsWith(QStringLiteral("No se pudo escribir el archivo \"") + ruta +
                                       QStringLiteral("\". ")),
                 qPrintable(errores[0]));
        qInfo("export refused: %s", qPrintable(errores[0]));
        QVERIFY(e.Dialogos->Textos("Mensaje").isEmpty());
        QCOMPARE(Leer(ruta), viejo);
        QCOMPARE(disco.Contenido(), antes);
        QCOMPARE(f->lvHistorial->rowCount(), 2000);
        QCOMPARE(f->lblTotalCapturas->text(), QStringLiteral("Total capturas: 2000"));

        if (soloLectura)
            return;
        QVERIFY(disco.Vaciar());
        f->btnExportarCSVClick();
        QCOMPARE(e.Dialogos->Textos("Error").size(), 1);
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QStringLiteral("Historial exportado correctamente a: ") + ruta});
        const QByteArray nuevo = Leer(ruta);
        QCOMPARE(nuevo.count("\r\n"), 2001);
        QVERIFY(nuevo.endsWith(";12.345;0.000;12.345;kg;Estable\r\n"));
    }
};

int main(int argc, char** argv) {
    // Before any thread exists: a user namespace cannot be entered later.
    PrepararMontajes();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TAplicacion app(argc, argv);
    AplicacionDePrueba() = &app;
    PrepararEntorno();
    FaultsArchivos tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "faults_archivos.moc"
