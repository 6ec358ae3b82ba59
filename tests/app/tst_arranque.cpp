// Start-up from the settings file, the function keys and closing.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include "AppTest.h"
#include "ListaHistorial.h"
#include "Controles.h"
#include "SelectorProtocolo.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {
// The expected text of the first terminal line after its time stamp. The tests for defaults and
// for connecting at start-up both compare against it, so a change of wording in the window has to
// be made here too.
const QString kInicio =
    QStringLiteral("Desconectado. Selecciona el puerto COM del DSD TECH SH-B35 y pulsa Conectar.");

// Splitting an empty string gives a list with one empty entry, so an empty terminal is handled
// apart and counts as zero lines.
QStringList Lineas(QPlainTextEdit* m) {
    return m->toPlainText().isEmpty() ? QStringList() : m->toPlainText().split(u'\n');
}
} // namespace

// Each test builds its own TEntorno and fills in its port list and settings file before calling
// Crear, because the window reads both while it is being created. Changing them afterwards would
// not affect the window under test.
class TstArranque : public QObject {
    Q_OBJECT
  private slots:
    void sinArchivoValoresPorDefecto() {
        TEntorno e;
        auto f = e.Crear();
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(f->cbDataBits->currentIndex(), 1);
        QCOMPARE(f->cbParidad->currentIndex(), 0);
        QCOMPARE(f->cbStopBits->currentIndex(), 0);
        QCOMPARE(f->cbControlFlujo->currentIndex(), 0);
        QCOMPARE(ProtocoloElegido(f->cbProtocolo), 0);
        QVERIFY(!f->chkPolling->isChecked());
        QVERIFY(!f->chkAutoConectar->isChecked());
        QVERIFY(!f->chkSimulador->isChecked());
        QVERIFY(!f->tmrSimulador->isActive());
        // The default command ends in a real CR and LF, two characters and not their escaped
        // spelling, so it is read through TextoPollingCmd and not from the edit box.
        QCOMPARE(f->TextoPollingCmd(), String(u"P\r\n"));
        QCOMPARE(f->edtPollingInterval->text(), QStringLiteral("300"));
        QCOMPARE(f->cbPuertos->currentText(), QStringLiteral("COM1"));
        QCOMPARE(f->pgcDiagnostico->ActivePageIndex(), 0);
        QCOMPARE(f->FSimulacionPeso, 12.45);
        QCOMPARE(f->FSimulacionOscilacion, 0);
        QCOMPARE(f->FParser->Decimales(), 3);
        QCOMPARE(f->FParser->Unidad(), String(u"kg"));
        // Disconnected state and the one time-stamped line.
        QCOMPARE(f->lblEstadoConexion->text(), QStringLiteral("DESCONECTADO"));
        QCOMPARE(f->btnConectar->text(), QStringLiteral("CONECTAR"));
        QVERIFY(f->cbPuertos->isEnabled());
        const QStringList l = Lineas(f->memTerminal);
        QCOMPARE(l.size(), 1);
        // The pattern is anchored at both ends so that nothing may stand before the time or after
        // the text. The text is escaped because its full stops would otherwise match any
        // character.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\] ") +
                                    QRegularExpression::escape(kInicio) + u'$')
                     .match(l[0])
                     .hasMatch(),
                 qPrintable(l[0]));
        // Loading never creates the file.
        QVERIFY(!QFile::exists(e.Ini()));
    }

    void seleccionDePuerto_data() {
        QTest::addColumn<QByteArray>("puerto");
        QTest::addColumn<QStringList>("lista");
        QTest::addColumn<int>("elegido");
        // The saved name is compared without regard to case and without the bracketed tag, so com3
        // finds the entry at index 2.
        QTest::newRow("lower case matches a tagged third entry")
            << QByteArray("com3") << QStringList{"COM1", "COM2", "COM3 [Bluetooth SPP]"} << 2;
        // Entries 1 and 2 both reduce to COM3 once their tags are ignored. The search stops at the
        // first, which keeps the choice tied to list order.
        QTest::newRow("two entries named alike: the first")
            << QByteArray("COM3") << QStringList{"COM1", "COM3 [Bluetooth SPP]", "COM3 [usb]"} << 1;
        // Index 0 here is the fallback and not a match: the window still shows a port although the
        // saved one is not in the list.
        QTest::newRow("no match: the first entry")
            << QByteArray("COM9") << QStringList{"COM4", "COM5"} << 0;
        // The saved name has a small accented letter and the list a capital one. They count as
        // different, so the result is the fallback 0 and not 1.
        QTest::newRow("only A-Z fold: accented letters must match exactly")
            << QByteArray("c\xc3\xb3m1") << QStringList{"COM2", "C\u00D3M1"} << 0;
        // The expected index is 1 on purpose: a failed match would give the fallback 0, so this
        // row can tell the two apart.
        QTest::newRow("accented name matching exactly")
            << QByteArray("C\xc3\x93M1") << QStringList{"COM2", "C\u00D3M1"} << 1;
        // With no entries there is nothing to fall back to, and the combo box reports -1, its
        // index for no selection.
        QTest::newRow("empty list: no selection") << QByteArray("COM1") << QStringList{} << -1;
    }
    void seleccionDePuerto() {
        QFETCH(QByteArray, puerto);
        QFETCH(QStringList, lista);
        QFETCH(int, elegido);
        TEntorno e;
        // The environment starts with a port of its own, as the defaults test shows with COM1. It
        // is removed so that the indexes expected by the rows count only their own entries.
        e.Puertos.clear();
        for (const QString& s : lista)
            e.Puertos.push_back(s.toStdU16String());
        // The settings file is 8-bit ANSI text.
        e.EscribirIni("[Comunicacion]\r\nPort=" + QString::fromUtf8(puerto).toLatin1() + "\r\n");
        auto f = e.Crear();
        QCOMPARE(f->cbPuertos->count(), lista.size());
        QCOMPARE(f->cbPuertos->currentIndex(), elegido);
        if (elegido < 0)
            QCOMPARE(f->cbPuertos->currentText(), QString());
    }

    void valoresDelArchivoEnPantalla() {
        TEntorno e;
        e.EscribirIni("[Comunicacion]\r\nBaudRate=4800\r\nDataBits=7\r\nParity=2\r\nStopBits=2\r\n"
                      "FlowControl=1\r\nAutoConnect=0\r\n[Bascula]\r\nProtocolo=4\r\n"
                      "PollingEnabled=1\r\nPollingCommand=SI\r\nPollingIntervalMs=750\r\n"
                      "Unidad=lb\r\nDecimales=1\r\n");
        auto f = e.Crear();
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("4800"));
        QCOMPARE(f->cbDataBits->currentText(), QStringLiteral("7 bits"));
        QCOMPARE(f->cbParidad->currentText(), QStringLiteral("Par (Even)"));
        QCOMPARE(f->cbStopBits->currentText(), QStringLiteral("2 stop bits"));
        QCOMPARE(f->cbControlFlujo->currentIndex(), 1);
        QCOMPARE(ProtocoloElegido(f->cbProtocolo), 4);
        QVERIFY(f->chkPolling->isChecked());
        // A command stored without a line ending comes back without one; no CR LF is added on
        // loading.
        QCOMPARE(f->TextoPollingCmd(), String(u"SI"));
        QCOMPARE(f->edtPollingInterval->text(), QStringLiteral("750"));
        QCOMPARE(f->FParser->Protocolo(), TProtocoloBascula::pbZelmoraModo2);
        QCOMPARE(f->FParser->Decimales(), 1);
        QCOMPARE(f->FParser->Unidad(), String(u"lb"));
        // Nothing of this starts a timer by itself.
        QVERIFY(!f->tmrPolling->isActive());
    }

    // Unlisted values are treated in two ways. Baud rate 14400 and 5 data bits fall back to 9600
    // and 8, while parity, stop bits, flow control and protocol leave their selectors with no
    // selection, index -1.
    void valoresFueraDeLista() {
        TEntorno e;
        e.EscribirIni(
            "[Comunicacion]\r\nBaudRate=14400\r\nDataBits=5\r\nParity=7\r\nStopBits=-1\r\n"
            "FlowControl=3\r\n[Bascula]\r\nProtocolo=99\r\nPollingIntervalMs=abc\r\n");
        auto f = e.Crear();
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("9600"));
        QCOMPARE(f->cbDataBits->currentText(), QStringLiteral("8 bits"));
        QCOMPARE(f->cbParidad->currentIndex(), -1);
        QCOMPARE(f->cbStopBits->currentIndex(), -1);
        QCOMPARE(f->cbControlFlujo->currentIndex(), -1);
        QCOMPARE(f->cbProtocolo->currentIndex(), -1);
        // The parser gets the stored value as it is.
        QCOMPARE(static_cast<int>(f->FParser->Protocolo()), 99);
        // Closing saves what the controls show and not what was loaded. The file's 14400 therefore
        // becomes 9600, protocol 99 becomes -1, and the interval abc becomes the default 300.
        f->close();
        const QByteArray ini = e.LeerIni();
        QCOMPARE(ValorIni(ini, "BaudRate"), QStringLiteral("9600"));
        QCOMPARE(ValorIni(ini, "DataBits"), QStringLiteral("8"));
        QCOMPARE(ValorIni(ini, "Parity"), QStringLiteral("-1"));
        QCOMPARE(ValorIni(ini, "StopBits"), QStringLiteral("-1"));
        QCOMPARE(ValorIni(ini, "FlowControl"), QStringLiteral("-1"));
        QCOMPARE(ValorIni(ini, "Protocolo"), QStringLiteral("-1"));
        QCOMPARE(ValorIni(ini, "PollingIntervalMs"), QStringLiteral("300"));
    }

    // A protocol past the first fourteen and the decimals of its frames: shown, given to
    // the parser, and stored by number again; the decimals' box is on for a format that
    // sends no point and off for one that does.
    void protocoloDeFabricanteYDecimalesDeTrama() {
        TEntorno e;
        e.EscribirIni("[Bascula]\r\nProtocolo=19\r\nDecimalesTrama=2\r\n");
        auto f = e.Crear();
        QCOMPARE(ProtocoloElegido(f->cbProtocolo), 19);
        QCOMPARE(f->cbProtocolo->currentText(), QString::fromUtf8("Bilanciai / B-Tek (cadenas $)"));
        QCOMPARE(f->FParser->Protocolo(), TProtocoloBascula::pbBilanciai);
        QCOMPARE(f->spnDecimalesTrama->value(), 2);
        QVERIFY(f->spnDecimalesTrama->isEnabled());
        QCOMPARE(f->FParser->DecimalesTrama(), 2);
        // The value -1 stands for no fixed number of decimals. The box shows it as words, and the
        // parser receives the -1 itself as soon as the value changes, with no save needed.
        f->spnDecimalesTrama->setValue(-1);
        QCOMPARE(f->FParser->DecimalesTrama(), -1);
        QCOMPARE(f->spnDecimalesTrama->text(), QString::fromUtf8("Según manual"));
        // Choosing another protocol updates the box at once. This one sends its own decimal point,
        // so the operator has no decimals to set.
        ElegirProtocolo(f->cbProtocolo, static_cast<int>(TProtocoloBascula::pbPavone));
        QVERIFY(!f->spnDecimalesTrama->isEnabled());
        // A disabled box still accepts a value from code, and that value is still saved: the file
        // must hold 1 although the current protocol does not use it.
        f->spnDecimalesTrama->setValue(1);
        f->GuardarConfigDesdePantalla();
        const QByteArray ini = e.LeerIni();
        QCOMPARE(ValorIni(ini, "Protocolo"), QStringLiteral("20"));
        QCOMPARE(ValorIni(ini, "DecimalesTrama"), QStringLiteral("1"));
    }

    void guardarTextoNoNumerico() {
        TEntorno e;
        auto f = e.Crear();
        // An emptied selector has no current text, so the port is stored as an empty string.
        f->cbPuertos->clear();
        // The whole text has to be a number. The leading 12 is not picked out of 12ms; the default
        // 300 is stored instead.
        f->edtPollingInterval->setText(QStringLiteral("12ms"));
        f->edtPollingCmd->setText(QStringLiteral("W"));
        f->chkPolling->setChecked(true);
        f->GuardarConfigDesdePantalla();
        const QByteArray ini = e.LeerIni();
        QCOMPARE(ValorIni(ini, "Port"), QString());
        QCOMPARE(ValorIni(ini, "PollingIntervalMs"), QStringLiteral("300"));
        QCOMPARE(ValorIni(ini, "PollingCommand"), QStringLiteral("W"));
        QCOMPARE(ValorIni(ini, "PollingEnabled"), QStringLiteral("1"));
        // Settings without a control keep what was loaded.
        QCOMPARE(ValorIni(ini, "Unidad"), QStringLiteral("kg"));
        QCOMPARE(ValorIni(ini, "Decimales"), QStringLiteral("3"));
        QCOMPARE(ValorIni(ini, "BluetoothDeviceName"), QStringLiteral("DSD TECH SH-B35"));
    }

    void autoConectarAntesDeMostrarse() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        e.EscribirIni("[Comunicacion]\r\nPort=" + pty.SlavePath().toLatin1() +
                      "\r\nAutoConnect=1\r\nBaudRate=19200\r\n");
        // Taken after the settings file is written and before the window exists, so a later time
        // can only come from a save made during start-up.
        const QDateTime antes = QFileInfo(e.Ini()).lastModified();
        // Without this pause the save could fall on the same file time stamp, and the strict
        // comparison below would fail.
        QTest::qWait(20);
        auto f = e.Crear();
        // Nobody has called show yet, so the connection checked next was made entirely inside
        // Crear.
        QVERIFY(!f->isVisible());
        QVERIFY(f->FSerial->Connected());
        QCOMPARE(f->lblEstadoConexion->text(),
                 QStringLiteral("CONECTADO (") + pty.SlavePath() + u')');
        QVERIFY(e.Dialogos->Cajas.empty());
        // The connect path saved the settings during start-up.
        QVERIFY(QFileInfo(e.Ini()).lastModified() > antes);
        QCOMPARE(ValorIni(e.LeerIni(), "BaudRate"), QStringLiteral("19200"));
        const QStringList l = Lineas(f->memTerminal);
        // The order matters as well as the count: the start-up line comes first and the connection
        // line second, with the baud rate taken from the file.
        QCOMPARE(l.size(), 2);
        QVERIFY(l[0].endsWith(kInicio));
        QVERIFY(l[1].endsWith(QStringLiteral("] Conectado a ") + pty.SlavePath() +
                              QStringLiteral(" a 19200 baudios.")));
    }

    void autoConectarPuertoQueNoAbre() {
        TEntorno e;
        // The port that cannot be opened is both listed and saved, so the window does try it. A
        // saved port missing from the list takes another path and is not tried at all.
        e.Puertos = {PuertoInexistente().toStdU16String()};
        e.EscribirIni("[Comunicacion]\r\nPort=" + PuertoInexistente().toLatin1() +
                      "\r\nAutoConnect=1\r\n");
        auto f = e.Crear();
        QVERIFY(!f->FSerial->Connected());
        QCOMPARE(e.Dialogos->Textos("Mensaje").size(), 1);
        QCOMPARE(f->btnConectar->text(), QStringLiteral("CONECTAR"));
        const QStringList l = Lineas(f->memTerminal);
        QCOMPARE(l.size(), 2);
        // The operator gets the same sentence twice, in the message box and in the terminal, where
        // it carries the [ERROR] prefix.
        QCOMPARE(l[1], QStringLiteral("[ERROR] ") + e.Dialogos->Textos("Mensaje")[0]);
        // Start-up goes on: the window can be shown and used.
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
    }

    // The saved port is gone: another port in the list may be another device, so
    // nothing is opened, the terminal says why, and the setting stays as saved until
    // the operator picks a port.
    void autoConectarPuertoGuardadoAusente() {
        // The only port listed is one that would open. If the window fell back to the first entry
        // and connected, Connected would be true and the test would fail.
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        e.EscribirIni("[Comunicacion]\r\nPort=COM9\r\nAutoConnect=1\r\nBaudRate=19200\r\n");
        auto f = e.Crear();
        QVERIFY(!f->FSerial->Connected());
        QVERIFY(e.Dialogos->Cajas.empty());
        QCOMPARE(Lineas(f->memTerminal).last(),
                 QString::fromUtf8("[INFO] No se conectó al iniciar: el puerto guardado COM9 no "
                                   "está presente."));
        // Closing saves the settings while the selector shows the other port. The file must still
        // say COM9, since the operator never chose the one on screen.
        QVERIFY(f->close());
        QCOMPARE(ValorIni(e.LeerIni(), "Port"), QStringLiteral("COM9"));
        QCOMPARE(ValorIni(e.LeerIni(), "AutoConnect"), QStringLiteral("1"));

        // Next start, the operator connects to the port shown: that is the port now.
        auto g = e.Crear();
        QVERIFY(!g->FSerial->Connected());
        // The selector already shows the available port because COM9 matches nothing. Pressing
        // connect counts as choosing it, and from then on it replaces COM9 in the file.
        g->btnConectarClick();
        QVERIFY(g->FSerial->Connected());
        QCOMPARE(ValorIni(e.LeerIni(), "Port"), pty.SlavePath());
    }

    void autoConectarSinPuerto() {
        TEntorno e;
        e.Puertos.clear();
        e.EscribirIni("[Comunicacion]\r\nAutoConnect=1\r\n");
        // Read before the window is created, so that the comparison at the end shows the failed
        // attempt wrote nothing, not even default values.
        const QByteArray antes = e.LeerIni();
        auto f = e.Crear();
        QCOMPARE(e.Dialogos->Textos("Mensaje"),
                 QStringList{QString::fromUtf8("Por favor selecciona un puerto COM válido.")});
        QCOMPARE(e.LeerIni(), antes);
    }

    void teclasFuncionConSelectorEnfocado_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        QTest::newRow("F4") << int(Qt::Key_F4) << int(Qt::NoModifier);
        // The modifier rows repeat F4 only, to show that the window takes the key and clears the
        // tare whichever of these modifiers is held.
        QTest::newRow("F4 with Shift") << int(Qt::Key_F4) << int(Qt::ShiftModifier);
        QTest::newRow("F4 with Ctrl") << int(Qt::Key_F4) << int(Qt::ControlModifier);
        QTest::newRow("F4 with Alt") << int(Qt::Key_F4) << int(Qt::AltModifier);
        QTest::newRow("F2") << int(Qt::Key_F2) << int(Qt::NoModifier);
        QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier);
        QTest::newRow("F5") << int(Qt::Key_F5) << int(Qt::NoModifier);
    }
    void teclasFuncionConSelectorEnfocado() {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        f->cbBaudRate->setFocus();
        QTRY_VERIFY(f->cbBaudRate->hasFocus());
        // Gives F4 something to clear. With the tare left at 0 the later check for 0.0 would pass
        // even if the key never arrived.
        f->FParser->SetTaraManual(3.0);
        // The selector would open its list on F4; the window takes the key first.
        QTest::keyClick(f->cbBaudRate, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        // Gives a list that was wrongly opened time to appear before its visibility is checked.
        QTest::qWait(20);
        QVERIFY(!f->cbBaudRate->view()->isVisible());
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("9600"));
        // The key reached its action.
        if (tecla == Qt::Key_F4)
            QCOMPARE(f->FParser->TaraManual(), 0.0);
        else if (tecla == Qt::Key_F5)
            QCOMPARE(f->lvHistorial->rowCount(), 1);
        else
            QCOMPARE(f->lvHistorial->rowCount(), 0);
        int k = tecla;
        // The handler receives the key by reference and sets it to 0 once it has taken it. This
        // direct call runs the action a second time, so it has to come after the checks on tare
        // and history rows.
        f->FormKeyDown(k, Qt::KeyboardModifiers(modificadores));
        QCOMPARE(k, 0);
    }

    // With a selector's list open the keys go to the list's own popup window;
    // they still act, as with the list closed.
    void teclasFuncionConListaAbierta_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<double>("bruto");
        QTest::addColumn<double>("tara");
        QTest::addColumn<int>("capturas");
        // Every row starts from a gross weight of 5.0 and a tare of 1.0. F2 sets both to 0, F3
        // copies the gross weight into the tare, F4 clears only the tare, and F5 changes neither
        // but adds one history row.
        QTest::newRow("F2 zeroes") << int(Qt::Key_F2) << 0.0 << 0.0 << 0;
        QTest::newRow("F3 tares") << int(Qt::Key_F3) << 5.0 << 5.0 << 0;
        QTest::newRow("F4 clears the tare") << int(Qt::Key_F4) << 5.0 << 0.0 << 0;
        QTest::newRow("F5 captures") << int(Qt::Key_F5) << 5.0 << 1.0 << 1;
    }
    void teclasFuncionConListaAbierta() {
        QFETCH(int, tecla);
        QFETCH(double, bruto);
        QFETCH(double, tara);
        QFETCH(int, capturas);
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        // A tare of 1.0 differs from both results the keys can produce, 0.0 and 5.0, so a key that
        // did nothing cannot pass for one that worked.
        f->FParser->SetTaraManual(1.0);
        f->FParser->FeedData(u"ST,GS,+   5.000kg\r\n");
        QCOMPARE(f->FParser->UltimoPesoBruto(), 5.0);
        f->cbBaudRate->showPopup();
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QWidget* lista = QApplication::activePopupWidget();
        // Makes sure the active popup is the window holding this selector's list and not some
        // other popup, so the key sent to the view really goes through it.
        QVERIFY(lista->isAncestorOf(f->cbBaudRate->view()));
        QTest::keyClick(f->cbBaudRate->view(), Qt::Key(tecla));
        QCOMPARE(f->FParser->UltimoPesoBruto(), bruto);
        QCOMPARE(f->FParser->TaraManual(), tara);
        QCOMPARE(f->lvHistorial->rowCount(), capturas);
        // The key must not have moved or accepted an entry in the open list either.
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("9600"));
        f->cbBaudRate->hidePopup();
    }

    void otrasTeclasSiguenSuCamino() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->activateWindow();
        f->cbBaudRate->setFocus();
        QTRY_VERIFY(f->cbBaudRate->hasFocus());
        QTest::keyClick(f->cbBaudRate, Qt::Key_Down);
        QCOMPARE(f->cbBaudRate->currentText(), QStringLiteral("19200"));
        // F6 has no action here, so the handler leaves the variable as it was. A key set to 0
        // would never reach the focused control.
        int k = Qt::Key_F6;
        f->FormKeyDown(k, Qt::NoModifier);
        QCOMPARE(k, int(Qt::Key_F6));
    }

    void cerrarConectadoGuardaYLuegoCierraElPuerto() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        // Changed after connecting, because connecting saves the settings too. The 2 found in the
        // file later can therefore only come from closing the window.
        ElegirProtocolo(f->cbProtocolo, 2);
        // At the moment the port reports its closing, the file already holds the new value.
        QString protocoloAlDesconectar;
        // The pointer is copied because the lambda also runs during f.reset(), when the smart
        // pointer is already null and reaching the terminal through f would fail.
        QPlainTextEdit* terminal = f->memTerminal;
        QObject::connect(terminal, &QPlainTextEdit::textChanged, f.get(), [&, terminal] {
            if (terminal->toPlainText().contains(QStringLiteral("Desconectado de ")))
                protocoloAlDesconectar = ValorIni(e.LeerIni(), "Protocolo");
        });
        QVERIFY(f->close());
        QVERIFY(f->FSerial->Connected()); // closing saves; destruction closes the port
        QCOMPARE(ValorIni(e.LeerIni(), "Protocolo"), QStringLiteral("2"));
        // Destroying the window closes the port and logs it, which triggers the lambda. If that
        // line were never logged, the captured value would stay empty and the last comparison
        // would fail.
        f.reset();
        QCOMPARE(protocoloAlDesconectar, QStringLiteral("2"));
    }

    void cerrarAunqueNoSePuedaGuardar() {
        TEntorno e;
        TfrmOpciones o = e.Opciones();
        // The directories in this path do not exist, so the settings file cannot be created there
        // and the save on closing has to fail.
        o.ConfigFile =
            (e.Dir.path() + QStringLiteral("/no/existe/bascula_config.ini")).toStdString();
        TfrmMainBascula f(o);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QVERIFY(f.close());
        QVERIFY(!f.isVisible());
        // The failed save is reported in exactly one box, and the window closes all the same.
        QCOMPARE(e.Dialogos->Textos("Error").size(), 1);
        QVERIFY(!e.Dialogos->Textos("Error")[0].isEmpty());
    }

    void destruccionLiberaEnOrden() {
        TEntorno e;
        auto f = e.Crear();
        // Started by hand with no port connected, so that the timer found stopped afterwards was
        // stopped by FormDestroy and was not idle from the start.
        f->tmrPolling->start();
        // Called directly while the window is still alive, so that its members can be examined.
        // The window is destroyed afterwards with these objects already released, so its
        // destruction has to cope with finding them empty.
        f->FormDestroy();
        QVERIFY(!f->tmrPolling->isActive());
        QVERIFY(!f->tmrMonitorModem->isActive());
        QVERIFY(!f->FSerial && !f->FParser && !f->FConfig);
    }
};

// Supplies the program's entry point for this class. The moc output follows because the Q_OBJECT
// class is defined in a source file and not in a header.
PESALINK_APP_TEST_MAIN(TstArranque)
#include "tst_arranque.moc"
