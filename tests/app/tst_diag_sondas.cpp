// The answer wait, the four request probes and one diagnostic at a time.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "Controles.h"
#include "DiagTest.h"
#include "EsperaRespuesta.h"
#include "uSerialComm.h"

namespace {

// The source literals are UTF-8, so accented text such as "Común" must be decoded as UTF-8 or the
// comparisons with the log would fail.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

// Built during static initialisation, so T has to be defined above it.
const QString kSinRespuesta = T("   [-] Sin respuesta a este comando.");

} // namespace

// One test drives EsperarRespuesta alone on a fake clock; the others drive the real form, most of
// them connected to a simulated scale on a pty. A probe's handler returns only after its answer or
// its limit, which is why the tests can check the log and the sent bytes on the next line.
// Whatever must happen during a wait is queued beforehand with a single-shot timer. Each test
// builds its own pty, environment and form, with the pty declared first so that it is destroyed
// last.
class TstDiagSondas : public QObject {
    Q_OBJECT

  private slots:
    // The loop on a fake clock: each pause advances it 20 ms.
    void espera_data() {
        // The expected passes are the limit divided by the 20 ms step, rounded up, unless an
        // answer comes first: 500 / 20 gives 25.
        QTest::addColumn<quint32>("inicio");
        QTest::addColumn<quint32>("limite");
        QTest::addColumn<int>("respuestaEnPasada"); // 0: never
        QTest::addColumn<int>("pasadas");
        QTest::newRow("no answer runs to the limit") << 1000u << 500u << 0 << 25;
        // The start is 256 ms below the 32-bit wrap, so after 13 pauses the clock reads 4.
        // Unsigned subtraction still gives 260 ms elapsed, whereas comparing with a precomputed
        // end (244 after wrapping) would stop the wait at once.
        QTest::newRow("the clock wraps during the wait") << 0xFFFFFF00u << 500u << 0 << 25;
        QTest::newRow("the first counted byte ends it") << 0u << 500u << 3 << 3;
        // With 1 the condition turns true as soon as one pause has been counted, so one round of
        // events and pause is expected.
        QTest::newRow("an answer already there still runs events once") << 0u << 500u << 1 << 1;
        QTest::newRow("a zero limit runs nothing") << 5u << 0u << 1 << 0;
        // After one pass 20 ms have gone, still under 30, so a second pass runs and the wait ends
        // at 40 ms: the limit can be overshot by less than one step.
        QTest::newRow("a limit that is not a multiple of the step") << 0u << 30u << 0 << 2;
    }
    void espera() {
        QFETCH(quint32, inicio);
        QFETCH(quint32, limite);
        QFETCH(int, respuestaEnPasada);
        QFETCH(int, pasadas);
        std::uint32_t reloj = inicio;
        int eventos = 0, pausas = 0;
        // The members are given by position: clock, events, pause. Time moves only in the pause,
        // so the elapsed time is 20 times pausas, and the lambdas refer to locals that must
        // outlive the call.
        const TPasosEspera pasos{[&] { return reloj; }, [&] { ++eventos; },
                                 [&] {
                                     ++pausas;
                                     reloj += 20;
                                 }};
        EsperarRespuesta(pasos, limite, [&] {
            // The bound stops a wrong clock rule from waiting for ever.
            return (respuestaEnPasada > 0 && pausas >= respuestaEnPasada) || pausas > 1000;
        });
        // Equal counters show that each pass both runs the events and pauses; a loop that skipped
        // either would break one of the two checks.
        QCOMPARE(eventos, pasadas);
        QCOMPARE(pausas, pasadas);
    }

    void sin_conexion_pide_conectar() {
        TEntorno E;
        auto f = E.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QTest::mouseClick(f->btnProbarP, Qt::LeftButton);
        QCOMPARE(E.Dialogos->Textos("Mensaje"), QStringList{T("Conecta primero el puerto COM.")});
        // The refusal goes to a dialog alone: no header line is logged for a command that was
        // never sent, and polling stays unticked.
        QVERIFY(Lineas(f->memDiagnostico).isEmpty());
        QVERIFY(!f->chkPolling->isChecked());
    }

