// Received text to the LED, the counter, the terminal, the last-frame label and the display.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QRegion>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <utility>

#include "AppTest.h"
#include "Controles.h"
#include "TerminalDiferido.h"
#include "uBasculaParser.h"
#include "uConfigBascula.h"
#include "uSerialComm.h"

namespace {

// An empty memo gives an empty list, because splitting an empty string would give one empty entry
// and a count of 1. The tests that compare with QStringList() depend on this.
QStringList Lineas(QPlainTextEdit* m) {
    return m->toPlainText().isEmpty() ? QStringList() : m->toPlainText().split(u'\n');
}
// Reads the colour from the palette, so a label's state can be checked without showing or painting
// the window.
QColor Tinta(QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}
// Shared by the lit LED and the "ESTABLE" label. fromRgb ignores the alpha byte, so six hex digits
// still give an opaque colour.
const QColor kVerde = QColor::fromRgb(0x5EC522);

// Counts a widget's paints.
class TFiltroPintado : public QObject {
  public:
    // Keeps a reference to the caller's counter, so the counter has to outlive the filter; declare
    // it first, as teclaNoEsperaAlRitmo does.
    TFiltroPintado(QWidget* w, int& n) : FN(n) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++FN;
        // Returning false passes the event on to the widget. Returning true would swallow the
        // paint being counted.
        return false;
    }

  private:
    int& FN;
};

// The memo's writes: whatever changes it in one turn of the event loop is one.
class TEscrituras : public QObject {
  public:
    // The first textChanged of a turn sets the flag and counts, and later ones in that turn find
    // it set and return. A zero timer clears it when the event loop runs again, so three inserts
    // in a row give N = 1, while two separated by a turn of the loop give 2.
    explicit TEscrituras(QPlainTextEdit* Memo) {
        connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
            if (std::exchange(FEnTurno, true))
                return;
            ++N;
            QTimer::singleShot(0, this, [this] { FEnTurno = false; });
        });
    }
    int N = 0;

  private:
    bool FEnTurno = false;
};

// The union of what a widget paints while it lives.
class TPintado : public QObject {
  public:
    // For a text memo pass its viewport(), which is the widget that receives the text's paint
    // events; the region is then in viewport coordinates.
    explicit TPintado(QWidget* W) { W->installEventFilter(this); }
    QRegion Region;

  protected:
    // The cast is valid because the event type has just been checked. Regions are added up, so
    // several small repaints end as one area whose bounding rectangle can be measured.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            Region += static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

} // namespace

