// Zero, tare, the raw terminal, polling, the simulator and saving the settings,
// with a pseudo-terminal standing for the scale.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTimer>
#include <deque>

#include "AppTest.h"
#include "Controles.h"
#include "SelectorProtocolo.h"
#include "TextoVisible.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// String converts through fromStdU16String, so the accents and control characters in the expected
// texts compare unit by unit with what the form holds.
QString Q(const String& s) {
    return QString::fromStdU16String(s);
}

// Empty lines are dropped, so an empty memo gives an empty list and the size can be lower than the
// memo's own line count.
QStringList Lineas(const QPlainTextEdit* m) {
    return m->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

// Clicks a button the way the operator does: window shown, its page in front.
void Pulsar(TfrmMainBascula& f, QAbstractButton* b) {
    // Showing is skipped when the window is already up, so a test may call this several times in a
    // row. A QVERIFY that fails here returns from this helper only; the calling test runs on with
    // the failure recorded.
    if (!f.isVisible()) {
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
    }
    // A widget on a hidden tab page is not visible and cannot take a real click, so the page that
    // contains the button is brought forward first. A button outside the pages matches none of
    // them and leaves the active page as it was.
    for (int i = 0; i < f.pgcDiagnostico->PageCount(); ++i)
        if (f.pgcDiagnostico->Page(i)->isAncestorOf(b))
            f.pgcDiagnostico->SetActivePageIndex(i);
    QVERIFY(b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// A window whose simulator draws come from a list and whose raw text is recorded.
struct TVentanaSimulada {
    // Members are destroyed in reverse order, so the environment, declared before F, outlives the
    // window built from its options.
    TEntorno E;
    // Shared because the draw function keeps its own reference: a test can refill the queue after
    // the window exists, and both sides see the same list.
    std::shared_ptr<std::deque<int>> Sorteos = std::make_shared<std::deque<int>>();
    std::unique_ptr<TfrmMainBascula> F;
    QStringList Crudos;

    TVentanaSimulada() {
        TfrmOpciones o = E.Opciones();
        auto sorteos = Sorteos;
        // Draws are handed out from the front, one per call. An exhausted list gives 0, which
        // leaves the weight as it is, so tests that don't care about drift need not fill it.
        o.SorteoSimulador = [sorteos] {
            if (sorteos->empty())
                return 0;
            const int d = sorteos->front();
            sorteos->pop_front();
            return d;
        };
        F = std::make_unique<TfrmMainBascula>(std::move(o));
        // The form's own handler is copied before it is replaced, and the wrapper calls that copy.
        // Without this the frames would be recorded but no longer reach the display and the
        // terminal.
        auto original = F->FParser->OnRawData;
        F->FParser->OnRawData = [this, original](TBasculaParser* s, const String& r,
                                                 const String& h) {
            Crudos << Q(r);
            original(s, r, h);
        };
    }
    // Runs n ticks and gives the frames they fed the parser.
    QStringList Ticks(int n) {
        // Cleared on entry, so the result holds just the frames of this call. The timer's handler
        // is called directly: no time passes, and it works whether or not the simulator box is
        // checked.
        Crudos.clear();
        for (int i = 0; i < n; ++i)
            F->tmrSimuladorTimer();
        return Crudos;
    }
};

// A window connected to a pty.
struct TVentanaConectada {
    // Comes first because the constructor needs its slave path, and so that the pty is still there
    // when the window is destroyed.
    TPty Pty;
    TEntorno E;
    std::unique_ptr<TfrmMainBascula> F;

    // With no argument no settings file is written and the window starts from its defaults.
    explicit TVentanaConectada(const QByteArray& ini = {}) {
        // Port list and settings file must be ready before Crear(), because the window takes its
        // settings while it is being built.
        E.Puertos = {Pty.SlavePath().toStdU16String()};
        if (!ini.isEmpty())
            E.EscribirIni(ini);
        F = E.Crear();
    }
    // The button toggles: on a closed port it connects, on an open one it disconnects. Call this
    // once, on a window that is not connected yet.
    bool Conectar() {
        F->btnConectarClick();
        return F->FSerial->Connected();
    }
};

} // namespace

// Each test, and each row of its data function, builds its own window and environment, so nothing
// carries over except process-wide state such as the default locale. Tests use Pulsar() or key
// clicks where the operator's path matters, and call the handlers directly where only their effect
// does.
class TstComandos : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test runs this after each test function and data row, also when a check failed and
    // returned early. It undoes the Spanish locale of simuladorComaDecimal, which would otherwise
    // turn the decimal points expected elsewhere into commas.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Zero, tare and clear-tare act on the parser whether or not a port is open.
    void ceroTaraLocales_data() {
        QTest::addColumn<QString>("acciones"); // Z zero, T tare, B clear tare; lower case: F-key
        QTest::addColumn<QString>("neto");
        QTest::addColumn<QString>("tara");
        QTest::addColumn<QString>("estado");
        // Zeroing 12.450 leaves a net of 0.000 with no tare, and the state turns to stable even
        // though the one reading before it was not.
        QTest::newRow("cero") << "Z"
                              << "0.000"
                              << "TARA: 0.000 kg" << QString::fromUtf8("\u25CF ESTABLE");
        QTest::newRow("F2") << "z"
                            << "0.000"
                            << "TARA: 0.000 kg" << QString::fromUtf8("\u25CF ESTABLE");
        // Tare also brings the net to 0.000, but by storing 12.450 as the tare, and unlike zero it
        // leaves the state in motion.
        QTest::newRow("tara") << "T"
                              << "0.000"
                              << "TARA: 12.450 kg" << QString::fromUtf8("\u25CC EN MOVIMIENTO");
        QTest::newRow("F3") << "t"
                            << "0.000"
                            << "TARA: 12.450 kg" << QString::fromUtf8("\u25CC EN MOVIMIENTO");
        // Clearing the tare gives the original net back: 12.450 - 12.450 = 0.000 after T, then
        // 12.450 - 0 = 12.450 after B.
        QTest::newRow("tara y borrar")
            << "TB"
            << "12.450"
            << "TARA: 0.000 kg" << QString::fromUtf8("\u25CC EN MOVIMIENTO");
        QTest::newRow("F3 y F4") << "tb"
                                 << "12.450"
                                 << "TARA: 0.000 kg" << QString::fromUtf8("\u25CC EN MOVIMIENTO");
    }
    void ceroTaraLocales() {
        QFETCH(QString, acciones);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        // An unstable reading first: the history judges it, and it is too short yet.
        f->FParser->FeedData(u"12.450 kg\r\n");
        // Fixes the starting point of the rows: one accepted reading of 12.450 before the first
        // action.
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.450"));
        for (const QChar a : acciones) {
            // Actions run from left to right, so "TB" tares and then clears. The lower-case ones
            // send the key to the baud rate box, which shows that the F-keys work while another
            // control has the focus.
            switch (a.unicode()) {
            case u'Z':
                Pulsar(*f, f->btnCero);
                break;
            case u'T':
                Pulsar(*f, f->btnTara);
                break;
            case u'B':
                Pulsar(*f, f->btnBorrarTara);
                break;
            case u'z':
                QTest::keyClick(f->cbBaudRate, Qt::Key_F2);
                break;
            case u't':
                QTest::keyClick(f->cbBaudRate, Qt::Key_F3);
                break;
            case u'b':
                QTest::keyClick(f->cbBaudRate, Qt::Key_F4);
                break;
            }
        }
        QTEST(f->lblPesoDigital->text(), "neto");
        QTEST(f->lblTara->text(), "tara");
        QTEST(f->lblStatusEstabilidad->text(), "estado");
        // The port was closed throughout, and the actions neither complained about it nor opened
        // it.
        QVERIFY(e.Dialogos->Cajas.empty());
        QVERIFY(!f->FSerial->Connected());
    }

    // What each action puts on the line while connected.
    void bytesEnLinea_data() {
        QTest::addColumn<QString>("accion");
        QTest::addColumn<QString>("comando");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("lineaTx");
        // Columns after the action: text typed in the command box, exact bytes expected at the
        // scale's end, and the last terminal line. An empty last column means that the terminal
        // must not grow.
        QTest::newRow("cero") << "cero"
                              << "" << QByteArray("Z\r\n") << "";
        QTest::newRow("F2") << "F2"
                            << "" << QByteArray("Z\r\n") << "";
        QTest::newRow("tara") << "tara"
                              << "" << QByteArray("T\r\n") << "";
        QTest::newRow("F3") << "F3"
                            << "" << QByteArray("T\r\n") << "";
        // Clearing the tare is purely local: unlike zero and tare it puts no bytes on the line.
        QTest::newRow("borrar tara") << "borrar"
                                     << "" << QByteArray() << "";
        QTest::newRow("F4") << "F4"
                            << "" << QByteArray() << "";
        QTest::newRow("terminal SI") << "enviar"
                                     << "SI" << QByteArray("SI\r\n") << "[TX] SI";
        // The text goes out with one byte per character: ñ is F1 and ó is F3, not the two-byte
        // UTF-8 forms, while the terminal still shows the accents.
        QTest::newRow("terminal acento")
            << "enviar" << QString::fromUtf8("peñó") << QByteArray("pe\xF1\xF3\r\n")
            << QString::fromUtf8("[TX] peñó");
        // An empty command is ignored altogether, without even a line end. A single blank counts
        // as a command: it is sent as typed plus CR LF, and its "[TX]" line ends in two spaces,
        // the prefix's and the command's.
        QTest::newRow("terminal vacío") << "enviar"
                                        << "" << QByteArray() << "";
        QTest::newRow("terminal blancos") << "enviar"
                                          << " " << QByteArray(" \r\n") << "[TX]  ";
    }
    void bytesEnLinea() {
        QFETCH(QString, accion);
        QFETCH(QString, comando);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, lineaTx);
        TVentanaConectada v;
        QVERIFY(v.Conectar());
        v.F->show();
        QVERIFY(QTest::qWaitForWindowExposed(v.F.get()));
        // Discards whatever connecting may have put on the line, so the later comparison sees the
        // action's bytes alone.
        v.Pty.Leer(50);
        v.F->edtComando->setText(comando);
        const int antes = TfrmMainBascula::LineasMemo(v.F->memTerminal);
        // The last branch takes any other name as a key and falls back to F4, so a new action
        // needs a branch of its own.
        if (accion == "cero")
            Pulsar(*v.F, v.F->btnCero);
        else if (accion == "tara")
            Pulsar(*v.F, v.F->btnTara);
        else if (accion == "borrar")
            Pulsar(*v.F, v.F->btnBorrarTara);
        else if (accion == "enviar")
            Pulsar(*v.F, v.F->btnEnviarComando);
        else
            QTest::keyClick(v.F->edtComando, accion == "F2"   ? Qt::Key_F2
                                             : accion == "F3" ? Qt::Key_F3
                                                              : Qt::Key_F4);
        // The comparison is exact, so for the rows without bytes this also proves that nothing
        // arrived in the 300 ms.
        QCOMPARE(v.Pty.Leer(300), bytes);
        const QStringList lineas = Lineas(v.F->memTerminal);
        if (lineaTx.isEmpty()) {
            // Zero and tare do write to the port but leave no "[TX]" line; only the commands typed
            // in the terminal are echoed.
            QCOMPARE(TfrmMainBascula::LineasMemo(v.F->memTerminal), antes);
        } else {
            QCOMPARE(TfrmMainBascula::LineasMemo(v.F->memTerminal), antes + 1);
            QCOMPARE(v.F->memTerminal->document()->lastBlock().text(), lineaTx);
        }
        // The box keeps the command for the next send.
        QCOMPARE(v.F->edtComando->text(), comando);
        QVERIFY(v.E.Dialogos->Cajas.empty());
    }

    // The "[TX]" line is written even while the monitor is paused.
    void txConMonitorPausado() {
        TVentanaConectada v;
        QVERIFY(v.Conectar());
        v.F->chkPausarScroll->setChecked(true);
        v.F->edtComando->setText(QStringLiteral("W"));
        v.F->btnEnviarComandoClick();
        QCOMPARE(v.Pty.Leer(200), QByteArray("W\r\n"));
        QCOMPARE(v.F->memTerminal->document()->lastBlock().text(), QStringLiteral("[TX] W"));
    }

    void enviarDesconectado() {
        TEntorno e;
        auto f = e.Crear();
        f->edtComando->setText(QStringLiteral("SI"));
        // The terminal already holds start-up text, so it is compared with its earlier content and
        // not with an empty string.
        const QString antes = f->memTerminal->toPlainText();
        f->btnEnviarComandoClick();
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QString::fromUtf8("El puerto serie no está conectado.")});
        QCOMPARE(f->memTerminal->toPlainText(), antes);
        // An empty box while disconnected still gets the message: the port is checked first.
        f->edtComando->clear();
        f->btnEnviarComandoClick();
        // Textos() accumulates, hence two: one message for "SI" and one for the empty box.
        QCOMPARE(e.Dialogos->Textos("Mensaje").size(), 2);
    }

    // Sends after a disconnection reach nobody and raise nothing.
    void nadaTrasDesconectar() {
        TVentanaConectada v;
        QVERIFY(v.Conectar());
        // The second click on the same button closes the port.
        v.F->btnConectarClick();
        QVERIFY(!v.F->FSerial->Connected());
        v.Pty.Leer(50);
        // The polling box gets a command on purpose: with an empty box a tick sends nothing even
        // on an open port, and the silence below would prove nothing.
        v.F->edtPollingCmd->setText(QStringLiteral("P"));
        v.F->btnCeroClick();
        v.F->btnTaraClick();
        v.F->tmrPollingTimer();
        QCOMPARE(v.Pty.Leer(200), QByteArray());
    }

    void limpiarTerminal() {
        TEntorno e;
        auto f = e.Crear();
        f->FParser->FeedData(u"ST,GS,+  12.450kg\r\n");
        // There must be something to clear: the start-up line and the received frame make at least
        // two.
        QVERIFY(TfrmMainBascula::LineasMemo(TerminalVisto(*f)) >= 2);
        f->memDiagnostico->setPlainText(QStringLiteral("diagnostico"));
        Pulsar(*f, f->btnLimpiarTerminal);
        QCOMPARE(TfrmMainBascula::LineasMemo(f->memTerminal), 0);
        // Clearing touches the raw terminal only. The last frame, the weight and the diagnosis
        // text keep their values.
        QCOMPARE(f->lblUltimaTrama->text(), QString::fromUtf8("ÚLTIMA TRAMA: ST,GS,+  12.450kg"));
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.450"));
        QCOMPARE(f->memDiagnostico->toPlainText(), QStringLiteral("diagnostico"));
    }

    // The polling box shows control characters as escapes; the code reads the real text.
    void cajaSondeo_data() {
        // "real" is the text the code sends; "visto" is what the box shows. The default command is
        // three characters, P CR LF, shown as five: P, \r and \n written out.
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("visto");
        QTest::newRow("defecto") << "P\r\n"
                                 << "P\\r\\n";
        QTest::newRow("sin fin de línea") << "P"
                                          << "P";
        QTest::newRow("vacío") << ""
                               << "";
        QTest::newRow("CR solo") << "\r"
                                 << "\\r";
        // Control characters without a short escape become \x and two hex digits: 0x02 shows as
        // \x02. The tab has its own \t, and DEL is escaped too although it lies above the
        // printable range.
        QTest::newRow("STX ETX") << "\x02W\x03"
                                 << "\\x02W\\x03";
        QTest::newRow("tabulador y DEL") << "a\tb\x7F"
                                         << "a\\tb\\x7F";
        // A real backslash is doubled. Otherwise the text a, backslash, r would show as a\r and be
        // read back as an a and a carriage return.
        QTest::newRow("barra invertida") << "a\\r"
                                         << "a\\\\r";
        QTest::newRow("acento") << QString::fromUtf8("ñ\n") << QString::fromUtf8("ñ\\n");
    }
    void cajaSondeo() {
        QFETCH(QString, real);
        QFETCH(QString, visto);
        TEntorno e;
        auto f = e.Crear();
        // Checks both directions twice, through the box and through the two free functions, so
        // each row must survive the round trip unchanged.
        f->SetTextoPollingCmd(real.toStdU16String());
        QCOMPARE(f->edtPollingCmd->text(), visto);
        QCOMPARE(Q(f->TextoPollingCmd()), real);
        QCOMPARE(EscaparControles(real), visto);
        QCOMPARE(DesescaparControles(visto), real);
    }

    // What the operator may type that is no escape of ours stays as typed.
    void cajaSondeoTecleada_data() {
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<QString>("real");
        // Hex digits are accepted in lower case as well, although escaping writes them in upper
        // case.
        QTest::newRow("minúsculas hex") << "\\x0d\\x0a"
                                        << "\r\n";
        QTest::newRow("barra final") << "P\\"
                                     << "P\\";
        QTest::newRow("escape desconocido") << "\\q"
                                            << "\\q";
        // A hex escape needs exactly two valid digits. With one digit, or with a G among them, the
        // typed characters are kept literally and nothing is lost.
        QTest::newRow("hex incompleto") << "\\x4"
                                        << "\\x4";
        QTest::newRow("hex no válido") << "\\xG1"
                                       << "\\xG1";
        // Read from left to right, the first two backslashes form one escaped backslash, so the r
        // after them is a plain letter: the result is backslash and r, not a carriage return.
        QTest::newRow("doble barra y r") << "\\\\r"
                                         << "\\r";
    }
    void cajaSondeoTecleada() {
        QFETCH(QString, tecleado);
        TEntorno e;
        auto f = e.Crear();
        f->edtPollingCmd->setText(tecleado);
        QTEST(Q(f->TextoPollingCmd()), "real");
    }

    // The box loads the stored command and saves the real text back.
    void sondeoYAjustes() {
        TEntorno e;
        {
            // The inner block destroys the first window before the second one is made, so the
            // second gets its command from the saved file.
            auto f = e.Crear();
            QCOMPARE(f->edtPollingCmd->text(), QStringLiteral("P\\r\\n"));
            f->btnGuardarAjustesClick();
        }
        // The file holds the control characters as the box's escapes: the default comes back
        // whole after a restart.
        QCOMPARE(ValorIni(e.LeerIni(), QStringLiteral("PollingCommand")),
                 QStringLiteral("P\\r\\n"));
        auto f = e.Crear();
        QCOMPARE(f->edtPollingCmd->text(), QStringLiteral("P\\r\\n"));
        // Shows that a control character with no short escape is saved in the same readable form.
        // The raw file is searched this time, line end included, so a doubled backslash would
        // fail.
        f->edtPollingCmd->setText(QStringLiteral("READ\\x05"));
        f->btnGuardarAjustesClick();
        QCOMPARE(e.LeerIni().contains("PollingCommand=READ\\x05\r\n"), true);
    }

    // A family's protocol with polling on: the box offers the family's request once, in
    // whichever order the two are chosen, unless the file holds a command or the
    // operator typed one.
    void peticionDeLaFamilia_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("tecleado"); // empty: the box as loaded
        QTest::addColumn<QList<int>>("pasos"); // protocol indexes, -1 ticks polling
        QTest::addColumn<QString>("real");
        // The default box holds P CR LF. With protocol 9 chosen, turning polling on replaces it
        // with SI CR LF; the next row does the same in the opposite order.
        QTest::newRow("SICS, then polling") << QByteArray() << "" << QList<int>{9, -1} << "SI\r\n";
        QTest::newRow("polling, then NCI") << QByteArray() << "" << QList<int>{-1, 11} << "W\r";
        QTest::newRow("SMA") << QByteArray() << "" << QList<int>{-1, 12} << "\nW\r";
        QTest::newRow("Flintec addressed") << QByteArray() << "" << QList<int>{-1, 16} << "01I\r\n";
        QTest::newRow("Marques") << QByteArray() << "" << QList<int>{-1, 24} << "\x16";
        // Protocol 9 fills in SI; switching to 11 afterwards does not bring its W, because the
        // offer has already been made.
        QTest::newRow("only the first time")
            << QByteArray() << "" << QList<int>{-1, 9, 11} << "SI\r\n";
        // Choosing a family with polling off leaves the default alone: the request is offered only
        // once both conditions hold.
        QTest::newRow("polling off") << QByteArray() << "" << QList<int>{12} << "P\r\n";
        QTest::newRow("a family without one") << QByteArray() << "" << QList<int>{-1, 7} << "P\r\n";
        // The stored command equals the default, yet it is kept. What counts is that the file
        // holds a command, not whether its text differs from the default.
        QTest::newRow("stored command wins")
            << QByteArray("[Bascula]\r\nPollingCommand=P\\r\\n\r\n") << "" << QList<int>{-1, 9}
            << "P\r\n";
        QTest::newRow("typed command stays") << QByteArray() << "READ\\r\\n"
                                             << QList<int>{-1, 9} << "READ\r\n";
    }
    void peticionDeLaFamilia() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, tecleado);
        QFETCH(QList<int>, pasos);
        TEntorno e;
        if (!ini.isEmpty())
            e.EscribirIni(ini);
        auto f = e.Crear();
        // The -1 step must be a real change: setChecked(true) on a box that is already checked
        // emits no signal, and the offer would not be triggered.
        QVERIFY(!f->chkPolling->isChecked());
        if (!tecleado.isEmpty())
            f->edtPollingCmd->setText(tecleado);
        for (int paso : pasos) {
            if (paso < 0)
                f->chkPolling->setChecked(true);
            else
                ElegirProtocolo(f->cbProtocolo, paso);
        }
        QTEST(Q(f->TextoPollingCmd()), "real");
    }

    // Each tick sends the box's text unchanged; an empty box or a closed port send nothing.
    void ticksDeSondeo_data() {
        QTest::addColumn<QString>("caja");
        QTest::addColumn<QByteArray>("bytes");
        // Three ticks repeat the text three times. No line end is added, unlike in the raw
        // terminal, so "P" gives PPP and a line end has to be part of the box's text.
        QTest::newRow("defecto") << "P\\r\\n" << QByteArray("P\r\nP\r\nP\r\n");
        QTest::newRow("sin fin de línea") << "P" << QByteArray("PPP");
        QTest::newRow("vacía") << "" << QByteArray();
        QTest::newRow("blanco") << " " << QByteArray("   ");
    }
    void ticksDeSondeo() {
        QFETCH(QString, caja);
        TVentanaConectada v;
        QVERIFY(v.Conectar());
        // Polling is off by default, so connecting does not start the timer and the only requests
        // are the three handler calls below.
        QVERIFY(!v.F->tmrPolling->isActive());
        v.Pty.Leer(50);
        v.F->edtPollingCmd->setText(caja);
        const int antes = TfrmMainBascula::LineasMemo(v.F->memTerminal);
        for (int i = 0; i < 3; ++i)
            v.F->tmrPollingTimer();
        QTEST(v.Pty.Leer(300), "bytes");
        // Polling requests are not echoed as "[TX]" lines, which would otherwise flood the
        // terminal.
        QCOMPARE(TfrmMainBascula::LineasMemo(v.F->memTerminal), antes);
    }

    // The real timer: about three requests a second at 300 ms, the box read on every tick.
    void sondeoPorTiempo() {
        TVentanaConectada v("[Bascula]\r\nPollingEnabled=1\r\nPollingIntervalMs=300\r\n");
        QVERIFY(v.F->chkPolling->isChecked());
        // Without a line end each request is a single byte, so counting P counts the requests.
        v.F->edtPollingCmd->setText(QStringLiteral("P"));
        QVERIFY(v.Conectar());
        QVERIFY(v.F->tmrPolling->isActive());
        QCOMPARE(v.F->tmrPolling->interval(), 300);
        const QByteArray primero = v.Pty.Leer(1000);
        // 1000 / 300 gives about three ticks; 2 to 5 leaves room for a slow or busy machine.
        QVERIFY2(primero.count('P') >= 2 && primero.count('P') <= 5, primero.constData());
        QCOMPARE(primero.count('P'), primero.size());
        // Changed while the timer runs: the next tick must pick it up without reconnecting. A last
        // P may still come first, hence contains() and not an exact match.
        v.F->edtPollingCmd->setText(QStringLiteral("W\\r\\n"));
        const QByteArray luego = v.Pty.Leer(700);
        QVERIFY(luego.contains("W\r\n"));
        // Disconnecting with the button stops the timer.
        v.F->btnConectarClick();
        QVERIFY(!v.F->tmrPolling->isActive());
    }

    // The simulator from its default state, with draws of +1 at every sixth tick.
    void simuladorTramas() {
        TVentanaSimulada v;
        // One draw is used at tick 6 and one at tick 12, each adding 0.005 kg: 12.450, 12.455,
        // 12.460. The new weight already shows in the frame of its own tick. Separately, ticks 4,
        // 8 and 12 are marked ST and the others US.
        v.Sorteos->assign({1, 1});
        const QStringList tramas = v.Ticks(12);
        const QStringList esperadas = {
            "US,GS,+  12.450kg\r\n", "US,GS,+  12.450kg\r\n", "US,GS,+  12.450kg\r\n",
            "ST,GS,+  12.450kg\r\n", "US,GS,+  12.450kg\r\n", "US,GS,+  12.455kg\r\n",
            "US,GS,+  12.455kg\r\n", "ST,GS,+  12.455kg\r\n", "US,GS,+  12.455kg\r\n",
            "US,GS,+  12.455kg\r\n", "US,GS,+  12.455kg\r\n", "ST,GS,+  12.460kg\r\n"};
        QCOMPARE(tramas, esperadas);
        // An empty list proves that both draws were taken; a missing draw would leave one behind.
        QVERIFY(v.Sorteos->empty());
        QCOMPARE(v.F->FSimulacionOscilacion, 12);
        // The frames reach the display like received text, but not the byte counter.
        QCOMPARE(v.F->lblPesoDigital->text(), QStringLiteral("12.460"));
        QCOMPARE(v.F->lblUltimaTrama->text(), QString::fromUtf8("ÚLTIMA TRAMA: ST,GS,+  12.460kg"));
        QCOMPARE(v.F->lblBytesRx->text(), QStringLiteral("Bytes RX: 0"));
        QCOMPARE(TerminalVisto(*v.F)->document()->lastBlock().text(),
                 QStringLiteral("[RX] ST,GS,+  12.460kg"));
    }

    // Steps of d x 0.005 kg at ticks 6, 12, 18; never below zero; wide weights widen the field.
    void simuladorPasos_data() {
        QTest::addColumn<double>("inicio");
        QTest::addColumn<int>("sorteo");
        QTest::addColumn<QString>("trama");
        // 0.015 - 5 x 0.005 would be -0.010, so the weight is held at 0. The next row lands on
        // zero exactly and must still show a plus sign.
        QTest::newRow("suelo") << 0.015 << -5 << "US,GS,+   0.000kg\r\n";
        QTest::newRow("justo a cero") << 0.025 << -5 << "US,GS,+   0.000kg\r\n";
        QTest::newRow("bajada máxima") << 12.45 << -5 << "US,GS,+  12.425kg\r\n";
        QTest::newRow("subida máxima") << 12.45 << 5 << "US,GS,+  12.475kg\r\n";
        QTest::newRow("sin cambio") << 12.45 << 0 << "US,GS,+  12.450kg\r\n";
        // The number is padded to at least eight characters after the sign, as in "  12.450".
        // 123456.000 needs ten and is written whole, not cut.
        QTest::newRow("campo ancho") << 123456.0 << 0 << "US,GS,+123456.000kg\r\n";
    }
    void simuladorPasos() {
        QFETCH(double, inicio);
        QFETCH(int, sorteo);
        TVentanaSimulada v;
        v.F->FSimulacionPeso = inicio;
        // With the count at 5 the next tick is the sixth, the one that takes a draw. 6 is not a
        // multiple of 4, so the expected frames start with US.
        v.F->FSimulacionOscilacion = 5;
        v.Sorteos->assign({sorteo});
        // value(0) gives an empty string if no frame came, so the row fails in the comparison
        // instead of on an invalid index.
        QTEST(v.Ticks(1).value(0), "trama");
        QVERIFY(v.F->FSimulacionPeso >= 0);
    }

    // Off and on again continues the count and the weight.
    void simuladorReanuda() {
        TVentanaSimulada v;
        v.F->chkSimulador->setChecked(true);
        QVERIFY(v.F->tmrSimulador->isActive());
        QCOMPARE(v.F->tmrSimulador->interval(), 250);
        // Leaves the count at 3. No event loop runs between these calls, so the real timer adds no
        // ticks of its own.
        v.Ticks(3);
        v.F->chkSimulador->setChecked(false);
        QVERIFY(!v.F->tmrSimulador->isActive());
        v.F->chkSimulador->setChecked(true);
        QVERIFY(v.F->tmrSimulador->isActive());
        v.Sorteos->assign({-2});
        // These are ticks 4, 5 and 6: the ST frame of tick 4, then the draw of -2 at tick 6,
        // 12.450 - 0.010 = 12.440. Had the count restarted at 1, neither would appear in three
        // ticks.
        QCOMPARE(v.Ticks(3), (QStringList{"ST,GS,+  12.450kg\r\n", "US,GS,+  12.450kg\r\n",
                                          "US,GS,+  12.440kg\r\n"}));
        // Filtered because received frames may share the terminal with these lines.
        const QStringList info = Lineas(v.F->memTerminal).filter(QStringLiteral("[INFO]"));
        QCOMPARE(info, (QStringList{QString::fromUtf8("[INFO] Modo simulación activado."),
                                    QString::fromUtf8("[INFO] Modo simulación desactivado."),
                                    QString::fromUtf8("[INFO] Modo simulación activado.")}));
        // A click by the operator runs the same handler.
        Pulsar(*v.F, v.F->chkSimulador);
        QVERIFY(!v.F->chkSimulador->isChecked());
        QVERIFY(!v.F->tmrSimulador->isActive());
        QCOMPARE(v.F->memTerminal->document()->lastBlock().text(),
                 QString::fromUtf8("[INFO] Modo simulación desactivado."));
    }

    // The timer itself drives the simulator: frames arrive about four times a second.
    void simuladorPorTiempo() {
        TVentanaSimulada v;
        v.F->chkSimulador->setChecked(true);
        QTest::qWait(1100);
        v.F->chkSimulador->setChecked(false);
        // 1100 / 250 gives about four ticks; the limits allow for timer delays.
        QVERIFY2(v.F->FSimulacionOscilacion >= 3 && v.F->FSimulacionOscilacion <= 6,
                 QByteArray::number(v.F->FSimulacionOscilacion).constData());
        // One frame per tick, none lost or doubled on the way to the parser.
        QCOMPARE(v.Crudos.size(), v.F->FSimulacionOscilacion);
    }

    void simuladorComaDecimal() {
        // Set before the window is built. The simulator then writes a decimal comma and the parser
        // must read it back, so the display shows 12,450. cleanup() restores the locale.
        QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
        TVentanaSimulada v;
        QCOMPARE(v.Ticks(1), QStringList{"US,GS,+  12,450kg\r\n"});
        QCOMPARE(v.F->lblPesoDigital->text(), QStringLiteral("12,450"));
    }

    // With the simulator stored as on, its line precedes the start-up status line.
    void simuladorAlArrancar() {
        TEntorno e;
        e.EscribirIni("[Bascula]\r\nSimulacion=1\r\n");
        auto f = e.Crear();
        QVERIFY(f->chkSimulador->isChecked());
        QVERIFY(f->tmrSimulador->isActive());
        const QStringList l = Lineas(f->memTerminal);
        // Exactly two lines: the simulator's timer is active but has had no event loop to fire in,
        // so no frame has been received yet.
        QCOMPARE(l.size(), 2);
        QCOMPARE(l[0], QString::fromUtf8("[INFO] Modo simulación activado."));
        // The status line starts with the current time, so only its pattern and the text after it
        // can be checked.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] Desconectado\\."))
                     .match(l[1])
                     .hasMatch(),
                 qPrintable(l[1]));
    }

    void guardarAjustes() {
        TEntorno e;
        auto f = e.Crear();
        f->chkSimulador->setChecked(true);
        // Changes two settings away from their start values, so the file shows that the controls'
        // current state was saved.
        f->edtPollingInterval->setText(QStringLiteral("450"));
        Pulsar(*f, f->btnGuardarAjustes);
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QString::fromUtf8("Configuración guardada correctamente.")});
        QCOMPARE(ValorIni(e.LeerIni(), QStringLiteral("Simulacion")), QStringLiteral("1"));
        QCOMPARE(ValorIni(e.LeerIni(), QStringLiteral("PollingIntervalMs")), QStringLiteral("450"));
    }

    // A file that cannot be written reaches the top-level handler instead of the success box.
    void guardarAjustesFalla() {
        TEntorno e;
        // A plain file takes the name that the settings path uses as a folder. Creating a file
        // beneath it fails whatever rights the user has, which a read-only folder would not
        // guarantee.
        QFile regular(e.Dir.filePath(QStringLiteral("no_carpeta")));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        TfrmOpciones o = e.Opciones();
        o.ConfigFile =
            e.Dir.filePath(QStringLiteral("no_carpeta/bascula_config.ini")).toStdString();
        TfrmMainBascula f(std::move(o));
        QStringList errores;
        // The handler captures a local list by reference, so it has to be taken off again before
        // the test ends.
        AplicacionDePrueba()->OnExcepcion = [&errores](const QString& t) { errores << t; };
        // A real click, so that the error travels through event delivery to the application's
        // handler, as it does for the operator.
        Pulsar(f, f.btnGuardarAjustes);
        AplicacionDePrueba()->OnExcepcion = {};
        // One report, naming the path that failed, and no success message beside it.
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].contains(QStringLiteral("no_carpeta")), qPrintable(errores[0]));
        QVERIFY(e.Dialogos->Textos("Mensaje").isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included after it
// in the same file.
PESALINK_APP_TEST_MAIN(TstComandos)
#include "tst_comandos.moc"
