// The diagnostics bench against the virtual scale: the automatic test finding an
// on-demand scale (an NCI one too) and handing it to polling, and the baud-rate scan.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "Vscale.h"
#include "uSerialComm.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

QStringList Lineas(const QPlainTextEdit* Memo) {
    return Memo->toPlainText().split(u'\n');
}

QString Estado(const TfrmMainBascula& f) {
    return f.lblPesoDigital->text() + u' ' + f.lblStatusEstabilidad->text() + u' ' +
           f.lblUltimaTrama->text();
}

} // namespace

class TstE2eDiagnostico : public QObject {
    Q_OBJECT

  private slots:
    // A scale that answers only W: the test gets no stream and no answer to P or CR,
    // finds W, and polling with it then keeps the display following the load.
    void test_automatico_y_sondeo() {
        TBanco b({"--mode", "demand", "--commands", "W", "--weight", "5"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        QVERIFY(!f.chkPolling->isChecked());

        Pulsar(f, f.btnEjecutarDiagnostico);
        QVERIFY(f.FSerial->Connected());
        const QStringList log = Lineas(f.memDiagnostico);
        QVERIFY2(log.contains(T("[+] Puerto serie abierto correctamente.")),
                 qPrintable(log.join('\n')));
        QVERIFY(log.contains(T("   [-] No se recibieron datos en modo continuo. La báscula puede "
                               "requerir comando o pulsación.")));
        const int p =
            log.indexOf(T("   [-] Sin respuesta a: P + CRLF (Estándar Gram, Baxtran, Dibal)"));
        QVERIFY2(p >= 0, qPrintable(log.join('\n')));
        QCOMPARE(log.value(p + 1), T("   [-] Sin respuesta a: CR (Retorno de carro simple)"));
        QVERIFY2(log.value(p + 2).startsWith(
                     T("   [+] ¡RESPUESTA RECIBIDA con comando: W + CRLF (Weight Query)! (")),
                 qPrintable(log.value(p + 2)));
        QVERIFY(log.contains(T("¡BÁSCULA DETECTADA EN MODO BAJO DEMANDA!")));
        QCOMPARE(QString::fromStdU16String(f.TextoPollingCmd()), QStringLiteral("W\r\n"));
        QVERIFY(f.chkPolling->isChecked());
        QVERIFY(f.tmrPolling->isActive());

        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "5.000"), qPrintable(Estado(f)), kEsperaMs);
        // On demand the scale sends nothing by itself: a new load shows only through polling.
        QVERIFY(b.Escala.Orden("load 7.5"));
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "7.500"), qPrintable(Estado(f)), kEsperaMs);
        // Its ST,GS frames are the comma-header family's: the test asked, the answer was
        // no, and the protocol stayed.
        QCOMPARE(b.E.Dialogos->Textos(QStringLiteral("Pregunta")).size(), 1);
        QCOMPARE(b.E.Dialogos->Cajas.size(), 1u);
        QCOMPARE(f.cbProtocolo->currentIndex(), 0);
    }

    // An NCI scale with NCI selected: its "?" to P is no answer, W is, and polling with
    // W keeps the display following the load.
    void test_automatico_con_nci() {
        TBanco b({"--format", "nci", "--weight", "5"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        f.cbProtocolo->setCurrentIndex(11);
        Pulsar(f, f.btnEjecutarDiagnostico);
        const QStringList log = Lineas(f.memDiagnostico);
        const int p = log.indexOf(
            T("   [-] Respuesta sin peso a: P + CRLF (Estándar Gram, Baxtran, Dibal) (4 bytes)"));
        QVERIFY2(p >= 0, qPrintable(log.join('\n')));
        QVERIFY2(log.value(p + 2).startsWith(
                     T("   [+] ¡RESPUESTA RECIBIDA con comando: W + CRLF (Weight Query)! (")),
                 qPrintable(log.join('\n')));
        QVERIFY(log.contains(T("   -> Es el protocolo seleccionado.")));
        QCOMPARE(QString::fromStdU16String(f.TextoPollingCmd()), QStringLiteral("W\r\n"));
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "5.000"), qPrintable(Estado(f)), kEsperaMs);
        QVERIFY(b.Escala.Orden("load 7.5"));
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "7.500"), qPrintable(Estado(f)), kEsperaMs);
    }

    // A scale that talks only at 4800 baud: the scan passes 9600 and stops at 4800,
    // shows it, and leaves the port open there so the weight keeps coming.
    void escaneo_de_velocidades() {
        // Frames close together, so a loaded machine still sees one within the first wait.
        TBanco b({"--only-baud", "4800", "--rate", "20", "--weight", "2.5"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        QCOMPARE(f.cbBaudRate->currentText(), QStringLiteral("9600"));

        Pulsar(f, f.btnAutoBaud);
        const QStringList log = Lineas(f.memDiagnostico);
        QVERIFY2(log.contains(T("¡¡DATOS DETECTADOS A 4800 BAUDIOS (Bits: 8, Paridad: 0)!!")),
                 qPrintable(log.join('\n')));
        QVERIFY(log.contains(T("Probando: 9600 baudios, 8 bits, Paridad=0...")));
        QVERIFY(!log.contains(T("Probando: 4800 baudios, 7 bits, Paridad=2...")));
        const QStringList mensajes = b.E.Dialogos->Textos(QStringLiteral("Mensaje"));
        QVERIFY(!mensajes.isEmpty());
        QCOMPARE(mensajes.last(), T("¡Configuración correcta detectada y aplicada en pantalla!"));
        QCOMPARE(f.cbBaudRate->currentText(), QStringLiteral("4800"));
        QCOMPARE(f.cbDataBits->currentText(), QStringLiteral("8 bits"));
        QCOMPARE(f.cbParidad->currentIndex(), 0);

        QVERIFY(f.FSerial->Connected());
        QCOMPARE(f.FSerial->BaudRate(), 4800);
        QCOMPARE(f.lblEstadoConexion->text(),
                 QStringLiteral("CONECTADO (%1)").arg(b.Escala.Puerto()));
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, "2.500"), qPrintable(Estado(f)), kEsperaMs);
    }
};

PESALINK_APP_TEST_MAIN(TstE2eDiagnostico)
#include "tst_diagnostico.moc"
