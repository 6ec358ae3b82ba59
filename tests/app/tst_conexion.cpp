// Connecting and disconnecting, the connection looks, port errors, refreshing the list.
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "AppTest.h"
#include "Controles.h"
#include "SelectorProtocolo.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// Splitting an empty string would give one empty element, so an empty log is turned into an empty
// list here. That way size() counts real lines, but last() and l[1] need a log that holds enough
// of them.
QStringList Lineas(QPlainTextEdit* m) {
    return m->toPlainText().isEmpty() ? QStringList() : m->toPlainText().split(u'\n');
}

// The default role suits labels. Buttons paint their caption with ButtonText, so checks on
// btnConectar have to pass that role.
QColor Tinta(QWidget* w, QPalette::ColorRole r = QPalette::WindowText) {
    return w->palette().color(r);
}

// Matches a stamp such as "[12:34:56] " at the start of a line. It expects colons, so it holds
// only under a locale that writes times with them.
const QRegularExpression kSello(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] "));

// A window whose only port is the slave of a fresh pty.
struct TConPty {
    // The order of these members matters. The constructor needs the path of Pty, and destruction
    // runs backwards: the window goes first, then the environment, then the line it was using.
    TPty Pty;
    TEntorno E;
    std::unique_ptr<TfrmMainBascula> F;
    TConPty() {
        E.Puertos = {Pty.SlavePath().toStdU16String() + u" [Bluetooth SPP]"};
        F = E.Crear();
    }
};

} // namespace

// Each test builds its own environment and window, so none depends on the state left by another.
// Exceptions that reach the application's handler are collected in FExcepciones, where a test can
// count them. Some tests click the real button and others call the slot directly; a click matters
// where an exception has to travel through event delivery.
class TstConexion : public QObject {
    Q_OBJECT
    QStringList FExcepciones;

  private slots:
    // Qt Test runs init before each test function and before each data row, so the exception count
    // starts from zero every time.
    void init() {
        FExcepciones.clear();
        AplicacionDePrueba()->OnExcepcion = [this](const QString& t) { FExcepciones << t; };
    }

