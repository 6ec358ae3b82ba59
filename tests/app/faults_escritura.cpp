// A line that takes nothing more (flow control held, a far end that stopped
// reading): each send gives up after its second and the window carries on.
#include <QCheckBox>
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

// Connects a window to a far end that never reads, and fills the line.
struct TLineaLlena {
    TExtremo Extremo;
    TEntorno E;
    std::unique_ptr<TfrmMainBascula> F;

    bool Preparar() {
        E.Puertos = {Extremo.SlavePath().toStdU16String()};
        F = E.Crear();
        F->show();
        if (!QTest::qWaitForWindowExposed(F.get()))
            return false;
        F->btnConectarClick();
        if (!F->FSerial->Connected())
            return false;
        // Far more than a pty holds: this one gives up with the line full.
        const std::vector<std::uint8_t> mucho(256 * 1024, 'A');
        return !F->FSerial->SendBytes(mucho);
    }
};

} // namespace

class FaultsEscritura : public QObject {
    Q_OBJECT
    QStringList FExcepciones;

  private slots:
    void init() {
        FExcepciones.clear();
        AplicacionDePrueba()->OnExcepcion = [this](const QString& t) { FExcepciones << t; };
    }

    void comandoDelTerminalConLaLineaLlena() {
        TLineaLlena l;
        QVERIFY(l.Preparar());
        TfrmMainBascula& f = *l.F;
        // An event posted before the send is served right after it.
        bool servido = false;
        QTimer::singleShot(0, &f, [&] { servido = true; });
        f.edtComando->setText(QStringLiteral("SI"));
        QElapsedTimer reloj;
        reloj.start();
        f.btnEnviarComandoClick();
        const qint64 bloqueo = reloj.elapsed();
        qInfo("terminal send on a full line returned after %lld ms",
              static_cast<long long>(bloqueo));
        // The write limit is a deadline of one second (give or take its rounding);
        // three would be a freeze.
        QVERIFY2(bloqueo >= 900 && bloqueo < 3000, qPrintable(QString::number(bloqueo)));
        QCOMPARE(f.memTerminal->document()->lastBlock().text(), QStringLiteral("[TX] SI"));
        QVERIFY(EsperarQue([&] { return servido; }, 500));

        // What the scale sent during the block waited in the driver and arrives whole.
        const QByteArray trama("ST,GS,+   4.000kg\r\n");
        QVERIFY(l.Extremo.Escribir(trama.constData(), trama.size()));
        QVERIFY(EsperarQue([&] { return f.lblPesoDigital->text() == QStringLiteral("4.000"); }));
        QVERIFY(EsperarQue([&] { return f.lblBytesRx->text() == QStringLiteral("Bytes RX: 19"); }));

        // The far end reads again: the next command goes through.
        QVERIFY(l.Extremo.Vaciar() > 0);
        f.edtComando->setText(QStringLiteral("W"));
        reloj.restart();
        f.btnEnviarComandoClick();
        QVERIFY(reloj.elapsed() < 1000);
        QVERIFY(EsperarQue([&] {
            QByteArray r;
            char b[64];
            ssize_t n;
            while ((n = ::read(l.Extremo.Master(), b, sizeof b)) > 0)
                r.append(b, n);
            return r.endsWith("W\r\n");
        }));
        QVERIFY(FExcepciones.isEmpty());
        QVERIFY(l.E.Dialogos->Cajas.empty());
    }

    // Polling into a line that takes nothing: the first write waits its second,
    // then polling holds back (one try every 5 s), says so once, and the window
    // keeps ticking, receiving and can be disconnected at once.
    void sondeoConLaLineaLlena() {
        TLineaLlena l;
        QVERIFY(l.Preparar());
        TfrmMainBascula& f = *l.F;
        f.edtPollingCmd->setText(QStringLiteral("P\\r\\n"));
        f.edtPollingInterval->setText(QStringLiteral("300"));
        f.chkPolling->setChecked(true);
        f.IniciarSondeo();

        // A 20 ms heartbeat: each gap of a second or so is one blocked write.
        QElapsedTimer entreTics;
        QList<qint64> bloqueos;
        int tics = 0;
        QTimer latido;
        latido.setInterval(20);
        QObject::connect(&latido, &QTimer::timeout, [&] {
            if (tics++ > 0 && entreTics.elapsed() >= 900)
                bloqueos << entreTics.elapsed();
            entreTics.restart();
        });
        latido.start();
        entreTics.start();
        QElapsedTimer reloj;
        reloj.start();
        const double cpu0 = SegundosCpu();
        QTest::qWait(4000);
        const double cuota = (SegundosCpu() - cpu0) / (reloj.elapsed() / 1000.0);
        qInfo("polling every 300 ms into a full line: %d ticks of 20 ms in %lld ms, blocked "
              "writes %lld, CPU %.2f%% of a core",
              tics, static_cast<long long>(reloj.elapsed()),
              static_cast<long long>(bloqueos.size()), cuota * 100);
        // Thirteen ticks, one blocked write; without the hold each would block.
        QCOMPARE(bloqueos.size(), 1);
        QVERIFY2(bloqueos[0] < 3000, qPrintable(QString::number(bloqueos[0])));
        QVERIFY(tics > 100);
        // Waiting for the line is sleeping, not spinning.
        QVERIFY2(cuota < 0.30, qPrintable(QString::number(cuota)));
        const QString aviso = QString::fromUtf8(
            "[INFO] La línea serie no acepta datos: el sondeo se reintentará cada 5 segundos.");
        QCOMPARE(f.memTerminal->toPlainText().count(aviso), 1);

        // Data from the scale lets polling try again at once; the line still
        // takes nothing, so that one try blocks and polling holds back again,
        // without telling the operator a second time.
        bloqueos.clear();
        const QByteArray trama("ST,GS,+   2.500kg\r\n");
        QVERIFY(l.Extremo.Escribir(trama.constData(), trama.size()));
        QVERIFY(
            EsperarQue([&] { return f.lblPesoDigital->text() == QStringLiteral("2.500"); }, 5000));
        QTest::qWait(2000);
        QCOMPARE(bloqueos.size(), 1);
        QCOMPARE(f.memTerminal->toPlainText().count(aviso), 1);
        latido.stop();

        // Held back, nothing is in the way of the operator's click.
        bool servido = false;
        reloj.restart();
        QTimer::singleShot(0, &f, [&] {
            servido = true;
            QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        });
        QVERIFY(EsperarQue([&] { return servido; }, 3000));
        qInfo("DESCONECTAR answered after %lld ms", static_cast<long long>(reloj.elapsed()));
        QVERIFY2(reloj.elapsed() < 500, qPrintable(QString::number(reloj.elapsed())));
        QVERIFY(!f.FSerial->Connected());
        QVERIFY(!f.tmrPolling->isActive());
        QCOMPARE(f.lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
        QVERIFY(FExcepciones.isEmpty());
    }
};

PESALINK_APP_TEST_MAIN(FaultsEscritura)
#include "faults_escritura.moc"
