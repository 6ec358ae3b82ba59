// Each family's format from the virtual scale through the real window: the automatic
// test names the family and, on a yes, selects its protocol; the display then shows
// the weight, the unit, the frame's own stability, and the states the family can send.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "SelectorProtocolo.h"
#include "Vscale.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

// The narrow literals hold accents and symbols as UTF-8 bytes, so they are decoded as UTF-8 to
// compare equal to the window's text.
QString T(const char* s) {
    return QString::fromUtf8(s);
}

// What the display shows, as one line for failure messages. The waits build it once they have
// ended, so it tells the final state, not the one at the start.
QString Visto(const TfrmMainBascula& f) {
    return f.lblPesoDigital->text() + u' ' + f.lblUnidad->text() + u' ' +
           f.lblStatusEstabilidad->text() + u' ' + f.lblUltimaTrama->text();
}

} // namespace

// One test function run over a table of families. Each row builds its own TBanco, so it gets a
// fresh scale process and a fresh window, and no protocol chosen by one row is still selected in
// the next. A row either expects a weight, optionally followed by a new load, or expects a state
// label and stops there.
class TstE2eFamilias : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test pairs this slot with the test function through the _data suffix. The column names
    // and types here must match the QFETCH lines there.
    void familia_por_la_ventana_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("protocolo");
        QTest::addColumn<QString>("peso"); // stable weight shown; empty for a state
        QTest::addColumn<QString>("unidad");
        QTest::addColumn<QString>("estado");   // the stability label of a state
        // The text must be "load ", then the number: the test reads the expected weight from the
        // sixth character on.
        QTest::addColumn<QByteArray>("carga"); // a new load, seen moving and then stable
        // Slow settling, so the frames that say "moving" are seen.
        const QStringList lento{"--settle", "1.5"};
        // The number after the arguments is the protocol expected in both the selector and the
        // parser. The display has three decimals, so 12.5 is expected as "12.500".
        QTest::newRow("toledo")
            << (QStringList{"--format", "toledo", "--checksum", "--weight", "12.5"} + lento) << 7
            << "12.500"
            << "kg"
            << "" << QByteArray("load 3");
        QTest::newRow("cas22") << (QStringList{"--format", "cas22", "--weight", "3.25"} + lento)
                               << 8 << "3.250"
                               << "kg"
                               << "" << QByteArray("load 6");
        // This format and cas22 expect the same protocol, 8: two frame layouts, one family.
        QTest::newRow("dini485") << (QStringList{"--format", "dini485", "--weight", "4.5"} + lento)
                                 << 8 << "4.500"
                                 << "kg"
                                 << "" << QByteArray("load 1.5");
        QTest::newRow("sics") << (QStringList{"--format", "sics", "--weight", "0.75"} + lento) << 9
                              << "0.750"
                              << "kg"
                              << "" << QByteArray("load 2");
        // The weight is expected in the unit the scale sends, with no conversion: 250 g reads
        // "250.000" and "g".
        QTest::newRow("sbi") << (QStringList{"--format", "sbi", "--unit", "g", "--weight", "250"} +
                                 lento)
                             << 10 << "250.000"
                             << "g"
                             << "" << QByteArray("load 300");
        QTest::newRow("nci") << (QStringList{"--format", "nci", "--unit", "lb", "--weight", "2"} +
                                 lento)
                             << 11 << "2.000"
                             << "lb"
                             << "" << QByteArray("load 8");
        // This scale speaks only when it gets W, so after the automatic test the display follows
        // the load only because polling was left running.
        QTest::newRow("sma") << (QStringList{"--format", "sma", "--mode", "demand", "--commands",
                                             "W", "--weight", "5.025"} +
                                 lento)
                             << 12 << "5.025"
                             << "kg"
                             << "" << QByteArray("load 7");
        QTest::newRow("rlws")
            << (QStringList{"--format", "rlws", "--unit", "lb", "--weight", "12.34"} + lento) << 13
            << "12.340"
            << "lb"
            << "" << QByteArray("load 20");
        // Shares protocol 13 with rlws, here in kg instead of lb.
        QTest::newRow("cardinal") << (QStringList{"--format", "cardinal", "--weight", "7.5"} +
                                      lento)
                                  << 13 << "7.500"
                                  << "kg"
                                  << "" << QByteArray("load 2.5");
        QTest::newRow("xk3190") << (QStringList{"--format", "xk3190", "--weight", "12.5"} + lento)
                                << 14 << "12.500"
                                << "kg"
                                << "" << QByteArray("load 3");
        // The "=" stream's order is left to the stream, which shows it as it goes.
        QTest::newRow("xk3190 igual")
            << (QStringList{"--format", "xk3190-inv", "--weight", "12.345"} + lento) << 14
            << "12.345"
            << "kg"
            << "" << QByteArray("load 2");
        // Makers' formats; those whose frames never say "moving" get no new load.
        const auto fila = [&](const char* nombre, const char* formato, int protocolo,
                              bool movimiento) {
            // With movimiento false the load stays empty, and the test ends at the first stable
            // weight. All these rows start from 12.5 kg, and those that move go on to 3.
            QTest::newRow(nombre) << (QStringList{"--format", formato, "--weight", "12.5"} + lento)
                                  << protocolo << "12.500"
                                  << "kg"
                                  << "" << (movimiento ? QByteArray("load 3") : QByteArray());
        };
        fila("flintec", "flintec", 16, true);
        fila("condec", "condec", 17, true);
        fila("ft13", "ft13", 18, true);
        fila("btek", "btek", 19, true);
        fila("pavone", "pavone", 20, true);
        fila("laumas", "laumas", 21, false);
        // Its moving frames carry no weight at all, and a family is named only from
        // frames that carry one: this scale is settled from the start.
        QTest::newRow("digistar")
            << QStringList{"--format", "digistar", "--weight", "12.5", "--settle", "0"} << 22
            << "12.500"
            << "kg"
            << "" << QByteArray();
        fila("shimadzu", "shimadzu", 23, true);
        fila("mobba", "mobba", 24, false);
        // In the state rows from here on, weight and unit stay empty because the test returns once
        // the label matches. No new load is sent, so they need no slow settling.
        QTest::newRow("btek overload")
            << QStringList{"--format", "btek", "--overload", "--weight", "5"} << 19 << ""
            << "" << T("\u25B2 SOBRECARGA") << QByteArray();
        QTest::newRow("pavone overload")
            << QStringList{"--format", "pavone", "--overload", "--weight", "5"} << 20 << ""
            << "" << T("\u25B2 SOBRECARGA") << QByteArray();
        QTest::newRow("flintec overload")
            << QStringList{"--format", "flintec", "--overload", "--weight", "5"} << 16 << ""
            << "" << T("\u25B2 SOBRECARGA") << QByteArray();
        QTest::newRow("condec error")
            << QStringList{"--format", "condec", "--error", "--weight", "5"} << 17 << ""
            << "" << T("\u2716 ERROR B\u00C1SCULA") << QByteArray();
        QTest::newRow("toledo overload")
            << QStringList{"--format", "toledo", "--overload", "--weight", "5"} << 7 << ""
            << "" << T("\u25B2 SOBRECARGA") << QByteArray();
        QTest::newRow("sma error")
            << QStringList{"--format", "sma", "--mode", "demand", "--commands", "W", "--error"}
            << 12 << ""
            << "" << T("\u2716 ERROR B\u00C1SCULA") << QByteArray();
        // A count of pieces is not a weight: the family is still recognised, but the label has to
        // say so.
        QTest::newRow("sbi pieces")
            << QStringList{"--format", "sbi", "--pieces", "--weight", "25"} << 10 << ""
            << "" << T("NO ES PESO") << QByteArray();
        QTest::newRow("xk3190 w overload")
            << QStringList{"--format", "xk3190-w", "--overload"} << 14 << ""
            << "" << T("\u25B2 SOBRECARGA") << QByteArray();
    }
    void familia_por_la_ventana() {
        QFETCH(QStringList, argumentos);
        QFETCH(int, protocolo);
        QFETCH(QString, peso);
        QFETCH(QString, unidad);
        QFETCH(QString, estado);
        QFETCH(QByteArray, carga);
        TBanco b(argumentos);
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        // Starting from 0, which no row expects, proves that the later selection came from the
        // automatic test.
        QCOMPARE(ProtocoloElegido(f.cbProtocolo), 0);
        // Must be set before the click, because the question is asked while the button's handler
        // runs.
        b.E.Dialogos->RespuestaPregunta = true;

        Pulsar(f, f.btnEjecutarDiagnostico);
        QVERIFY(f.FSerial->Connected());
        const QString log = f.memDiagnostico->toPlainText();
        // The name comes from the selector itself, so the log is checked against the text the
        // operator sees there.
        const QString nombre = NombreProtocolo(f.cbProtocolo, protocolo);
        QVERIFY2(log.contains(T("   [+] Coinciden con \"%1\": ").arg(nombre)), qPrintable(log));
        QVERIFY2(log.contains(T("   -> Protocolo seleccionado: \"%1\".").arg(nombre)),
                 qPrintable(log));
        QCOMPARE(b.E.Dialogos->Textos(QStringLiteral("Pregunta")).size(), 1);
        // Both ends are checked: a selector that changed without reaching the parser would leave
        // the frames read under the old protocol.
        QCOMPARE(ProtocoloElegido(f.cbProtocolo), protocolo);
        QCOMPARE(static_cast<int>(f.FParser->Protocolo()), protocolo);
        // The condition looks at the protocol, not the format, so each row of this protocol is
        // checked, including those that send no "=" frames.
        if (protocolo == static_cast<int>(TProtocoloBascula::pbXk3190Continuo)) {
            // The test cannot tell the "=" order: the stream is left to show it.
            QCOMPARE(f.FParser->OpcionesXk3190().Orden, TOrdenIgual::SegunFlujo);
            QVERIFY2(log.contains(T("   -> Orden de las tramas «=»: según el flujo.")),
                     qPrintable(log));
        }

        // A state row ends here; its unit is not compared.
        if (!estado.isEmpty()) {
            QTRY_VERIFY2_WITH_TIMEOUT(f.lblStatusEstabilidad->text() == estado,
                                      qPrintable(Visto(f)), kEsperaMs);
            return;
        }
        // The first weight has to be stable before the load changes; otherwise the "moving" label
        // awaited below could belong to the start-up and not to the new load.
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, peso), qPrintable(Visto(f)), kEsperaMs);
        QCOMPARE(f.lblUnidad->text(), unidad);
        if (carga.isEmpty())
            return; // the family's frames never say "moving"
        // A new load: the frames say the scale is moving, then it settles on the load.
        QVERIFY(b.Escala.Orden(carga));
        // This wait comes before the one for the final weight, since the label is gone once the
        // scale settles. The 1.5 settling in the row's arguments keeps it up long enough to be
        // seen.
        QTRY_VERIFY2_WITH_TIMEOUT(f.lblStatusEstabilidad->text() == T("\u25CC EN MOVIMIENTO"),
                                  qPrintable(Visto(f)), kEsperaMs);
        // Skips the five characters of "load ": "load 1.5" gives 1.5, awaited as "1.500". Both
        // conversions use the C locale, so the decimal point does not depend on the system.
        const double nueva = carga.mid(5).toDouble();
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, QString::number(nueva, 'f', 3)),
                                  qPrintable(Visto(f)), kEsperaMs);
    }
};

// The class has Q_OBJECT inside a .cpp, so its moc output must be included after it, as below.
PESALINK_APP_TEST_MAIN(TstE2eFamilias)
#include "tst_familias.moc"