    void conectarYDesconectar() {
        TConPty c;
        TfrmMainBascula& f = *c.F;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(f.FSerial->Connected());
        // The tag after the name is not part of the port name.
        QCOMPARE(f.FSerial->PortName(), c.Pty.SlavePath().toStdU16String());
        // fromRgb takes the number as 0xRRGGBB and makes it opaque: here red 0x5E, green 0xC5,
        // blue 0x22.
        QCOMPARE(f.shpEstadoConexion->Brush(), QColor::fromRgb(0x5EC522));
        QCOMPARE(f.lblEstadoConexion->text(),
                 QStringLiteral("CONECTADO (") + c.Pty.SlavePath() + u')');
        QCOMPARE(Tinta(f.lblEstadoConexion), QColor::fromRgb(0x346516));
        QCOMPARE(f.btnConectar->text(), QStringLiteral("DESCONECTAR"));
        QCOMPARE(Tinta(f.btnConectar, QPalette::ButtonText), QColor::fromRgb(0xFF0000));
        // The casts give the braced list a single element type. The object name in the failure
        // message tells which of the four widgets stayed enabled.
        for (QWidget* w : {static_cast<QWidget*>(f.cbPuertos), static_cast<QWidget*>(f.cbBaudRate),
                           static_cast<QWidget*>(f.btnRefrescarPuertos),
                           static_cast<QWidget*>(f.btnEscanearBluetooth)})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // Unlike port and speed, parity can still be changed while connected.
        QVERIFY(f.cbParidad->isEnabled());
        QVERIFY(f.tmrMonitorModem->isActive());
        QVERIFY(!f.tmrPolling->isActive());
        // A pty has no modem lines: the labels say they cannot be read.
        QCOMPARE(f.lblStatusCTS->text(), QStringLiteral("CTS: --"));
        QStringList l = Lineas(f.memTerminal);
        // One line was already there from the window's creation; connecting adds exactly one more,
        // which is l[1].
        QCOMPARE(l.size(), 2);
        QVERIFY(kSello.match(l[1]).hasMatch());
        QVERIFY(l[1].endsWith(QStringLiteral("] Conectado a ") + c.Pty.SlavePath() +
                              QStringLiteral(" a 9600 baudios.")));
        // The settings were written before opening.
        QCOMPARE(ValorIni(c.E.LeerIni(), "Port"), c.Pty.SlavePath());

        // Four letters plus CR and LF make the 6 bytes expected below: line endings count too.
        c.Pty.Escribir("hola\r\n");
        QVERIFY(EsperarQue([&] { return f.lblBytesRx->text() == QStringLiteral("Bytes RX: 6"); }));
        f.chkPolling->setChecked(true); // takes effect at the next connection only
        // A batch just in: its LED "off" tick is pending when the line closes.
        f.SerialRxString(f.FSerial.get(), u"x");
        QVERIFY(f.tmrLedRxOff->isActive());
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(!f.FSerial->Connected());
        QCOMPARE(f.shpEstadoConexion->Brush(), QColor::fromRgb(0x695547));
        QCOMPARE(f.lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
        QCOMPARE(Tinta(f.lblEstadoConexion), QColor::fromRgb(0x695547));
        QCOMPARE(f.btnConectar->text(), QStringLiteral("CONECTAR"));
        QCOMPARE(Tinta(f.btnConectar, QPalette::ButtonText), QColor::fromRgb(0x008000));
        QVERIFY(f.cbPuertos->isEnabled());
        QVERIFY(f.btnEscanearBluetooth->isEnabled());
        QCOMPARE(f.lblStatusEstabilidad->text(), QStringLiteral("---"));
        QCOMPARE(Tinta(f.lblStatusEstabilidad), QColor::fromRgb(0x808080));
        QCOMPARE(f.shpLedRx->Brush(), QColor::fromRgb(0x808080));
        QVERIFY(!f.tmrLedRxOff->isActive());
        // Gives a leftover LED tick time to fire. Checking the colour only right after the click
        // would miss a late change.
        QTest::qWait(150);
        QCOMPARE(f.shpLedRx->Brush(), QColor::fromRgb(0x808080)); // grey until the next batch
        QCOMPARE(f.lblBytesRx->text(), QStringLiteral("Bytes RX: 0"));
        QVERIFY(!f.tmrMonitorModem->isActive());
        // The polling box was ticked during the connection, and neither that nor the disconnection
        // may start the timer.
        QVERIFY(!f.tmrPolling->isActive());
        l = Lineas(f.memTerminal);
        QVERIFY(l.last().endsWith(QStringLiteral("] Desconectado de ") + c.Pty.SlavePath() + u'.'));
        QVERIFY(kSello.match(l.last()).hasMatch());
        QVERIFY(FExcepciones.isEmpty());
        QVERIFY(c.E.Dialogos->Cajas.empty());
    }

    // A new connection starts the byte count and the parser's readings afresh, while the manual
    // tare survives both the reconnection and a change of protocol.
    void reconectarReiniciaContadorYParserConservaTara() {
        TConPty c;
        TfrmMainBascula& f = *c.F;
        f.btnConectarClick();
        c.Pty.Escribir("  10.000 kg\r\n  10.010 kg\r\n");
        // Each line has 13 bytes: two spaces, "10.000", a space, "kg", CR and LF. Two lines give
        // 26.
        QVERIFY(EsperarQue([&] { return f.FSerial->TotalBytesReceived() == 26; }));
        f.FParser->SetTaraManual(2.5);
        // Makes sure there is something to erase; otherwise the zero checked after reconnecting
        // would prove nothing.
        QVERIFY(f.FParser->HistorialCount() > 0);
        f.btnConectarClick();
        // The first click closed the port, so the protocol is chosen while disconnected and the
        // next click applies it. Entry 1 must give pbContinuoCRLF.
        ElegirProtocolo(f.cbProtocolo, 1);
        f.btnConectarClick();
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(f.FParser->HistorialCount(), 0);
        QCOMPARE(f.FParser->UltimoPesoBruto(), 0.0);
        QCOMPARE(f.FParser->TaraManual(), 2.5);
        QCOMPARE(f.FParser->Protocolo(), TProtocoloBascula::pbContinuoCRLF);
        c.Pty.Escribir("abc");
        // The count begins again at 0, so three bytes show as 3 and not as 26 + 3 = 29.
        QVERIFY(EsperarQue([&] { return f.lblBytesRx->text() == QStringLiteral("Bytes RX: 3"); }));
    }

    // A count that waits for the window's next repaint is dropped by the
    // disconnection: the counter reads 0, not the last batch's figure.
    void desconexionNoDejaUnContadorEnEspera() {
        TConPty c;
        TfrmMainBascula& f = *c.F;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.btnConectarClick();
        QVERIFY(f.FSerial->Connected());
        const int periodo = f.RitmoPintado().PeriodoMs() + f.RitmoPintado().DemoraMs();
        c.Pty.Escribir("x");
        QVERIFY(EsperarQue([&] { return f.lblBytesRx->text() == QStringLiteral("Bytes RX: 1"); }));
        // Lets a full period go by, with 50 ms to spare, so that "y" is not held back by the
        // repaint for "x" and "z" then falls into the period that "y" opens.
        QTest::qWait(periodo + 50);
        // Started before "y" is written, so the elapsed time is never shorter than the time since
        // "y" was shown. On a slow machine the check of the waiting count is skipped instead of
        // failing.
        QElapsedTimer t;
        t.start();
        c.Pty.Escribir("y");
        QVERIFY(EsperarQue([&] { return f.lblBytesRx->text() == QStringLiteral("Bytes RX: 2"); }));
        c.Pty.Escribir("z");
        // Waits on the port's own total, because the label may rightly still show 2 at this point.
        QVERIFY(EsperarQue([&] { return f.FSerial->TotalBytesReceived() == 3; }));
        // On time, the count of 3 waits for the repaint: that is the case at stake.
        if (t.elapsed() < f.RitmoPintado().PeriodoMs())
            QCOMPARE(f.lblBytesRx->text(), QStringLiteral("Bytes RX: 2"));
        f.btnConectarClick();
        QVERIFY(!f.FSerial->Connected());
        QCOMPARE(f.lblBytesRx->text(), QStringLiteral("Bytes RX: 0"));
        // A repaint still pending would have run by the end of this wait and put the old count
        // back.
        QTest::qWait(periodo + 50);
        QCOMPARE(f.lblBytesRx->text(), QStringLiteral("Bytes RX: 0"));
    }

    // With no port to choose, the click ends at the message: the settings file is not created and
    // the terminal gains no line. The port check therefore has to come before the save.
    void puertoVacio() {
        TEntorno e;
        e.Puertos.clear();
        auto f = e.Crear();
        f->btnConectarClick();
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QString::fromUtf8("Por favor selecciona un puerto COM válido.")});
        QVERIFY(!QFile::exists(e.Ini()));
        QCOMPARE(Lineas(f->memTerminal).size(), 1);
    }

    void aperturaFallida() {
        TEntorno e;
        e.Puertos = {(PuertoInexistente() + QStringLiteral(" [Bluetooth SPP]")).toStdU16String()};
        auto f = e.Crear();
        f->cbParidad->setCurrentIndex(2);
        // What is on screen when the box opens: both logs already hold the error.
        QString terminal, diagnostico;
        // The last log lines are copied while the box is opening. Reading them after the click
        // could not tell whether they were written before or after the message.
        e.Dialogos->AlAbrir = [&](const TDialogosFalsos::Caja&) {
            terminal = Lineas(f->memTerminal).last();
            diagnostico = Lineas(f->memDiagnostico).last();
        };
        f->btnConectarClick();
        const QStringList cajas = e.Dialogos->Textos("Mensaje");
        QCOMPARE(cajas.size(), 1);
        QVERIFY(cajas[0].contains(PuertoInexistente()));
        QCOMPARE(terminal, QStringLiteral("[ERROR] ") + cajas[0]);
        QCOMPARE(diagnostico, QStringLiteral("[ERROR] ") + cajas[0]);
        QVERIFY(!f->FSerial->Connected());
        QCOMPARE(f->btnConectar->text(), QStringLiteral("CONECTAR"));
        QCOMPARE(f->btnConectar->palette().color(QPalette::ButtonText), QColor::fromRgb(0x008000));
        QVERIFY(f->cbPuertos->isEnabled());
        QVERIFY(!f->tmrMonitorModem->isActive());
        // The settings tried were saved first.
        QCOMPARE(ValorIni(e.LeerIni(), "Port"), PuertoInexistente());
        QCOMPARE(ValorIni(e.LeerIni(), "Parity"), QStringLiteral("2"));
    }

    // The first four columns are selector indexes and the last four are the values expected in the
    // port object. For data bits the two differ: index 0 means 7 bits and index 1 means 8.
    void parametrosDeLinea_data() {
        QTest::addColumn<int>("paridad");
        QTest::addColumn<int>("parada");
        QTest::addColumn<int>("flujo");
        QTest::addColumn<int>("datos");
        QTest::addColumn<int>("esperadaParidad");
        QTest::addColumn<int>("esperadaParada");
        QTest::addColumn<int>("esperadoFlujo");
        QTest::addColumn<int>("esperadosBits");
        QTest::newRow("mark, 1.5, rts/cts, 7 bits") << 3 << 1 << 1 << 0 << 3 << 1 << 1 << 7;
        QTest::newRow("space, 2, xon/xoff, 8 bits") << 4 << 2 << 2 << 1 << 4 << 2 << 2 << 8;
        QTest::newRow("odd") << 1 << 0 << 0 << 1 << 1 << 0 << 0 << 8;
        // Index -1 clears a combo box. Parity, stop bits and flow control then fall back to 0, but
        // data bits give 8, not the 7 that index 0 stands for.
        QTest::newRow("no selection maps to the first value")
            << -1 << -1 << -1 << -1 << 0 << 0 << 0 << 8;
    }
    // The port does not exist, so opening fails, yet the port object keeps the parameters it was
    // given. The mapping can thus be checked without a line that supports mark parity or 1.5 stop
    // bits.
    void parametrosDeLinea() {
        QFETCH(int, paridad);
        QFETCH(int, parada);
        QFETCH(int, flujo);
        QFETCH(int, datos);
        TEntorno e;
        e.Puertos = {PuertoInexistente().toStdU16String()};
        auto f = e.Crear();
        f->cbParidad->setCurrentIndex(paridad);
        f->cbStopBits->setCurrentIndex(parada);
        f->cbControlFlujo->setCurrentIndex(flujo);
        f->cbDataBits->setCurrentIndex(datos);
        f->cbBaudRate->setCurrentIndex(7);
        f->btnConectarClick();
        QTEST(static_cast<int>(f->FSerial->Parity()), "esperadaParidad");
        QTEST(static_cast<int>(f->FSerial->StopBits()), "esperadaParada");
        QTEST(static_cast<int>(f->FSerial->FlowControl()), "esperadoFlujo");
        QTEST(static_cast<int>(f->FSerial->DataBits()), "esperadosBits");
        QCOMPARE(f->FSerial->BaudRate(), 115200);
    }

    void sondeo_data() {
        QTest::addColumn<QString>("intervalo");
        QTest::addColumn<bool>("activo");
        QTest::addColumn<int>("periodo");
        QTest::addColumn<bool>("enMarcha"); // left running before, as a baud scan leaves it
        QTest::newRow("a number") << "50" << true << 50 << false;
        QTest::newRow("not a number gives 300") << "rápido" << true << 300 << false;
        QTest::newRow("zero never ticks") << "0" << false << 0 << false;
        // The timer is already running at 300 ms when the connection is made; it must end up
        // stopped with interval 0, not merely be left unstarted.
        QTest::newRow("zero stops a running timer") << "0" << false << 0 << true;
    }
    // A QTimer with interval 0 fires on every pass of the event loop, so a typed 0 has to mean no
    // polling instead of being handed to a start.
    void sondeo() {
        QFETCH(QString, intervalo);
        QFETCH(bool, activo);
        QFETCH(int, periodo);
        QFETCH(bool, enMarcha);
        TConPty c;
        if (enMarcha)
            c.F->tmrPolling->start(300);
        c.F->chkPolling->setChecked(true);
        c.F->edtPollingInterval->setText(intervalo);
        c.F->btnConectarClick();
        QVERIFY(c.F->FSerial->Connected());
        QCOMPARE(c.F->tmrPolling->isActive(), activo);
        QCOMPARE(c.F->tmrPolling->interval(), periodo);
        if (!activo)
            QCOMPARE(c.Pty.Leer(200), QByteArray()); // nothing polled
        QVERIFY(FExcepciones.isEmpty());
    }

    // The exception is raised after the port is open and the window shows it, so the two agree
    // even though the click did not finish. A real click is used so that the exception goes
    // through event delivery to OnExcepcion.
    void intervaloNegativoVaAlManejadorGeneral() {
        TConPty c;
        TfrmMainBascula& f = *c.F;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.chkPolling->setChecked(true);
        f.edtPollingInterval->setText(QStringLiteral("-5"));
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QCOMPARE(FExcepciones.size(), 1);
        // The port stays open and the window connected; polling did not start.
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(f.btnConectar->text(), QStringLiteral("DESCONECTAR"));
        QVERIFY(!f.tmrPolling->isActive());
        // The program keeps running: the next click works.
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(!f.FSerial->Connected());
    }

    void ajustesQueNoSePuedenEscribir() {
        TConPty c;
        TfrmOpciones o = c.E.Opciones();
        // The folder "falta" is never created, so the file cannot be written whatever the user's
        // permissions.
        o.ConfigFile = (c.E.Dir.path() + QStringLiteral("/falta/bascula_config.ini")).toStdString();
        // A second window on the same pty. The one inside c is never connected, so it does not
        // compete for the line.
        TfrmMainBascula f(o);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // Reading the scale needs no file: the failed save is said once, the port opens.
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(FExcepciones.isEmpty());
        QCOMPARE(c.E.Dialogos->Textos("Error").size(), 1);
        QVERIFY(c.E.Dialogos->Textos("Error")[0].contains(QStringLiteral("bascula_config.ini")));
        QVERIFY(f.FSerial->Connected());
        QVERIFY(f.lblEstadoConexion->text().startsWith(QStringLiteral("CONECTADO (")));
        // Connecting again does not ask the operator to read it again.
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(!f.FSerial->Connected());
        QTest::mouseClick(f.btnConectar, Qt::LeftButton);
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(c.E.Dialogos->Textos("Error").size(), 1);
        // Saving on request still fails out loud, and so does closing.
        for (int i = 0; i < f.pgcDiagnostico->PageCount(); ++i)
            if (f.pgcDiagnostico->Page(i)->isAncestorOf(f.btnGuardarAjustes))
                f.pgcDiagnostico->SetActivePageIndex(i);
        // The loop above brings forward the page that holds the button, since a simulated click
        // needs a visible widget.
        QTest::mouseClick(f.btnGuardarAjustes, Qt::LeftButton);
        QCOMPARE(FExcepciones.size(), 1);
        QVERIFY(c.E.Dialogos->Textos("Mensaje").isEmpty());
        // The failed save adds a second error box but does not keep the window from closing.
        QVERIFY(f.close());
        QCOMPARE(c.E.Dialogos->Textos("Error").size(), 2);
    }

    void refrescarPuertos() {
        TEntorno e;
        e.Puertos = {u"COM1"};
        TfrmOpciones o = e.Opciones();
        int llamadas = 0;
        // The first call, made while the window is being built, yields one port; later calls yield
        // three. A count of 3 thus shows that the button asked again.
        o.ListarPuertos = [&llamadas](std::vector<String>& l) {
            ++llamadas;
            l = llamadas == 1 ? std::vector<String>{u"COM1"}
                              : std::vector<String>{u"COM1", u"COM4 [Bluetooth SPP]", u"COM7"};
        };
        TfrmMainBascula f(o);
        f.btnRefrescarPuertosClick();
        QCOMPARE(f.cbPuertos->count(), 3);
        // Refilling the list must not lose the operator's choice.
        QCOMPARE(f.cbPuertos->currentText(), QStringLiteral("COM1"));
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QString::fromUtf8(
                     "Búsqueda completada. Se detectaron 3 puerto(s) serie disponibles.")});
    }

    void separadorDeHoraDelLocale() {
        // Finnish writes times with a point.
        QLocale::setDefault(QLocale(QLocale::Finnish, QLocale::Finland));
        TEntorno e;
        auto f = e.Crear();
        // Set before the check, because a failing QVERIFY2 returns at once and would leave the
        // Finnish default to the tests that follow. The line under test was already written when
        // the window was created.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d\\.\\d\\d\\.\\d\\d\\] "))
                     .match(f->memTerminal->toPlainText())
                     .hasMatch(),
                 qPrintable(f->memTerminal->toPlainText()));
    }
};

PESALINK_APP_TEST_MAIN(TstConexion)
#include "tst_conexion.moc"
