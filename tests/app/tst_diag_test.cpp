// The automatic communication test: its four stages, its verdicts and polling set up.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "Controles.h"
#include "DiagTest.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// The literals hold accents and are stored as UTF-8, so they are decoded explicitly before being
// compared with the text of the widgets.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

// These constants are compared whole with lines of the log: a changed accent, a leading space or a
// rule of 55 signs instead of 56 fails the tests that use them.
const QString kIgual = QString(56, u'=');
const QString kAbierto = T("[+] Puerto serie abierto correctamente.");
const QString kEtapa2 = T("[2/4] Verificando líneas de control de hardware...");
const QString kDtrRts = T("   -> Líneas DTR y RTS puestas en ALTO (alimentación / señal lista).");
const QString kEtapa3 =
    T("[3/4] Escuchando si la báscula emite en modo continuo (1.5 segundos)...");
const QString kNoContinuo = T("   [-] No se recibieron datos en modo continuo. La báscula puede "
                              "requerir comando o pulsación.");
const QString kEtapa4 = T("[4/4] Enviando comandos de petición de peso a la báscula...");
const QString kNoAbre = T("[-] ERROR: No se pudo abrir el puerto serie. Comprueba que el SH-B35 "
                          "esté emparejado.");

// The four lines that open a log. The third is a placeholder, so a list built from this has to go
// through CompararLog, which puts the same mark over the real date; a direct QCOMPARE would fail
// on that line.
QStringList Cabecera() {
    return {kIgual, T("TEST DE COMUNICACIÓN CON BÁSCULA - DSD TECH SH-B35"), QStringLiteral("*"),
            kIgual};
}

