// The window on a line that fails: the scale unplugged mid-stream, and the way
// back once it returns under the same device name.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

#include "AppTest.h"
#include "faults_Linea.h"
#include "uSerialComm.h"

namespace {

// Frames as fast as the line takes them, until the scale is unplugged.
class TBasculaContinua {
  public:
    explicit TBasculaContinua(TExtremo& e) : FExtremo(e) {
        FHilo = std::thread([this] {
            const QByteArray trama("ST,GS,+  12.345kg\r\n");
            while (!FDesenchufar.load() && FExtremo.Escribir(trama.constData(), trama.size())) {
            }
            FExtremo.Desaparecer();
            FTerminado.store(true);
        });
    }
    ~TBasculaContinua() { Desenchufar(); }
    // The master is closed by the writer itself, between two frames. The window
    // keeps running meanwhile: a writer waiting on a full line needs the window to
    // take in what is queued before it can finish its frame.
    void Desenchufar() {
        FDesenchufar.store(true);
        while (!FTerminado.load()) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (FHilo.joinable())
            FHilo.join();
    }

  private:
    TExtremo& FExtremo;
    std::atomic<bool> FDesenchufar{false};
    std::atomic<bool> FTerminado{false};
    std::thread FHilo;
};

} // namespace

class FaultsEnlace : public QObject {
    Q_OBJECT
    QStringList FExcepciones;

  private slots:
    void init() {
        FExcepciones.clear();
        AplicacionDePrueba()->OnExcepcion = [this](const QString& t) { FExcepciones << t; };
    }

    void desenchufadaEnPlenaLecturaYVuelta() {
        TExtremo primera;
        TNombreDispositivo nombre;
        QVERIFY(nombre.Apuntar(primera.SlavePath()));
        TEntorno e;
        e.Puertos = {nombre.Ruta().toStdU16String()};
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // Polling on, as an operator reading a scale on request would have it.
        f->chkPolling->setChecked(true);
        f->edtPollingInterval->setText(QStringLiteral("100"));
        QTest::mouseClick(f->btnConectar, Qt::LeftButton);
        QVERIFY(f->FSerial->Connected());
        QVERIFY(f->tmrPolling->isActive());

        {
            TBasculaContinua bascula(primera);
            QVERIFY(EsperarQue([&] { return f->FSerial->TotalBytesReceived() > 50000; }, 20000));
            bascula.Desenchufar();
        }
        QTest::qWait(100);
        const qint64 recibidos = f->FSerial->TotalBytesReceived();
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.345"));

        // The dead line costs nothing while the window idles with its timers running.
        const double cpu0 = SegundosCpu();
        QElapsedTimer reloj;
        reloj.start();
        QTest::qWait(2000);
        const double cuota = (SegundosCpu() - cpu0) / (reloj.elapsed() / 1000.0);
        qInfo("CPU of the window after the scale vanished: %.2f%% of a core over 2 s", cuota * 100);
        QVERIFY2(cuota < 0.30, qPrintable(QString::number(cuota)));
        QCOMPARE(f->FSerial->TotalBytesReceived(), recibidos);
        QCOMPARE(f->lblBytesRx->text(), QStringLiteral("Bytes RX: %1").arg(recibidos));

        // A command typed to the dead line is logged and fails at once.
        f->edtComando->setText(QStringLiteral("P"));
        reloj.restart();
        f->btnEnviarComandoClick();
        QVERIFY2(reloj.elapsed() < 900, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(f->memTerminal->document()->lastBlock().text(), QStringLiteral("[TX] P"));

        QTest::mouseClick(f->btnConectar, Qt::LeftButton);
        QVERIFY(!f->FSerial->Connected());
        QVERIFY(!f->tmrPolling->isActive());
        QCOMPARE(f->lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
        QVERIFY(f->memTerminal->document()->lastBlock().text().endsWith(
            QStringLiteral("] Desconectado de ") + nombre.Ruta() + u'.'));
        QVERIFY(f->cbPuertos->isEnabled());

        // The adapter is back under a new node; the same name in the list reaches it.
        TExtremo segunda;
        QVERIFY(nombre.Apuntar(segunda.SlavePath()));
        QTest::mouseClick(f->btnConectar, Qt::LeftButton);
        QVERIFY(f->FSerial->Connected());
        QCOMPARE(f->lblEstadoConexion->text(),
                 QStringLiteral("CONECTADO (") + nombre.Ruta() + u')');
        const QByteArray trama("ST,GS,+   7.500kg\r\n");
        QVERIFY(segunda.Escribir(trama.constData(), trama.size()));
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == QStringLiteral("7.500"); }));
        // The counter is set with the repaint that shows it, within a paint period.
        QVERIFY(
            EsperarQue([&] { return f->lblBytesRx->text() == QStringLiteral("Bytes RX: 19"); }));
        // Polling resumed and reaches the new line.
        QVERIFY(f->tmrPolling->isActive());
        QVERIFY(EsperarQue([&] { return segunda.Vaciar() > 0; }));

        QVERIFY(FExcepciones.isEmpty());
        QVERIFY(e.Dialogos->Cajas.empty());
        QVERIFY(f->close());
    }

    // Unplugged while nothing flows and while the window waits on nothing: closing
    // the window still ends the port and saves the settings.
    void cerrarLaVentanaConLaLineaMuerta() {
        TExtremo extremo;
        TEntorno e;
        e.Puertos = {extremo.SlavePath().toStdU16String()};
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        extremo.Desaparecer();
        QTest::qWait(100);
        QElapsedTimer reloj;
        reloj.start();
        QVERIFY(f->close());
        f.reset();
        QVERIFY2(reloj.elapsed() < 5000, qPrintable(QString::number(reloj.elapsed())));
        QCOMPARE(ValorIni(e.LeerIni(), "Port"), extremo.SlavePath());
        QVERIFY(FExcepciones.isEmpty());
        QVERIFY(e.Dialogos->Cajas.empty());
    }
};

PESALINK_APP_TEST_MAIN(FaultsEnlace)
#include "faults_enlace.moc"