    // Each probe sends its command and names it; a scale that answers only W
    // shows the difference between an answer and none.
    void sondas_data() {
        QTest::addColumn<QString>("boton");
        QTest::addColumn<QByteArray>("enviado");
        QTest::addColumn<QString>("cabecera");
        QTest::addColumn<bool>("responde");
        // The last parentheses of the header hold the command without its line ending, so "P\r\n"
        // appears as (P).
        QTest::newRow("P") << "btnProbarP" << QByteArray("P\r\n")
                           << T(">> Probando comando P + CRLF (Común Gram/Baxtran) (P)...")
                           << false;
        // This command is nothing but a carriage return, so nothing is left to show between the
        // parentheses.
        QTest::newRow("CR: empty parentheses")
            << "btnProbarCR" << QByteArray("\r")
            << T(">> Probando comando CR (Retorno de carro simple) ()...") << false;
        QTest::newRow("W") << "btnProbarW" << QByteArray("W\r\n")
                           << T(">> Probando comando W + CRLF (Weight Query) (W)...") << true;
        QTest::newRow("SI")
            << "btnProbarSI" << QByteArray("SI\r\n")
            << T(">> Probando comando SI + CRLF (Mettler Toledo / Sartorius) (SI)...") << false;
    }
    void sondas() {
        QFETCH(QString, boton);
        QFETCH(QByteArray, enviado);
        QFETCH(QString, cabecera);
        QFETCH(bool, responde);
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto bascula = TBasculaPty::SoloW(pty);
        Conectar(*f);
        // A marker that matches no probe's command: a miss must leave it in place, and a hit must
        // overwrite it.
        f->SetTextoPollingCmd(u"X");

        QTest::mouseClick(f->findChild<QPushButton*>(boton), Qt::LeftButton);

        // Comparing everything the scale received shows that the command went out once, with its
        // exact line ending and nothing else.
        QCOMPARE(bascula->Recibido(), enviado);
        const QStringList l = Lineas(f->memDiagnostico);
        if (!responde) {
            QCOMPARE(l, (QStringList{cabecera, kSinRespuesta}));
            QCOMPARE(f->TextoPollingCmd(), String(u"X"));
            QVERIFY(!f->chkPolling->isChecked());
            return;
        }
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[0], cabecera);
        // The wait ends at the first counted batch: part or all of the frame.
        const QRegularExpression bytes(
            T("^   \\[\\+\\] ¡RESPUESTA DETECTADA! Se recibieron (\\d+) bytes\\.$"));
        const auto m = bytes.match(l[1]);
        QVERIFY2(m.hasMatch(), qPrintable(l[1]));
        // How many bytes have arrived when the wait ends depends on timing, so a range is checked:
        // at least the one that ended it, at most a whole frame.
        QVERIFY(m.captured(1).toInt() >= 1 && m.captured(1).toInt() <= kTramaBascula.size());
        QCOMPARE(l[2], T("   [+] Si deseas lecturas periódicas, usa este comando (W + CRLF (Weight "
                         "Query)) con Sondeo (Polling) activo."));
        QCOMPARE(f->TextoPollingCmd(), String(u"W\r\n"));
        QVERIFY(f->chkPolling->isChecked());
        // Ticking the box does not start polling; the next connection does.
        QVERIFY(!f->tmrPolling->isActive());
    }

    void sin_bascula_espera_medio_segundo() {
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        // With an empty rule the scale never answers, so the wait has to run to its limit.
        auto bascula = TBasculaPty::APeticion(pty, {});
        Conectar(*f);
        QElapsedTimer t;
        t.start();
        f->btnProbarWClick();
        const qint64 ms = t.elapsed();
        // The lower bound leaves 10 ms of slack under the half second; the upper one is wide so
        // that a busy machine does not fail the test.
        QVERIFY2(ms >= 490 && ms < 3000, qPrintable(QString::number(ms)));
        QCOMPARE(Lineas(f->memDiagnostico).last(), kSinRespuesta);
    }

    // A scale that streams answers every probe; a second success replaces the command.
    void bascula_continua_responde_a_todo() {
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        auto bascula = TBasculaPty::Continua(pty);
        Conectar(*f);
        f->btnProbarWClick();
        QCOMPARE(f->TextoPollingCmd(), String(u"W\r\n"));
        f->btnProbarSIClick();
        QCOMPARE(f->TextoPollingCmd(), String(u"SI\r\n"));
        const QStringList l = Lineas(f->memDiagnostico);
        // Three lines for each of the two probes, so the second probe's result is at index 4,
        // after its header at 3.
        QCOMPARE(l.size(), 6);
        QVERIFY(l[4].startsWith(T("   [+] ¡RESPUESTA DETECTADA!")));
        // The received text went through the usual receive path as well.
        QVERIFY(TerminalVisto(*f)->toPlainText().contains(T("[RX] ST,GS,+")));
    }

    // During the wait nothing else starts: the buttons are off, a handler called
    // directly returns at once, and everything is as before afterwards.
    void una_operacion_a_la_vez() {
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        auto bascula = TBasculaPty::APeticion(pty, {});
        Conectar(*f);
        // A run that simply enabled every button at its end would be caught here, because this one
        // must come back disabled.
        f->btnAutoBaud->setEnabled(false); // a state of its own, to be kept
        const QList<bool> antes = EstadoBotones(*f);
        QList<bool> durante;
        // Fires 150 ms into the 500 ms wait, from the events the wait itself processes. The
        // captured locals are still alive then because btnProbarPClick has not returned.
        QTimer::singleShot(150, f.get(), [&] {
            durante = EstadoBotones(*f);
            QTest::mouseClick(f->btnProbarSI, Qt::LeftButton);
            // A direct call bypasses the disabled button, so from here on it is the handlers' own
            // guard that is tested.
            f->btnProbarSIClick();
            f->btnEjecutarDiagnosticoClick();
            f->btnTestDiagnosticoClick();
            f->btnAutoBaudClick();
            f->btnEscanearBluetoothClick();
        });
        // Starting on another page reveals a refused handler that still switched pages before
        // returning.
        f->pgcDiagnostico->SetActivePageIndex(1);
        f->btnProbarPClick();

        // The expected list has one false for each button, so a timer that never fired would leave
        // durante empty and fail here too.
        QCOMPARE(durante, QList<bool>(antes.size(), false));
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\n"));
        QCOMPARE(Lineas(f->memDiagnostico),
                 (QStringList{T(">> Probando comando P + CRLF (Común Gram/Baxtran) (P)..."),
                              kSinRespuesta}));
        QVERIFY(!f->memTerminal->toPlainText().contains(T("=== Dispositivos Bluetooth")));
        QCOMPARE(f->pgcDiagnostico->ActivePageIndex(), 1);
        QVERIFY(f->FSerial->Connected());
        QVERIFY(!f->OperacionEnCurso());
        QCOMPARE(EstadoBotones(*f), antes);
        QVERIFY(!f->btnEscanearBluetooth->isEnabled()); // still connected
    }

    // Closing during a wait waits for the run, then the window closes by itself.
    void cerrar_durante_la_espera() {
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto bascula = TBasculaPty::APeticion(pty, {});
        Conectar(*f);
        // Starts false so that the test also fails if the timer never runs.
        bool visibleTrasCerrar = false;
        QTimer::singleShot(150, f.get(), [&] {
            // During the wait close() must leave the window visible; the run then finishes with
            // its normal last line before the window goes.
            f->close();
            visibleTrasCerrar = f->isVisible();
        });
        f->btnProbarPClick();
        QVERIFY(visibleTrasCerrar);
        QCOMPARE(Lineas(f->memDiagnostico).last(), kSinRespuesta);
        // The postponed close may need the event loop after the handler has returned, so it is
        // awaited for up to two seconds instead of being checked at once.
        QVERIFY(EsperarQue([&] { return !f->isVisible(); }, 2000));
    }

    // The operator's keys stay live during a wait: tare reaches the scale.
    void teclas_durante_la_espera() {
        TPty pty;
        TEntorno E;
        E.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = E.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        auto bascula = TBasculaPty::APeticion(pty, {});
        Conectar(*f);
        // The key goes to the log box, not to a button, so the shortcut has to work wherever the
        // focus is in the window while the probe's buttons are off.
        QTimer::singleShot(150, f.get(), [&] { QTest::keyClick(f->memDiagnostico, Qt::Key_F3); });
        f->btnProbarPClick();
        // The order shows that the tare went out on the same connection after the probe's command,
        // and that the probe was not sent again.
        QCOMPARE(bascula->Recibido(), QByteArray("P\r\nT\r\n"));
    }
};

// The class has Q_OBJECT inside a .cpp, so its generated .moc has to be included after the
// definition.
PESALINK_APP_TEST_MAIN(TstDiagSondas)
#include "tst_diag_sondas.moc"