// Compares a log with the expected lines; "*" in the third stands for the date line.
void CompararLog(const QStringList& log, const QStringList& esperado) {
    // Works on a copy so that the date can be masked. The checks in this helper return from the
    // helper alone: a mismatch marks the test as failed, but the caller still runs its next line.
    QStringList l = log;
    // A log of one or two lines has no date line to index. It goes unmasked to the comparison,
    // which then reports what is missing.
    if (l.size() > 2) {
        static const QRegularExpression fecha(
            QStringLiteral("^Fecha y hora: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
        // The form of the date is checked before it is masked, as the placeholder would otherwise
        // accept whatever text stood in that line.
        QVERIFY2(fecha.match(l[2]).hasMatch(), qPrintable(l[2]));
        l[2] = QStringLiteral("*");
    }
    QCOMPARE(l, esperado);
}

// A window wired to a pseudo-terminal in place of a scale. The order of the members matters: F is
// declared last and so is destroyed first, while the serial spy, the environment and the pty that
// it uses still exist.
struct TBanco {
    TPty Pty;
    TEntorno E;
    std::shared_ptr<TOsEspia> Os = std::make_shared<TOsEspia>();
    std::unique_ptr<TfrmMainBascula> F;

    // ConfigFile: where the settings go, when not the test's own folder.
    explicit TBanco(const QString& ConfigFile = {}) {
        // The pty is the single port on offer, so the diagnostic has no other device to open.
        E.Puertos = {Pty.SlavePath().toStdU16String()};
        // The options are completed before the window is built, since the constructor receives
        // them; a change to this local afterwards would not be seen by the calls below.
        TfrmOpciones o = E.Opciones();
        if (!ConfigFile.isEmpty())
            o.ConfigFile = ConfigFile.toStdString();
        // The factory captures a copy of the shared pointer, not this. Each port it makes talks to
        // the same spy, so a later SetModem from a test reaches the port already open as well as
        // one opened after a reconnection.
        const auto os = Os;
        o.CrearPuerto = [os] { return std::make_unique<TSerialPort>(os); };
        F = std::make_unique<TfrmMainBascula>(o);
        F->show();
    }
};

} // namespace

class TstDiagTest : public QObject {
    Q_OBJECT

  private slots:
    // The longest path through the test: nothing is heard while listening, none of the six
    // requests is answered, and the closing advice is written. The log is compared from its first
    // line to its last.
    void sin_bascula_informe_final() {
        TBanco b;
        // The scale is given no condition for answering, so it just records what it receives.
        auto bascula = TBasculaPty::APeticion(b.Pty, {});
        // Text left by an earlier run. It must be gone afterwards, because the whole log is
        // compared and one extra line at the top would shift the rest.
        b.F->memDiagnostico->setPlainText(QStringLiteral("log anterior"));
        QTest::mouseClick(b.F->btnEjecutarDiagnostico, Qt::LeftButton);

        QStringList esperado = Cabecera();
        esperado << T("[1/4] Abriendo puerto serie ") + b.Pty.SlavePath() + T(" a 9600 baudios...")
                 << kAbierto << kEtapa2 << kDtrRts << kEtapa3 << kNoContinuo << kEtapa4;
        // In the order the requests are sent, which is also the order of the bytes checked further
        // down. Reordering them in the program means changing both places.
        for (const char* d :
             {"P + CRLF (Estándar Gram, Baxtran, Dibal)", "CR (Retorno de carro simple)",
              "W + CRLF (Weight Query)", "SI + CRLF (Mettler Toledo / Sartorius)",
              "Q + CRLF (Query)", "READ + CRLF"})
            esperado << T("   [-] Sin respuesta a: ") + T(d);
        esperado
            << kIgual << T("DIAGNÓSTICO FINAL: NO SE HAN RECIBIDO BYTES") << kIgual
            << T("Posibles causas y soluciones:") << T("1. TECLA PRINT:")
            << T("   Muchas básculas solo envían el peso cuando el operario pulsa la tecla "
                 "\"PRINT\", \"ENVIAR\" o \"ENTER\" en el visor.")
            << T("   -> Prueba a pulsar PRINT ahora mientras miras la pestaña Terminal.")
            << QString() << T("2. CRUCE DE PINES (CABLE NULL-MODEM vs DIRECTO):")
            << T("   El adaptador DSD TECH SH-B35 tiene conector DB9 con pines estándar (Pin 2=RX, "
                 "Pin 3=TX, Pin 5=GND).")
            << T("   Si el visor de la báscula también tiene el Pin 2 como RX y el Pin 3 como TX "
                 "(ambos son DTE), se necesita un")
            << T("   pequeño adaptador cruzado \"Null-Modem\" o cambiar el conector.") << QString()
            << T("3. VELOCIDAD Y PARIDAD DEL VISOR:")
            << T("   Pulsa el botón \"Escanear Velocidades (Auto-Baud)\" para probar a 4800, 2400, "
                 "19200 o paridad Par (7-E-1).");
        // Checked before the bytes, so that a wrong step is seen first as a readable line of the
        // log.
        CompararLog(Lineas(b.F->memDiagnostico), esperado);
        // The six requests joined without separators: 3 + 1 + 3 + 4 + 3 + 6 = 20 bytes. The lone
        // CR between the LF of P and the W is the second request, not a stray character.
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\n\rW\r\nSI\r\nQ\r\nREAD\r\n"));
        // The port stays open; polling is left as it was.
        QVERIFY(b.F->FSerial->Connected());
        // With no answer there is no command worth repeating, so neither the timer nor the box may
        // have been switched on.
        QVERIFY(!b.F->tmrPolling->isActive());
        QVERIFY(!b.F->chkPolling->isChecked());
        QVERIFY(b.E.Dialogos->Cajas.empty());
    }

    // Already connected: no opening line; a streaming scale ends the test at stage 3
    // without a byte being sent.
    void conectado_y_continua() {
        // Connects first and then calls the click handler directly. The log therefore goes from
        // the header straight to the line that says the port is open.
        TBanco b;
        auto bascula = TBasculaPty::Continua(b.Pty);
        Conectar(*b.F);
        b.F->btnEjecutarDiagnosticoClick();
        const QStringList l = Lineas(b.F->memDiagnostico);
        // Four header lines, four of the stages, two of the verdict and three about the format
        // make 13. The indexes below rest on this count.
        QCOMPARE(l.size(), 13); // then the format's lines
        CompararLog(l.mid(0, 4), Cabecera());
        QCOMPARE(l.mid(4, 4), (QStringList{kAbierto, kEtapa2, kDtrRts, kEtapa3}));
        const QRegularExpression exito(
            T("^   \\[\\+\\] ¡ÉXITO TOTAL! La báscula está transmitiendo "
              "en modo continuo \\((\\d+) bytes recibidos\\)\\.$"));
        // The number of bytes depends on how many frames arrive while listening, so the pattern
        // accepts any figure there and fixes the rest of the line.
        QVERIFY2(exito.match(l[8]).hasMatch(), qPrintable(l[8]));
        QCOMPARE(l[9], T("   -> Revisa el visor digital y la pestaña \"Terminal\" para ver las "
                         "tramas recibidas."));
        // An empty record proves that stage 4 did not run: a scale that already streams is not
        // sent requests.
        QCOMPARE(bascula->Recibido(), QByteArray());
        QVERIFY(!b.F->tmrPolling->isActive());
    }

    // Each row pairs a modem status with the lines it must add to the log between the DTR/RTS line
    // and stage 3. The notice depends on CTS and DSR alone: one of them on is enough for the
    // detected signal.
    void lineas_de_modem_data() {
        QTest::addColumn<int>("bits"); // -1: the status cannot be read
        QTest::addColumn<QStringList>("lineas");
        const QString inactivas = T("   [i] Nota: Las líneas CTS/DSR están inactivas (normal en "
                                    "cables de 3 hilos TX/RX/GND).");
        const QString senal = T("   [+] ¡Señal eléctrica detectada! La báscula tiene conexión "
                                "física con el adaptador.");
        const auto senales = [](const char* cts, const char* dsr) {
            return T("   -> Señales recibidas de la báscula: CTS=%1, DSR=%2").arg(T(cts), T(dsr));
        };
        QTest::newRow("unreadable: nothing said") << -1 << QStringList{};
        QTest::newRow("both off") << 0 << QStringList{senales("False", "False"), inactivas};
        QTest::newRow("CTS on") << int(kMsCtsOn) << QStringList{senales("True", "False"), senal};
        QTest::newRow("DSR on") << int(kMsDsrOn) << QStringList{senales("False", "True"), senal};
        QTest::newRow("ring and carrier do not count")
            << int(kMsRingOn | kMsRlsdOn) << QStringList{senales("False", "False"), inactivas};
    }
    void lineas_de_modem() {
        QFETCH(int, bits);
        QFETCH(QStringList, lineas);
        TBanco b;
        // For -1 the spy is left as it was built, which is the unreadable case; the cast to
        // unsigned is made just for real status bits.
        if (bits >= 0)
            b.Os->SetModem(static_cast<std::uint32_t>(bits));
        auto bascula = TBasculaPty::Continua(b.Pty);
        Conectar(*b.F);
        b.F->EjecutarTestComunicacion();
        const QStringList l = Lineas(b.F->memDiagnostico);
        // When already connected, indexes 0 to 6 hold the header, the open port, stage 2 and the
        // DTR/RTS line. Taking one line more than the row expects pins stage 3 right behind: with
        // no status lines, mid(7, 1) must be stage 3 itself, so an unexpected notice fails too.
        QCOMPARE(l.mid(7, lineas.size() + 1), lineas + QStringList{kEtapa3});
    }

    // The monitor's labels follow the lines tick by tick, through an unreadable spell
    // (colours kept) and a reconnection that finds the lines as they were.
    void monitor_de_lineas() {
        // Steps through a sequence in which each state depends on the one before, so the steps
        // cannot be reordered. The timer's handler is called directly, which makes each reading
        // happen at a known point instead of after a wait.
        TBanco b;
        TfrmMainBascula& f = *b.F;
        // Text and colour are joined in one string, so that a label whose text changes while its
        // colour stays behind is caught by the same comparison.
        const auto visto = [&f] {
            const auto una = [](const QLabel* l) {
                return l->text() + u' ' + l->palette().color(QPalette::WindowText).name();
            };
            return QStringList{una(f.lblStatusCTS), una(f.lblStatusDSR)};
        };
        const QString on = QStringLiteral("ACTIVO (ON) #008000");
        const QString off = QStringLiteral("INACTIVO (OFF) #800000");
        const auto lineas = [](const QString& cts, const QString& dsr) {
            return QStringList{QStringLiteral("CTS: ") + cts, QStringLiteral("DSR: ") + dsr};
        };
        b.Os->SetModem(kMsCtsOn);
        Conectar(f); // the first reading comes with the connection
        QCOMPARE(visto(), lineas(on, off));
        // CTS goes off and DSR comes on in one reading, with the ring bit added to show that it
        // does not disturb either label.
        b.Os->SetModem(kMsDsrOn | kMsRingOn);
        f.tmrMonitorModemTimer();
        QCOMPARE(visto(), lineas(off, on));
        b.Os->SetModem(std::nullopt); // a pty has no lines to read
        f.tmrMonitorModemTimer();
        // The text gives way to dashes, but CTS keeps the red and DSR the green of the previous
        // reading.
        QCOMPARE(visto(), lineas(QStringLiteral("-- #800000"), QStringLiteral("-- #008000")));
        b.Os->SetModem(kMsDsrOn);
        f.tmrMonitorModemTimer();
        QCOMPARE(visto(), lineas(off, on));
        // The same button disconnects when the port is open. Both texts must fall back to dashes
        // at once, without waiting for a tick.
        f.btnConectarClick();
        QVERIFY(!f.FSerial->Connected());
        QCOMPARE(f.lblStatusCTS->text(), QStringLiteral("CTS: --"));
        QCOMPARE(f.lblStatusDSR->text(), QStringLiteral("DSR: --"));
        // The spy still reports DSR on, exactly as before the disconnection. A monitor that redrew
        // on changes alone and kept its old state would leave the dashes in place here.
        Conectar(f);
        QCOMPARE(visto(), lineas(off, on));
    }

    // A scale that answers only "W\r\n": two misses, the hit, and polling with it.
    void solo_w_activa_el_sondeo_data() {
        QTest::addColumn<QString>("intervalo");
        QTest::addColumn<int>("periodo");
        QTest::newRow("the box's interval") << "250" << 250;
        QTest::newRow("not a number") << "abc" << 300;
        QTest::newRow("empty") << "" << 300;
    }
    void solo_w_activa_el_sondeo() {
        QFETCH(QString, intervalo);
        QFETCH(int, periodo);
        TBanco b;
        auto bascula = TBasculaPty::SoloW(b.Pty);
        // The interval is typed before the test starts, because the test itself starts polling
        // with it once it has an answer.
        b.F->edtPollingInterval->setText(intervalo);
        b.F->btnEjecutarDiagnosticoClick();

        const QStringList l = Lineas(b.F->memDiagnostico);
        // Ten lines run from the header to the end of listening, then come stage 4, two misses,
        // the hit, a rule with two lines, and three about the format: 10 + 1 + 2 + 1 + 3 + 3 = 20.
        // Unlike a test begun while connected, this log includes the opening line.
        QCOMPARE(l.size(), 20); // then the format's lines
        QCOMPARE(l.mid(10, 3),
                 (QStringList{kEtapa4,
                              T("   [-] Sin respuesta a: P + CRLF (Estándar Gram, Baxtran, Dibal)"),
                              T("   [-] Sin respuesta a: CR (Retorno de carro simple)")}));
        const QRegularExpression exito(
            T("^   \\[\\+\\] ¡RESPUESTA RECIBIDA con comando: W \\+ CRLF "
              "\\(Weight Query\\)! \\((\\d+) bytes\\)$"));
        QVERIFY2(exito.match(l[13]).hasMatch(), qPrintable(l[13]));
        QCOMPARE(l.mid(14, 3),
                 (QStringList{QString(56, u'-'), T("¡BÁSCULA DETECTADA EN MODO BAJO DEMANDA!"),
                              T("Se ha configurado automáticamente el comando de sondeo.")}));
        // The round of requests stops at the first good answer: SI, Q and READ are not sent. These
        // 7 bytes are what the check of the polling skips below.
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\n\rW\r\n"));
        QCOMPARE(b.F->TextoPollingCmd(), String(u"W\r\n"));
        QVERIFY(b.F->chkPolling->isChecked());
        QVERIFY(b.F->tmrPolling->isActive());
        QCOMPARE(b.F->tmrPolling->interval(), periodo);
        // Polling sends exactly the answered request from now on.
        QTest::qWait(1000);
        const QByteArray sondeo = bascula->Recibido().mid(7);
        // At least two requests of three bytes, and no part of one. Without the size check an
        // empty record would pass the next comparison, as nothing repeated zero times is also
        // empty.
        QVERIFY2(sondeo.size() >= 2 * 3 && sondeo.size() % 3 == 0, sondeo.constData());
        QCOMPARE(sondeo, QByteArray("W\r\n").repeated(sondeo.size() / 3));

        // Saves a picture of the window when the variable names a folder, and for one row alone so
        // that the other rows do not overwrite it. Without the variable the test behaves the same.
        if (qEnvironmentVariableIsSet("PESALINK_CAPTURAS") && intervalo == "250") {
            const QString dir = qEnvironmentVariable("PESALINK_CAPTURAS");
            QVERIFY(b.F->grab().save(QDir(dir).filePath(QStringLiteral("diagnostico_test.png"))));
        }
    }

    // A negative interval cannot be a period: the top-level handler shows the error,
    // polling does not start and the window is free for the next diagnostic.
    void intervalo_negativo() {
        // A negative number does parse, so it does not take the 300 ms fallback that letters do;
        // it fails when used as the period, after the scale has been detected.
        TBanco b;
        QStringList errores;
        // Replaces the application's handler to collect the error text instead of showing it.
        AplicacionDePrueba()->OnExcepcion = [&](const QString& t) { errores << t; };
        auto bascula = TBasculaPty::SoloW(b.Pty);
        b.F->edtPollingInterval->setText(QStringLiteral("-5"));
        const QList<bool> antes = EstadoBotones(*b.F);
        // A real click is used so that the error leaves through event delivery and reaches the
        // application's handler; a direct call to the slot would throw into this test.
        QTest::mouseClick(b.F->btnEjecutarDiagnostico, Qt::LeftButton);
        // Cleared before the checks, since a failing check returns at once and would leave the
        // handler holding a reference to a local list that is gone.
        AplicacionDePrueba()->OnExcepcion = nullptr;
        QCOMPARE(errores.size(), 1);
        QVERIFY(!b.F->tmrPolling->isActive());
        // The answered command had already been stored when the period was refused, so it stays
        // even though polling is off.
        QCOMPARE(b.F->TextoPollingCmd(), String(u"W\r\n"));
        QVERIFY(!b.F->OperacionEnCurso());
        // Connected now, so the Bluetooth button follows the connection.
        QList<bool> despues = antes;
        // The states of the other buttons must be exactly those from before the click; a button
        // left disabled by the interrupted test would show here.
        despues[7] = false;
        QCOMPARE(EstadoBotones(*b.F), despues);
    }

    // The two ways of failing to open differ in the log: a missing device adds an error line with
    // the notice, while an empty selector gives the notice in the dialog alone.
    void puerto_que_no_abre_data() {
        QTest::addColumn<QString>("puerto");
        QTest::addColumn<QString>("aviso");
        QTest::newRow("missing device") << PuertoInexistente() << AvisoNoAbre(PuertoInexistente());
        QTest::newRow("empty selector") << "" << T("Por favor selecciona un puerto COM válido.");
    }
    void puerto_que_no_abre() {
        QFETCH(QString, puerto);
        QFETCH(QString, aviso);
        TEntorno E;
        // Starts from an empty list so that the second row really has nothing selected.
        E.Puertos.clear();
        if (!puerto.isEmpty())
            E.Puertos = {puerto.toStdU16String()};
        auto f = E.Crear();
        f->btnEjecutarDiagnosticoClick();
        QStringList esperado = Cabecera();
        // With an empty selector the name is empty, and two spaces remain between the words of
        // this line.
        esperado << T("[1/4] Abriendo puerto serie ") + puerto + T(" a 9600 baudios...");
        if (!puerto.isEmpty())
            esperado << T("[ERROR] ") + aviso;
        esperado << kNoAbre;
        // The log must end with the failure to open, so this also proves that stages 2 to 4 did
        // not run.
        CompararLog(Lineas(f->memDiagnostico), esperado);
        QCOMPARE(E.Dialogos->Textos("Mensaje"), QStringList{aviso});
    }

    // A folder that cannot be written stops no test: the save error is shown once,
    // the port opens and the stages run to their verdict.
    void carpeta_sin_escritura() {
        QTemporaryDir dir;
        // The folder "falta" is not created inside the temporary one, so the settings file cannot
        // be written there. dir is declared before the window and so outlives it.
        TBanco b(dir.filePath(QStringLiteral("falta/bascula_config.ini")));
        auto bascula = TBasculaPty::Continua(b.Pty);
        b.F->btnEjecutarDiagnosticoClick();
        QCOMPARE(b.E.Dialogos->Textos("Error").size(), 1);
        QVERIFY(b.E.Dialogos->Textos("Error")[0].contains(QStringLiteral("bascula_config.ini")));
        const QStringList l = Lineas(b.F->memDiagnostico);
        QVERIFY2(l.contains(kAbierto), qPrintable(l.join(u'\n')));
        QVERIFY2(l.filter(T("¡ÉXITO TOTAL!")).size() == 1, qPrintable(l.join(u'\n')));
        QVERIFY(!l.contains(kNoAbre));
    }

    // After its verdict the test names the family the frames match, with how many of
    // how many, and asks before selecting it. On demand it judges the answer to the
    // request that got one; the family's own request then replaces it for polling.
    void nombra_el_formato_data() {
        // Each row holds a frame, how it is provoked, the protocol chosen beforehand and the
        // operator's answer, followed by the expected end of the log, protocol and polling
        // command. The numbers in antes and despues are positions in the protocol box: 0
        // automatic, 7 Toledo, 9 SICS, 11 NCI.
        QTest::addColumn<QByteArray>("trama");
        QTest::addColumn<QByteArray>("peticion"); // empty: the scale streams
        QTest::addColumn<int>("antes");           // protocol selected before the test
        QTest::addColumn<bool>("si");
        QTest::addColumn<QStringList>("lineas"); // the last ones; "n de n": as many as came
        QTest::addColumn<int>("despues");
        QTest::addColumn<QString>("sondeo"); // the polling command afterwards
        const QString auto_ = T("\"Auto-detectar (Generico con estabilidad)\"");
        const QString toledo = T("\"Toledo continuo (STX)\"");
        const QString sics = T("\"MT-SICS (Mettler Toledo, Ohaus)\"");
        const QString nci = T("\"NCI (respuestas a W, S y Z)\"");
        const QString cabecera = T("[i] Formato de las tramas recibidas:");
        // The number of frames read varies from run to run, so the expected line carries the
        // letter n; the test rewrites the real figures to the same form before comparing.
        const auto coinciden = [](const QString& n) {
            return T("   [+] Coinciden con %1: n de n tramas.").arg(n);
        };
        QTest::newRow("Toledo, yes")
            << QByteArray("\x02,0 001234000000\r+") << QByteArray() << 0 << true
            << QStringList{cabecera, coinciden(toledo),
                           T("   -> Protocolo seleccionado: %1.").arg(toledo)}
            << 7 << T("P\r\n");
        QTest::newRow("SICS, no") << QByteArray("S S      1.234 kg\r\n") << QByteArray() << 0
                                  << false
                                  << QStringList{cabecera, coinciden(sics),
                                                 T("   -> Se mantiene el protocolo %1.").arg(auto_)}
                                  << 0 << T("P\r\n");
        QTest::newRow("SICS already selected")
            << QByteArray("S S      1.234 kg\r\n") << QByteArray() << 9 << true
            << QStringList{cabecera, coinciden(sics), T("   -> Es el protocolo seleccionado.")} << 9
            << T("P\r\n");
        QTest::newRow("no family")
            << QByteArray("   1.234 kg\r\n") << QByteArray() << 0 << true
            << QStringList{cabecera, T("   [-] Ninguna familia conocida: 0 de n "
                                       "tramas. Se leen con %1.")
                                         .arg(auto_)}
            << 0 << T("P\r\n");
        // Nor does the automatic reading read them: the operator must choose.
        QTest::newRow("no family, unreadable")
            << QByteArray("12.50 kg 3\r\n") << QByteArray() << 0 << true
            << QStringList{cabecera, T("   [-] Ninguna familia conocida: 0 de n tramas, y no se "
                                       "pueden leer con seguridad. Elija el protocolo de su "
                                       "indicador.")}
            << 0 << T("P\r\n");
        // The request that got the answer ends in CR LF, but the polling command left behind ends
        // in CR alone. The doubled backslash is what the log shows: the control character written
        // out as text.
        QTest::newRow("NCI answers W")
            << QByteArray("\n  1.234kg\r\n00\r\x03") << QByteArray("W\r\n") << 0 << true
            << QStringList{cabecera, coinciden(nci),
                           T("   -> Protocolo seleccionado: %1.").arg(nci),
                           T("   -> Comando de sondeo: W\\r")}
            << 11 << T("W\r");
        // A selected family's protocol, polling turned on by the test: the family's own
        // request replaces the one answered, and the log says so.
        QTest::newRow("SICS selected, answers P")
            << QByteArray("S S      1.234 kg\r\n") << QByteArray("P\r\n") << 9 << true
            << QStringList{cabecera, coinciden(sics), T("   -> Es el protocolo seleccionado."),
                           T("   -> Comando de sondeo: SI\\r\\n")}
            << 9 << T("SI\r\n");
    }
    void nombra_el_formato() {
        QFETCH(QByteArray, trama);
        QFETCH(QByteArray, peticion);
        QFETCH(int, antes);
        QFETCH(bool, si);
        QFETCH(QStringList, lineas);
        QFETCH(int, despues);
        QFETCH(QString, sondeo);
        TBanco b;
        // An empty request means a streaming scale. Otherwise the condition looks at how the
        // received bytes end, so requests tried earlier do not spoil the match.
        auto bascula =
            peticion.isEmpty()
                ? TBasculaPty::Continua(b.Pty, trama)
                : TBasculaPty::APeticion(
                      b.Pty, [peticion](const QByteArray& p) { return p.endsWith(peticion); },
                      trama);
        b.F->cbProtocolo->setCurrentIndex(antes);
        // The answer is set in every row, including those where no question may appear; the count
        // of questions is checked apart.
        b.E.Dialogos->RespuestaPregunta = si;
        b.F->btnEjecutarDiagnosticoClick();

        QStringList l = Lineas(b.F->memDiagnostico);
        // "x de y tramas": every frame that came matched (n de n), or none did (0 de n).
        static const QRegularExpression cuenta(QStringLiteral("(\\d+) de (\\d+) tramas"));
        // Puts the counts in a fixed form: "5 de 5 tramas" becomes "n de n tramas" and "0 de 5
        // tramas" becomes "0 de n tramas". A partial match such as "3 de 5" turns into "3 de n",
        // which no row expects, and so fails.
        for (QString& linea : l) {
            const QRegularExpressionMatch m = cuenta.match(linea);
            if (!m.hasMatch())
                continue;
            // Without this, "0 de 0" would have two equal figures, become "n de n" and pass for a
            // full match.
            QVERIFY2(m.captured(2).toInt() >= 1, qPrintable(linea));
            const QString x = m.captured(1) == m.captured(2) ? QStringLiteral("n") : m.captured(1);
            linea.replace(m.capturedStart(), m.capturedLength(), x + T(" de n tramas"));
        }
        QCOMPARE(l.mid(l.size() - lineas.size()), lineas);
        // A question only when a family other than the selected protocol matched.
        const QStringList preguntas = b.E.Dialogos->Textos(QStringLiteral("Pregunta"));
        // Whether a question is due is read from the expected lines. The filter respects case and
        // the colon, so "Es el protocolo seleccionado." does not count as a change of protocol.
        const bool pregunta = !lineas.filter(T("Protocolo seleccionado:")).isEmpty() ||
                              !lineas.filter(T("Se mantiene")).isEmpty();
        if (pregunta)
            QVERIFY2(preguntas.size() == 1 &&
                         preguntas[0].endsWith(T("¿Quieres seleccionar ese protocolo?")),
                     qPrintable(preguntas.join('\n')));
        else
            QVERIFY2(preguntas.isEmpty(), qPrintable(preguntas.join('\n')));
        QCOMPARE(b.F->cbProtocolo->currentIndex(), despues);
        // The parser is checked as well as the box, because the box could show a protocol that the
        // parser had not been given.
        QCOMPARE(static_cast<int>(b.F->FParser->Protocolo()), despues);
        QCOMPARE(QString::fromStdU16String(b.F->TextoPollingCmd()), sondeo);
    }

    // NCI answers "?" to a request it does not know: no weight, so the test goes on to
    // the next request, names the family from the answer that carries one, and polls
    // with that request. With nothing but "?" to every request, it says the scale
    // answers without a weight rather than that nothing came.
    void nci_y_su_interrogacion_data() {
        QTest::addColumn<int>("protocolo");
        QTest::addColumn<QStringList>("formato");
        const QString nci = T("\"NCI (respuestas a W, S y Z)\"");
        // With NCI already selected there is no change to report and the answered command stays.
        // From automatic, accepting the proposal adds the line with the new command.
        QTest::newRow("NCI selected")
            << 11
            << QStringList{T("   [+] Coinciden con %1: 1 de 1 tramas.").arg(nci),
                           T("   -> Es el protocolo seleccionado.")};
        QTest::newRow("automatic, NCI chosen")
            << 0
            << QStringList{T("   [+] Coinciden con %1: 1 de 1 tramas.").arg(nci),
                           T("   -> Protocolo seleccionado: %1.").arg(nci),
                           T("   -> Comando de sondeo: W\\r")};
    }
    void nci_y_su_interrogacion() {
        QFETCH(int, protocolo);
        QFETCH(QStringList, formato);
        TBanco b;
        auto bascula = TBasculaPty::Nci(b.Pty);
        b.F->cbProtocolo->setCurrentIndex(protocolo);
        b.E.Dialogos->RespuestaPregunta = true;
        b.F->btnEjecutarDiagnosticoClick();
        const QStringList l = Lineas(b.F->memDiagnostico);
        const int i = l.indexOf(kEtapa4);
        QVERIFY2(i > 0, qPrintable(l.join(u'\n')));
        // The four bytes are LF, the question mark, CR and ETX. They came, so the line reports an
        // answer without weight and not silence; the lone CR gets nothing.
        QCOMPARE(l.mid(i + 1, 2),
                 (QStringList{T("   [-] Respuesta sin peso a: P + CRLF (Estándar Gram, Baxtran, "
                                "Dibal) (4 bytes)"),
                              T("   [-] Sin respuesta a: CR (Retorno de carro simple)")}));
        QVERIFY2(l.value(i + 3).startsWith(
                     T("   [+] ¡RESPUESTA RECIBIDA con comando: W + CRLF (Weight Query)! (")),
                 qPrintable(l.value(i + 3)));
        // Three lines sit between the hit at i + 3 and this one: the rule and the two that
        // announce the detection. The "1 de 1" that follows shows that the earlier question mark
        // is not counted as a frame.
        QCOMPARE(l.mid(i + 7, 1), QStringList{T("[i] Formato de las tramas recibidas:")});
        QCOMPARE(l.mid(i + 8), formato);
        const String sondeo = protocolo == 11 ? u"W\r\n" : u"W\r";
        QCOMPARE(b.F->TextoPollingCmd(), sondeo);
        QVERIFY(b.F->tmrPolling->isActive());
    }
    void solo_interrogaciones() {
        TBanco b;
        // A request split in transit gets a single answer: "P\r" matches neither condition, and
        // the reply goes out once the LF completes it.
        auto bascula = TBasculaPty::Responde(b.Pty, [](const QByteArray& p) {
            // One "?" a request: a lone CR is one, any other ends with its LF.
            return p.endsWith('\n') || p == "\r" ? std::optional(QByteArray("\n?\r\x03"))
                                                 : std::nullopt;
        });
        b.F->btnEjecutarDiagnosticoClick();
        const QStringList l = Lineas(b.F->memDiagnostico);
        const int i = l.indexOf(kEtapa4);
        QVERIFY2(i > 0, qPrintable(l.join(u'\n')));
        QCOMPARE(l.value(i + 1), T("   [-] Respuesta sin peso a: P + CRLF (Estándar Gram, "
                                   "Baxtran, Dibal) (4 bytes)"));
        // The sixth and last request. Replies without weight do not end the round, so it must run
        // from P to READ before the verdict.
        QCOMPARE(l.value(i + 6), T("   [-] Respuesta sin peso a: READ + CRLF (4 bytes)"));
        QCOMPARE(l.mid(i + 7, 3),
                 (QStringList{kIgual, T("DIAGNÓSTICO FINAL: LA BÁSCULA RESPONDE, PERO SIN PESO"),
                              kIgual}));
        // The two final verdicts exclude each other: bytes did arrive, so the advice about missing
        // bytes must not appear.
        QVERIFY(!l.contains(T("DIAGNÓSTICO FINAL: NO SE HAN RECIBIDO BYTES")));
        QVERIFY(!b.F->chkPolling->isChecked());
        QVERIFY(!b.F->tmrPolling->isActive());
    }

    // From the connection bar the diagnostics page comes to the front first.
    void desde_la_barra_de_conexion() {
        TBanco b;
        auto bascula = TBasculaPty::Continua(b.Pty);
        // Starts from another page, as otherwise the diagnostics page might already be in front
        // and the check would prove nothing.
        b.F->pgcDiagnostico->SetActivePageIndex(2);
        QWidget* durante = nullptr;
        // The click does not return until the test has finished. The zero timer fires when events
        // are first processed inside it, so it records the page seen while the test runs; if none
        // were processed, durante would stay null and fail.
        QTimer::singleShot(0, b.F.get(), [&] { durante = b.F->pgcDiagnostico->ActivePage(); });
        QTest::mouseClick(b.F->btnTestDiagnostico, Qt::LeftButton);
        QCOMPARE(durante, b.F->tsDiagnostico);
        QCOMPARE(b.F->pgcDiagnostico->ActivePage(), b.F->tsDiagnostico);
        QCOMPARE(Lineas(b.F->memDiagnostico).value(1),
                 T("TEST DE COMUNICACIÓN CON BÁSCULA - DSD TECH SH-B35"));
    }
};

// The class with Q_OBJECT lives in this .cpp, so the generated moc code has to be included here,
// after the class is complete.
PESALINK_APP_TEST_MAIN(TstDiagTest)
#include "tst_diag_test.moc"