// The tests enter the receive path at different depths: a real pseudo-terminal, SerialRxString for
// a received batch, FeedData for text given to the parser, and ParserRawData or ParserPeso for one
// handler with chosen arguments. Received terminal lines may still be waiting in FTerminalRx, so
// tests that want the final text read it through TerminalVisto, and those about the waiting itself
// read memTerminal directly.
class TstRecepcion : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after every test function and data row, also when a check failed and
    // returned early. The default locale belongs to the whole process, so a comma left by one row
    // would change the digits expected by the next.
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void delPtyAlVisor() {
        TPty pty;
        TEntorno e;
        e.Puertos = {pty.SlavePath().toStdU16String()};
        auto f = e.Crear();
        f->btnConectarClick();
        QVERIFY(f->FSerial->Connected());
        // What the window shows right after each batch is handed over.
        QList<QColor> ledTrasLote;
        auto previo = f->FSerial->OnRxString;
        // The window's own handler runs first and the LED is sampled straight after it, before the
        // event loop can turn it off. The port may deliver the frame in several batches, so the
        // colours are collected in a list.
        f->FSerial->OnRxString = [&](TSerialPort* s, const String& t) {
            previo(s, t);
            ledTrasLote << f->shpLedRx->Brush();
        };
        pty.Escribir("ST,GS,+  12.345kg\r\n");
        QVERIFY(EsperarQue([&] { return f->lblPesoDigital->text() == QStringLiteral("12.345"); }));
        // The count includes the line ending: 7 characters in "ST,GS,+", 2 spaces, 6 for "12.345",
        // 2 for "kg" and 2 for CR LF make 19.
        QCOMPARE(f->lblBytesRx->text(), QStringLiteral("Bytes RX: 19"));
        QVERIFY(!ledTrasLote.isEmpty());
        for (const QColor& c : ledTrasLote)
            QCOMPARE(c, kVerde);
        QCOMPARE(f->lblUnidad->text(), QStringLiteral("kg"));
        QCOMPARE(f->lblBruto->text(), QStringLiteral("BRUTO: 12.345 kg"));
        QCOMPARE(f->lblTara->text(), QStringLiteral("TARA: 0.000 kg"));
        QCOMPARE(f->lblUltimaTrama->text(), QString::fromUtf8("ÚLTIMA TRAMA: ST,GS,+  12.345kg"));
        QCOMPARE(Lineas(TerminalVisto(*f)).last(), QStringLiteral("[RX] ST,GS,+  12.345kg"));
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        QCOMPARE(Tinta(f->lblStatusEstabilidad), kVerde);
        QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x80DE4A));
        // The LED goes dark 100 ms after the last batch and its timer stops.
        QVERIFY(EsperarQue([&] { return f->shpLedRx->Brush() == QColor::fromRgb(0x346516); }));
        QVERIFY(!f->tmrLedRxOff->isActive());
    }

    void ledSeEnciendeYReiniciaSuCuenta() {
        TEntorno e;
        auto f = e.Crear();
        f->SerialRxString(f->FSerial.get(), u"1");
        QCOMPARE(f->shpLedRx->Brush(), kVerde);
        QVERIFY(f->tmrLedRxOff->isActive());
        // Had the second batch not restarted the count, about 40 of the 100 ms would be left after
        // this wait, well under the 80 checked below.
        QTest::qWait(60);
        f->SerialRxString(f->FSerial.get(), u"2");
        // The 100 ms count starts again from the second batch.
        QVERIFY(f->tmrLedRxOff->remainingTime() > 80);
        QCOMPARE(f->shpLedRx->Brush(), kVerde);
        // Called directly instead of waiting for the timeout. The handler must both darken the LED
        // and stop the timer, or it would go on firing.
        f->tmrLedRxOffTimer();
        QCOMPARE(f->shpLedRx->Brush(), QColor::fromRgb(0x346516));
        QVERIFY(!f->tmrLedRxOff->isActive());
    }

    void lineaDelTerminal_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<bool>("verHex");
        QTest::addColumn<QString>("etiqueta");
        QTest::addColumn<QStringList>("lineas");
        // The hex column need not match the raw text: the handler is given both, and with the hex
        // view off the hex must not appear. The space after \x02 also ends the escape, which would
        // otherwise take in any hex digits that followed.
        QTest::newRow("text trimmed of blanks and controls")
            << QStringLiteral("\x02 12.5 kg\r\n") << QStringLiteral("02 20 31") << false
            << QString::fromUtf8("ÚLTIMA TRAMA: 12.5 kg") << QStringList{"[RX] 12.5 kg"};
        QTest::newRow("hex view keeps the hex untrimmed")
            << QStringLiteral("AB\r\n") << QStringLiteral("41 42 0D 0A") << true
            << QString::fromUtf8("ÚLTIMA TRAMA: AB") << QStringList{"[RX] AB | HEX: 41 42 0D 0A"};
        QTest::newRow("only blanks") << QStringLiteral("\r\n") << QStringLiteral("0D 0A") << false
                                     << QString::fromUtf8("ÚLTIMA TRAMA: ") << QStringList{"[RX] "};
        // The label keeps the batch's inner line breaks as they came and loses only the outer
        // blanks, while the terminal splits the batch into lines with the prefix on the first.
        QTest::newRow("two frames: two lines, one prefix")
            << QStringLiteral("1.0 kg\r\n2.0 kg\r\n") << QString() << false
            << QString::fromUtf8("ÚLTIMA TRAMA: 1.0 kg\r\n2.0 kg")
            << QStringList{"[RX] 1.0 kg", "2.0 kg"};
        // CR LF counts as one ending, but a CR before it is an ending of its own. So "3.0
        // kg\r\r\n" gives "3.0 kg" and then an empty line, five lines in all.
        QTest::newRow("CR alone, LF alone, CR before CR LF: each ends a line")
            << QStringLiteral("1.0 kg\r2.0 kg\n3.0 kg\r\r\n4.0 kg\r\n") << QString() << false
            << QString::fromUtf8("ÚLTIMA TRAMA: 1.0 kg\r2.0 kg\n3.0 kg\r\r\n4.0 kg")
            << QStringList{"[RX] 1.0 kg", "2.0 kg", "3.0 kg", "", "4.0 kg"};
    }
    void lineaDelTerminal() {
        QFETCH(QString, raw);
        QFETCH(QString, hex);
        QFETCH(bool, verHex);
        QFETCH(QString, etiqueta);
        QFETCH(QStringList, lineas);
        TEntorno e;
        auto f = e.Crear();
        f->chkVerHex->setChecked(verHex);
        // Removes the start-up line, so the memo and the line count hold just what this row adds.
        f->memTerminal->clear();
        f->ParserRawData(f->FParser.get(), raw.toStdU16String(), hex.toStdU16String());
        QCOMPARE(f->lblUltimaTrama->text(), etiqueta);
        // Counted while they wait as the terminal will hold them (its limit is in lines).
        QCOMPARE(f->FTerminalRx->Lineas(), lineas.size());
        QCOMPARE(Lineas(TerminalVisto(*f)), lineas);
    }

    // The hex text is made only while a terminal line would show it.
    void hexSoloSiSeMuestra_data() {
        QTest::addColumn<bool>("verHex");
        QTest::addColumn<bool>("pausa");
        QTest::addColumn<QString>("linea");
        QTest::newRow("hex view") << true << false << QStringLiteral("[RX] AB | HEX: 41 42 0D 0A");
        QTest::newRow("text view") << false << false << QStringLiteral("[RX] AB");
        // A null string means that no line is expected at all, which is different from a line with
        // empty text; the test turns it into an empty list.
        QTest::newRow("hex view, paused") << true << true << QString();
        QTest::newRow("text view, paused") << false << true << QString();
    }
    void hexSoloSiSeMuestra() {
        QFETCH(bool, verHex);
        QFETCH(bool, pausa);
        QFETCH(QString, linea);
        TEntorno e;
        auto f = e.Crear();
        // From the other state, so each box's change is what sets the parser.
        f->chkVerHex->setChecked(!verHex);
        // A check box signals only when its state changes. Setting the opposite first makes sure
        // both handlers run, even when the wanted state is the one the window starts with.
        f->chkPausarScroll->setChecked(!pausa);
        f->chkVerHex->setChecked(verHex);
        f->chkPausarScroll->setChecked(pausa);
        // The parser needs hex in one of the four combinations: hex view on and terminal not
        // paused. A change of either box has to update it.
        QCOMPARE(f->FParser->ConHex(), verHex && !pausa);
        f->memTerminal->clear();
        f->FParser->FeedData(u"AB\r\n");
        QCOMPARE(f->lblUltimaTrama->text(), QString::fromUtf8("ÚLTIMA TRAMA: AB"));
        QCOMPARE(Lineas(TerminalVisto(*f)), linea.isNull() ? QStringList() : QStringList{linea});
    }

    void pausaSoloCallaElRx() {
        TEntorno e;
        auto f = e.Crear();
        f->chkPausarScroll->setChecked(true);
        f->FParser->FeedData(u"ST,GS,+   1.500kg\r\n");
        QCOMPARE(f->lblUltimaTrama->text(), QString::fromUtf8("ÚLTIMA TRAMA: ST,GS,+   1.500kg"));
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("1.500"));
        QCOMPARE(Lineas(f->memTerminal).size(), 1); // the start-up line only
        // A status line is still written during the pause. Had the received line been waiting
        // rather than dropped, it would have gone in ahead of this one and the count would be 3,
        // not 2.
        f->ActualizarEstadoConexion(false, u"sigue");
        QCOMPARE(Lineas(f->memTerminal).size(), 2);
    }

    void limiteDeMilLineas_data() {
        QTest::addColumn<int>("previas");
        QTest::addColumn<int>("despues");
        // The limit is checked before adding. 1000 lines are not over it, so the new one makes
        // 1001; the next arrival finds 1001, clears the memo and is left alone in it.
        QTest::newRow("1000 lines: appended") << 1000 << 1001;
        QTest::newRow("1001 lines: cleared, only the new one") << 1001 << 1;
    }
    void limiteDeMilLineas() {
        QFETCH(int, previas);
        QFETCH(int, despues);
        TEntorno e;
        auto f = e.Crear();
        f->memTerminal->clear();
        QStringList l;
        for (int i = 0; i < previas; ++i)
            l << QStringLiteral("linea %1").arg(i);
        // Joined without a trailing break, so the memo holds exactly "previas" lines; one more
        // break would add an empty line and shift the limit by one.
        f->memTerminal->setPlainText(l.join(u'\n'));
        QCOMPARE(TfrmMainBascula::LineasMemo(f->memTerminal), previas);
        f->ParserRawData(f->FParser.get(), u"nuevo", u"");
        QCOMPARE(TfrmMainBascula::LineasMemo(TerminalVisto(*f)), despues);
        QCOMPARE(Lineas(f->memTerminal).last(), QStringLiteral("[RX] nuevo"));
        // Status lines are not held to the limit.
        f->ActualizarEstadoConexion(false, u"x");
        QCOMPARE(TfrmMainBascula::LineasMemo(f->memTerminal), despues + 1);
    }

    // The gross weight passed to the handler is net plus tare, so the negative row has -0.50 on
    // the digits with a gross of 0.75.
    void lectura_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<double>("neto");
        QTest::addColumn<double>("tara");
        QTest::addColumn<bool>("estable");
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("textoTara");
        QTest::newRow("three decimals") << "en_US" << 3 << 12.45 << 0.0 << true << "kg"
                                        << "12.450"
                                        << "TARA: 0.000 kg";
        QTest::newRow("decimal comma") << "es_ES" << 3 << 12.45 << 0.0 << true << "kg"
                                       << "12,450"
                                       << "TARA: 0,000 kg";
        QTest::newRow("negative") << "en_US" << 2 << -0.5 << 1.25 << false << "kg"
                                  << "-0.50"
                                  << "TARA: 1.25 kg";
        // 12.5 without decimals must show 13: halves go away from zero, where rounding to the even
        // digit would give 12.
        QTest::newRow("no decimals: no separator") << "es_ES" << 0 << 12.5 << 0.0 << false << "g"
                                                   << "13"
                                                   << "TARA: 0 g";
        // With no unit the space after the number stays, so the label ends in a blank. The check
        // on the gross label expects the same.
        QTest::newRow("empty unit") << "en_US" << 3 << 1.0 << 0.0 << true << ""
                                    << "1.000"
                                    << "TARA: 0.000 ";
    }
    void lectura() {
        QFETCH(QString, locale);
        QFETCH(int, decimales);
        QFETCH(double, neto);
        QFETCH(double, tara);
        QFETCH(bool, estable);
        QFETCH(QString, unidad);
        QFETCH(QString, digitos);
        QFETCH(QString, textoTara);
        // Set before the window is created, so that the start-up texts and the reading use the
        // same separator.
        QLocale::setDefault(QLocale(locale));
        TEntorno e;
        e.EscribirIni("[Bascula]\r\nDecimales=" + QByteArray::number(decimales) + "\r\n");
        auto f = e.Crear();
        f->show();
        f->ParserPeso(f->FParser.get(), neto, neto + tara, tara, estable, unidad.toStdU16String(),
                      u"");
        QCOMPARE(f->lblPesoDigital->text(), digitos);
        QCOMPARE(f->lblTara->text(), textoTara);
        QCOMPARE(f->lblUnidad->text(), unidad);
        QVERIFY(f->lblBruto->text().startsWith(QStringLiteral("BRUTO: ")));
        QVERIFY(f->lblBruto->text().endsWith(u' ' + unidad));
        if (estable) {
            QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
            QCOMPARE(Tinta(f->lblStatusEstabilidad), kVerde);
            QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x80DE4A));
        } else {
            QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CC EN MOVIMIENTO"));
            QCOMPARE(Tinta(f->lblStatusEstabilidad), QColor::fromRgb(0xFFD700));
            QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x15CCFA));
        }
        // The digits keep their left edge; the unit keeps its right edge.
        QCOMPARE(f->lblPesoDigital->pos(), QPoint(24, 32));
        // QRect::right() is left + width - 1, so 879 means the label ends at x = 880, however wide
        // its text is.
        QCOMPARE(f->lblUnidad->geometry().right(), 879);
    }

    // The same reading again is shown again whatever changed meanwhile: a disconnection
    // greyed the stability label, or the decimals or the locale's separator changed.
    void mismaLecturaTrasUnCambio_data() {
        // The number selects what happens between two equal readings: 0 disconnects, 1 sets one
        // decimal, 2 switches to a comma locale and 3 does nothing.
        QTest::addColumn<int>("cambio");
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("bruto");
        QTest::newRow("disconnection") << 0 << "12.450"
                                       << "BRUTO: 12.450 kg";
        // The double nearest to 12.45 lies slightly below it, so rounding the binary value would
        // give 12.4. The expected 12.5 requires rounding the decimal value as written.
        QTest::newRow("decimals") << 1 << "12.5"
                                  << "BRUTO: 12.5 kg";
        QTest::newRow("locale") << 2 << "12,450"
                                << "BRUTO: 12,450 kg";
        QTest::newRow("nothing") << 3 << "12.450"
                                 << "BRUTO: 12.450 kg";
    }
    void mismaLecturaTrasUnCambio() {
        QFETCH(int, cambio);
        QFETCH(QString, digitos);
        QFETCH(QString, bruto);
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        TEntorno e;
        auto f = e.Crear();
        // Both calls pass identical values. If the window skips work for a repeated reading, it
        // must also notice that the format or the label's colour has changed since.
        const auto leer = [&] {
            f->ParserPeso(f->FParser.get(), 12.45, 12.45, 0, true, u"kg", u"");
        };
        leer();
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("12.450"));
        if (cambio == 0)
            f->ActualizarEstadoConexion(false, u"x");
        else if (cambio == 1)
            f->FConfig->SetDecimales(1);
        else if (cambio == 2)
            QLocale::setDefault(QLocale(QStringLiteral("es_ES")));
        leer();
        // The second reading has already been turned into text, so restoring the locale here does
        // not alter what is compared below.
        QLocale::setDefault(QLocale(QStringLiteral("en_US")));
        QCOMPARE(f->lblPesoDigital->text(), digitos);
        QCOMPARE(f->lblBruto->text(), bruto);
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        QCOMPARE(Tinta(f->lblStatusEstabilidad), kVerde);
    }

    void dosTramasEnUnLote() {
        TEntorno e;
        auto f = e.Crear();
        int lecturas = 0;
        // The window's handler is kept and called from the wrapper; replacing it outright would
        // leave the digits without updates.
        auto previo = f->FParser->OnPeso;
        f->FParser->OnPeso = [&](TBasculaParser* s, double n, double b, double t, bool st,
                                 const String& u, const String& o) {
            ++lecturas;
            previo(s, n, b, t, st, u, o);
        };
        // Both frames arrive in one call, so there are two readings but one terminal entry: the
        // second line has no "[RX]" prefix, and the digits end at the later value.
        f->FParser->FeedData(u"US,GS,+   1.000kg\r\nUS,GS,+   2.000kg\r\n");
        QCOMPARE(lecturas, 2);
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("2.000"));
        const QStringList l = Lineas(TerminalVisto(*f));
        QCOMPARE(l.mid(l.size() - 2), (QStringList{"[RX] US,GS,+   1.000kg", "US,GS,+   2.000kg"}));
    }

    // A received batch shows its last reading once it is done, whatever its frames
    // say in between; a handler that throws meanwhile does not leave it unshown.
    void loteRecibidoMuestraSuUltimaLectura() {
        TEntorno e;
        auto f = e.Crear();
        // The first two frames are stable and the third is moving. Digits, gross and stability
        // must all come from the third, with no mix of an earlier frame's state and the last
        // weight.
        f->SerialRxString(f->FSerial.get(),
                          u"ST,GS,+   1.000kg\r\nST,GS,+   1.500kg\r\nUS,GS,+   2.000kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("2.000"));
        QCOMPARE(f->lblBruto->text(), QStringLiteral("BRUTO: 2.000 kg"));
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CC EN MOVIMIENTO"));
        QCOMPARE(Tinta(f->lblPesoDigital), QColor::fromRgb(0x15CCFA));

        auto previo = f->FParser->OnPeso;
        f->FParser->OnPeso = [&](TBasculaParser* s, double n, double b, double t, bool st,
                                 const String& u, const String& o) {
            // The window's handler takes the reading before the throw. The limit of 4 lets the
            // 5.000 frame fail and the later 3.000 one pass through the same wrapper.
            previo(s, n, b, t, st, u, o);
            if (n > 4)
                throw std::runtime_error("fallo en un manejador");
        };
        // The exception must reach the caller of SerialRxString, and on its way out the batch must
        // still be closed and its last reading shown. Otherwise later readings would go on being
        // held back.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 f->SerialRxString(f->FSerial.get(), u"ST,GS,+   5.000kg\r\n"));
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("5.000"));
        QCOMPARE(f->lblStatusEstabilidad->text(), QString::fromUtf8("\u25CF ESTABLE"));
        // Past the batch, a reading from the simulator shows at once again.
        f->FParser->FeedData(u"US,GS,+   3.000kg\r\n");
        QCOMPARE(f->lblPesoDigital->text(), QStringLiteral("3.000"));
    }

    // A stream's repaints wait their turn; a key the operator presses meanwhile
    // paints what waits at once.
    void teclaNoEsperaAlRitmo() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        const int periodo = f->RitmoPintado().PeriodoMs();
        int pintados = 0;
        TFiltroPintado filtro(f->lblPesoDigital, pintados);
        // Waits out a whole period, so that the repaints from showing the window do not delay the
        // first batch's paint.
        QTest::qWait(periodo + 50);
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+   1.000kg\r\n");
        QCoreApplication::sendPostedEvents();
        QTRY_COMPARE(pintados, 1);
        QElapsedTimer t;
        t.start();
        f->SerialRxString(f->FSerial.get(), u"ST,GS,+   2.000kg\r\n");
        QCoreApplication::sendPostedEvents();
        // The claim that the second paint is still held back is meaningful only within the period.
        // Once that has passed, the paint may rightly have happened, so the check is skipped.
        const bool aTiempo = t.elapsed() < periodo;
        if (aTiempo) // a machine this slow proves nothing here
            QCOMPARE(pintados, 1);
        QTest::keyClick(f.get(), Qt::Key_A);
        QCoreApplication::sendPostedEvents();
        // The time is measured again after the key: past the period, the second paint could come
        // from the pace itself and would say nothing about the key.
        if (aTiempo && t.elapsed() < periodo)
            QCOMPARE(pintados, 2);
    }

    void etiquetaLargaCreceSinMoverse() {
        TEntorno e;
        auto f = e.Crear();
        const QString largo(120, u'8');
        f->ParserRawData(f->FParser.get(), largo.toStdU16String(), u"");
        // The label grows to the right from a fixed corner. Its width must reach the size hint, or
        // the 120 characters would be cut off.
        QCOMPARE(f->lblUltimaTrama->pos(), QPoint(400, 10));
        QVERIFY(f->lblUltimaTrama->width() >= f->lblUltimaTrama->sizeHint().width());
    }

    // The terminal page: received lines wait while it is hidden and are written in one
    // go per period while it is shown; the operator sees what he saw before.
    void terminalOcultoEsperaSuPagina() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->pgcDiagnostico->SetActivePageIndex(0);
        const QString antes = f->memTerminal->toPlainText();
        TEscrituras escrituras(f->memTerminal);
        for (int i = 0; i < 40; ++i)
            f->FParser->FeedData(QStringLiteral("US,GS,+ %1kg\r\n").arg(i).toStdU16String());
        QTest::qWait(80);
        QCOMPARE(f->memTerminal->toPlainText(), antes);
        QCOMPARE(escrituras.N, 0);

        f->pgcDiagnostico->SetActivePageIndex(1);
        // Checked with no turn of the event loop in between: showing the page writes the 40
        // waiting lines at once, in one go. Together with the start-up line they make the 41
        // below.
        QCOMPARE(escrituras.N, 1);
        const QStringList l = Lineas(f->memTerminal);
        QCOMPARE(l.size(), 41);
        QCOMPARE(l[1], QStringLiteral("[RX] US,GS,+ 0kg"));
        QCOMPARE(l.last(), QStringLiteral("[RX] US,GS,+ 39kg"));
        // The newest line is in view.
        QTest::qWait(20);
        // This cursor is just a probe on the document. It is not set on the memo, since that could
        // scroll the view and make the check pass by itself.
        QTextCursor fin(f->memTerminal->document());
        fin.movePosition(QTextCursor::End);
        QVERIFY(f->memTerminal->viewport()->rect().contains(f->memTerminal->cursorRect(fin)));
    }

    // The terminal looks as if each line had been written when it came: at its end,
    // whether it was shown or hidden meanwhile, unless the operator scrolled up.
    void terminalSigueAlFinal() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QPlainTextEdit* m = f->memTerminal;
        QScrollBar* barra = m->verticalScrollBar();
        // Runs on across all calls of recibir, so every frame has its own number and the newest
        // line is always n - 1.
        int n = 0;
        const auto recibir = [&](int lineas) {
            for (int i = 0; i < lineas; ++i, ++n)
                f->FParser->FeedData(QStringLiteral("ST,GS,+ %1kg\r\n").arg(n).toStdU16String());
        };
        // Takes the text of the line at the bottom left of the viewport, a few pixels in from the
        // edges, which is what the operator sees last.
        const auto ultimaVista = [&] {
            return m->cursorForPosition(QPoint(4, m->viewport()->height() - 4)).block().text();
        };
        // Both conditions are needed: the bar may be at a maximum that does not yet count new
        // lines, and the text proves that the newest one is really in view.
        const auto alFinal = [&] {
            return barra->value() == barra->maximum() &&
                   ultimaVista() == QStringLiteral("[RX] ST,GS,+ %1kg").arg(n - 1);
        };

        f->pgcDiagnostico->SetActivePageIndex(1);
        recibir(100);
        QVERIFY(EsperarQue([&] { return TfrmMainBascula::LineasMemo(m) > 100; }));
        QVERIFY(EsperarQue(alFinal));

        // Hidden while a screenful and more arrives, shown again.
        f->pgcDiagnostico->SetActivePageIndex(0);
        recibir(200);
        QTest::qWait(20);
        f->pgcDiagnostico->SetActivePageIndex(1);
        QVERIFY2(EsperarQue(alFinal), qPrintable(ultimaVista()));

        // Scrolled up by the operator: the view stays where it was, shown or hidden.
        barra->setSliderPosition(10); // a drag or a wheel turn, as the bar sees it
        QVERIFY(!f->FTerminalRx->SigueAlFinal());
        const QString vista = ultimaVista();
        recibir(50);
        // FTerminalRx counts written and waiting lines together, so when it equals the memo's own
        // count nothing is left to write.
        QVERIFY(
            EsperarQue([&] { return f->FTerminalRx->Lineas() == TfrmMainBascula::LineasMemo(m); }));
        // Leaves time for a late scroll to the end, which must not happen while the operator is
        // reading further up.
        QTest::qWait(150);
        QCOMPARE(barra->value(), 10);
        f->pgcDiagnostico->SetActivePageIndex(0);
        recibir(50);
        f->pgcDiagnostico->SetActivePageIndex(1);
        QTest::qWait(50);
        QCOMPARE(barra->value(), 10);
        // The position alone is not enough: value 10 would show other text if lines above had been
        // removed.
        QCOMPARE(ultimaVista(), vista);

        // Back at the end, it follows again, also across the thousand-line restart.
        barra->triggerAction(QAbstractSlider::SliderToMaximum);
        // The terminal holds 1 + 100 + 200 + 50 + 50 = 401 lines. 600 more bring it to 1001, the
        // next one starts it over, and the last 99 leave 100. Without the restart there would be
        // 1101.
        recibir(700);
        QVERIFY2(EsperarQue(alFinal, 5000), qPrintable(ultimaVista()));
        QVERIFY(TfrmMainBascula::LineasMemo(m) < 1000);
    }

    // A scale that sends a few frames a second blinks the LED: its "off" is painted
    // before the next batch turns it on, although the window's repaints are paced.
    void ledParpadeaEntreLotes() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QList<QColor> pintados;
        // A local class cannot have Q_OBJECT, and overriding eventFilter does not need it. The
        // filter runs before the widget paints, so it records the brush that paint is about to
        // use.
        struct TColorPintado : QObject {
            TShape* Led;
            QList<QColor>& Colores;
            TColorPintado(TShape* l, QList<QColor>& c) : Led(l), Colores(c) {}
            bool eventFilter(QObject*, QEvent* ev) override {
                if (ev->type() == QEvent::Paint)
                    Colores << Led->Brush();
                return false;
            }
        } filtro(f->shpLedRx, pintados);
        f->shpLedRx->installEventFilter(&filtro);
        const QColor apagado = QColor::fromRgb(0x346516);
        for (int lote = 0; lote < 4; ++lote) {
            f->SerialRxString(f->FSerial.get(), u"ST,GS,+  1.000kg\r\n");
            QVERIFY(EsperarQue([&] { return !pintados.isEmpty() && pintados.last() == kVerde; }));
            // Right after a repaint, well inside the pace's period.
            f->tmrLedRxOffTimer();
            // One pass over the pending events and no waiting: the "off" paint must already be
            // due. If it waited for the pace, a following batch could light the LED again and the
            // blink would be lost.
            QCoreApplication::processEvents();
            QCOMPARE(pintados.last(), apagado);
        }
        // Removed while the filter and its list still exist; both go out of scope before the
        // window does.
        f->shpLedRx->removeEventFilter(&filtro);
    }

    void terminalVisibleEscribeUnaVezPorPeriodo() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->pgcDiagnostico->SetActivePageIndex(1);
        TEscrituras escrituras(f->memTerminal);
        // The five batches come without a turn of the event loop between them, so they must end up
        // in one write.
        for (int i = 0; i < 5; ++i)
            f->FParser->FeedData(QStringLiteral("US,GS,+ %1kg\r\n").arg(i).toStdU16String());
        QVERIFY(EsperarQue([&] { return escrituras.N > 0; }, 500));
        // Time for a second write to appear, should the lines have been split over several.
        QTest::qWait(60);
        QCOMPARE(escrituras.N, 1);
        QCOMPARE(Lineas(f->memTerminal).last(), QStringLiteral("[RX] US,GS,+ 4kg"));
    }

    // A few lines written to a shown terminal that follows its end repaint what they
    // add, not the whole memo; many lines, or a hidden memo, go in one insert.
    void terminalPocasLineasPintanSoloLoNuevo_data() {
        QTest::addColumn<int>("nuevas");
        QTest::addColumn<bool>("soloLoNuevo");
        QTest::newRow("one line") << 1 << true;
        QTest::newRow("a few lines") << 3 << true;
        QTest::newRow("more than it shows") << 40 << false;
    }
    void terminalPocasLineasPintanSoloLoNuevo() {
        QFETCH(int, nuevas);
        QFETCH(bool, soloLoNuevo);
        QPlainTextEdit memo;
        memo.resize(400, 200);
        // A scroll bar that came and went would change the viewport's width and repaint all of it,
        // spoiling the measured area.
        memo.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        auto* diferido = new TTerminalDiferido(&memo, 100);
        QStringList previas;
        for (int i = 0; i < 50; ++i)
            previas << QStringLiteral("previa %1").arg(i);
        diferido->Escribir(previas.join(u'\n'));
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        QTest::qWait(50);
        // Installed after the first 50 lines have been painted and the view has settled, so that
        // the region holds just what the new lines cause.
        TPintado pintado(memo.viewport());
        QStringList lineas;
        for (int i = 0; i < nuevas; ++i)
            lineas << QStringLiteral("nueva %1").arg(i);
        diferido->Escribir(lineas.join(u'\n'));
        QTest::qWait(50);
        QCOMPARE(Lineas(&memo).size(), 50 + nuevas);
        QCOMPARE(Lineas(&memo).last(), lineas.last());
        QCOMPARE(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
        QVERIFY(!pintado.Region.isEmpty());
        // Allows two line heights and 8 pixels beyond the new text: one new line may repaint up to
        // three lines' height, three may repaint five. A full repaint of the 200-pixel memo is
        // meant to exceed this.
        const int alto = memo.fontMetrics().lineSpacing() * (nuevas + 2) + 8;
        if (soloLoNuevo)
            QVERIFY2(pintado.Region.boundingRect().height() <= alto,
                     qPrintable(QString::number(pintado.Region.boundingRect().height())));
    }

    // Shown lines wait a period, then go with the first beat after it (or a little
    // before its end: a frame a period apart comes a hair early half the time); with
    // no beat the timer writes them, a delay later.
    void terminalEscribeConElLatido_data() {
        QTest::addColumn<bool>("latido");
        QTest::addColumn<int>("demora");
        QTest::addColumn<int>("esperaLatido");
        // A timer delay of 60000 ms keeps the timer out of the test, so that only the beat can
        // write. The beats come at about 220 and 190 ms for a period of 200; the second must still
        // be accepted.
        QTest::newRow("beat after the period") << true << 60000 << 220;
        QTest::newRow("beat a little early") << true << 60000 << 190;
        QTest::newRow("no beat: the timer") << false << 50 << 0;
    }
    void terminalEscribeConElLatido() {
        QFETCH(bool, latido);
        QFETCH(int, demora);
        QFETCH(int, esperaLatido);
        const int periodo = 200;
        QPlainTextEdit memo;
        memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&memo));
        auto* diferido = new TTerminalDiferido(&memo, periodo, demora);
        // Started before the first line is added, so the elapsed time is never shorter than that
        // line's own wait and the lower limit below holds.
        QElapsedTimer t;
        t.start();
        diferido->Agregar(QStringLiteral("uno"));
        // A beat this early must not write; both lines then wait and go together when the period
        // is over.
        diferido->Latido();
        diferido->Agregar(QStringLiteral("dos"));
        if (t.elapsed() < periodo) // a machine this slow proves nothing here
            QVERIFY(memo.toPlainText().isEmpty());
        if (latido) {
            QTest::qWait(esperaLatido);
            QVERIFY(memo.toPlainText().isEmpty()); // no beat yet, the timer far off
            diferido->Latido();
            QCOMPARE(memo.toPlainText(), QStringLiteral("uno\ndos"));
        } else {
            QVERIFY(EsperarQue([&] { return !memo.toPlainText().isEmpty(); }, 5000));
            QCOMPARE(memo.toPlainText(), QStringLiteral("uno\ndos"));
            // The timer may write no sooner than 200 + 50 = 250 ms after the first line, which
            // leaves the beats their chance to do it first.
            QVERIFY2(t.elapsed() >= periodo + demora, qPrintable(QString::number(t.elapsed())));
        }
        diferido->Latido(); // nothing waits: nothing is written
        QCOMPARE(memo.toPlainText(), QStringLiteral("uno\ndos"));
    }

    // Lines written straight to the terminal (status, sent commands) keep their place
    // after the received ones that came before them.
    void terminalOrdenConOtrasLineas() {
        TEntorno e;
        auto f = e.Crear();
        f->FParser->FeedData(u"US,GS,+ 1kg\r\n");
        // The status line goes straight to the memo, so the received line still waiting has to be
        // written before it. The 2kg line then starts a new wait.
        f->ActualizarEstadoConexion(false, u"estado");
        f->FParser->FeedData(u"US,GS,+ 2kg\r\n");
        const QStringList l = Lineas(TerminalVisto(*f));
        QCOMPARE(l.size(), 4);
        QCOMPARE(l[1], QStringLiteral("[RX] US,GS,+ 1kg"));
        // The text up to the bracket is not compared.
        QVERIFY(l[2].endsWith(QStringLiteral("] estado")));
        QCOMPARE(l[3], QStringLiteral("[RX] US,GS,+ 2kg"));
    }

    // The thousand-line rule counts the waiting lines: 990 lines, then 30 received
    // while hidden. The twelfth finds 1001 and starts the terminal over.
    void terminalMilLineasConLineasEnEspera() {
        TEntorno e;
        auto f = e.Crear();
        QStringList previas;
        for (int i = 0; i < 990; ++i)
            previas << QStringLiteral("linea %1").arg(i);
        f->memTerminal->setPlainText(previas.join(u'\n'));
        QStringList esperadas;
        for (int i = 1; i <= 30; ++i) {
            // The window is not shown, so these lines wait. n1 to n11 bring the total from 990 to
            // 1001; n12 finds it over the limit and drops the old lines along with the eleven
            // waiting, leaving n12 to n30, which are 19.
            f->ParserRawData(f->FParser.get(), QStringLiteral("n%1").arg(i).toStdU16String(), u"");
            if (i >= 12)
                esperadas << QStringLiteral("[RX] n%1").arg(i);
        }
        QCOMPARE(f->FTerminalRx->Lineas(), 19);
        QCOMPARE(Lineas(TerminalVisto(*f)), esperadas);
    }

    void terminalLimpiarOlvidaLoQueEspera() {
        TEntorno e;
        auto f = e.Crear();
        f->show();
        f->pgcDiagnostico->SetActivePageIndex(1);
        f->FParser->FeedData(u"US,GS,+ 1kg\r\n");
        f->btnLimpiarTerminalClick();
        // Time for a pending write to happen: clearing must also discard the waiting line, or it
        // would reappear in the emptied terminal.
        QTest::qWait(80);
        // LineasMemo gives 0 for an empty memo, although its document still has one empty block.
        QCOMPARE(TfrmMainBascula::LineasMemo(f->memTerminal), 0);
    }
};

PESALINK_APP_TEST_MAIN(TstRecepcion)
#include "tst_recepcion.moc"
