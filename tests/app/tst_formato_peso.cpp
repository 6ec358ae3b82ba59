// The weight pattern shared by the display and the history.
#include "AppTest.h"
#include "FormatoPeso.h"

// FormatoPeso turns a value, a count of decimals and a separator into text; the table fixes its
// rounding and sign rules. TFormatosRecientes is then held to the same answers.
class TstFormatoPeso : public QObject {
    Q_OBJECT
  private slots:
    void formato_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<int>("decimales");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("three decimals pad") << 12.45 << 3 << "12.450";
        QTest::newRow("negative keeps minus") << -0.5 << 2 << "-0.50";
        // The half is judged on the digits as written, 12.34|5, so it goes up whatever the nearest
        // double holds.
        QTest::newRow("rounds the decimal text, not the binary") << 12.345 << 2 << "12.35";
        QTest::newRow("half away from zero, negative") << -2.5 << 0 << "-3";
        // The dropped 5 carries through every 9, so the text grows by one integer digit.
        QTest::newRow("carry into a new digit") << 999.9995 << 3 << "1000.000";
        QTest::newRow("tiny rounds up") << 0.0005 << 3 << "0.001";
        QTest::newRow("tiny rounds to zero") << 0.00004 << 3 << "0.000";
        // The sign depends on the rounded digits: -0.0004 leaves only zeros.
        QTest::newRow("negative rounding to zero has no sign") << -0.0004 << 3 << "0.000";
        QTest::newRow("zero") << 0.0 << 3 << "0.000";
        QTest::newRow("no decimals, no separator") << 12.5 << 0 << "13";
        QTest::newRow("negative decimals act as none") << 7.2 << -1 << "7";
        QTest::newRow("large value, no grouping") << 1234567.891 << 1 << "1234567.9";
        QTest::newRow("more decimals than digits") << 1.5 << 6 << "1.500000";
    }
    void formato() {
        QFETCH(double, valor);
        QFETCH(int, decimales);
        QFETCH(QString, esperado);
        QCOMPARE(FormatoPeso(valor, decimales, u'.'), esperado);
    }
    void separadorDelLocale() {
        QCOMPARE(FormatoPeso(12.345, 3, u','), QStringLiteral("12,345"));
        QCOMPARE(FormatoPeso(-0.5, 2, u','), QStringLiteral("-0,50"));
    }
    // The kept texts answer exactly as formatting anew, whatever changes between
    // calls: the value, the decimals, the separator, more values than it keeps.
    void recientesComoFormatoNuevo() {
        struct TCaso {
            double Valor;
            int Decimales;
            QChar Separador;
        };
        // Neighbours differ in one argument where possible. -0.0 and 0.0 compare equal, and NaN
        // never equals itself, so both are hard cases for a lookup by value.
        const TCaso casos[] = {
            {12.45, 3, u'.'}, {12.45, 3, u','}, {12.45, 2, u'.'}, {-0.0, 3, u'.'},
            {0.0, 3, u'.'},   {0.0, -1, QChar()}, {1.5, 0, u'.'}, {2.5, 0, u'.'},
            {3.5, 0, u'.'},   {4.5, 0, u'.'},   {12.45, 3, u'.'}, {qQNaN(), 3, u'.'},
            {qQNaN(), 3, u'.'}, {-7.25, 1, u','},
        };
        TFormatosRecientes r;
        // The second round starts with the texts kept from the first.
        for (int vuelta = 0; vuelta < 2; ++vuelta)
            for (const TCaso& c : casos)
                QCOMPARE(r.Formato(c.Valor, c.Decimales, c.Separador),
                         FormatoPeso(c.Valor, c.Decimales, c.Separador));
    }
};

PESALINK_APP_TEST_MAIN(TstFormatoPeso)
#include "tst_formato_peso.moc"
