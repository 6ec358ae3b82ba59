// Weighing against the virtual scale: the live weight through several frame formats,
// and zero and tare carried out by the scale itself.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "Vscale.h"
#include "uSerialComm.h"

class TstE2ePesaje : public QObject {
    Q_OBJECT

  private slots:
    void peso_estable_de_la_bascula_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("peso");
        QTest::addColumn<QString>("trama");
        // The generic and A&D frames name their stability; SICS and Ohaus frames
        // only through the history of readings.
        QTest::newRow("generic") << QStringList{"--format", "generic", "--weight", "5"} << "5.000"
                                 << "ST,GS,+   5.000kg";
        QTest::newRow("and") << QStringList{"--format", "and", "--weight", "12.45"} << "12.450"
                             << "ST,+0012.450 kg";
        QTest::newRow("sics") << QStringList{"--format", "sics", "--weight", "0.75"} << "0.750"
                              << "S S      0.750 kg";
        QTest::newRow("ohaus") << QStringList{"--format", "ohaus", "--weight", "21.3"} << "21.300"
                               << "21.300 kg";
    }
    void peso_estable_de_la_bascula() {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, peso);
        QFETCH(QString, trama);
        TBanco b(argumentos);
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;

        Pulsar(f, f.btnConectar);
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(f.lblEstadoConexion->text(),
                 QStringLiteral("CONECTADO (%1)").arg(b.Escala.Puerto()));

        QTRY_VERIFY2_WITH_TIMEOUT(
            MuestraEstable(f, peso),
            qPrintable(f.lblPesoDigital->text() + u' ' + f.lblStatusEstabilidad->text()),
            kEsperaMs);
        QCOMPARE(f.lblUnidad->text(), QStringLiteral("kg"));
        QCOMPARE(f.lblBruto->text(), QStringLiteral("BRUTO: %1 kg").arg(peso));
        QCOMPARE(f.lblTara->text(), QStringLiteral("TARA: 0.000 kg"));
        // The last frame's text is set with the repaint that shows it, within a period.
        QTRY_VERIFY2_WITH_TIMEOUT(UltimaTramaEs(f, trama), qPrintable(f.lblUltimaTrama->text()),
                                  kEsperaMs);
        QVERIFY(f.lblBytesRx->text() != QStringLiteral("Bytes RX: 0"));
    }

    // The zero reaches the scale: its own frames read 0 from then on, and a load
    // put on later is weighed from the new zero, not from the empty platform.
    void cero_en_la_bascula() {
        TBanco b({"--weight", "5"});
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        Pulsar(f, f.btnConectar);
        QTRY_VERIFY_WITH_TIMEOUT(MuestraEstable(f, "5.000"), kEsperaMs);

        Pulsar(f, f.btnCero);
        QTRY_VERIFY2_WITH_TIMEOUT(UltimaTramaEs(f, "ST,GS,+   0.000kg"),
                                  qPrintable(f.lblUltimaTrama->text()), kEsperaMs);
        QTRY_VERIFY_WITH_TIMEOUT(MuestraEstable(f, "0.000"), kEsperaMs);

        QVERIFY(b.Escala.Orden("load 8"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            MuestraEstable(f, "3.000"),
            qPrintable(f.lblPesoDigital->text() + u' ' + f.lblStatusEstabilidad->text()),
            kEsperaMs);
        QCOMPARE(f.lblBruto->text(), QStringLiteral("BRUTO: 3.000 kg"));
        QCOMPARE(f.lblTara->text(), QStringLiteral("TARA: 0.000 kg"));
    }

    // TARA tares in the window and sends "T". A scale that obeys tares itself and sends
    // net weights (NT), which the window must not tare a second time; one that ignores
    // it keeps sending the gross (GS), from which the window takes its tare. Both show
    // the same weights. BORRAR TARA then clears the window's tare only: the first scale
    // still holds its own and weighs the net, the second is back to its gross.
    void tara_en_la_bascula_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<QString>("tramaTarada");
        QTest::addColumn<QString>("tramaCargada");
        QTest::addColumn<QString>("netoTrasF4");
        QTest::addColumn<QString>("taraTrasF4");
        QTest::newRow("obeys T") << QStringList{"--weight", "5"} << "ST,NT,+   0.000kg"
                                 << "ST,NT,+   2.000kg"
                                 << "2.000"
                                 << "5.000";
        QTest::newRow("ignores T")
            << QStringList{"--weight", "5", "--ignore-tare"} << "ST,GS,+   5.000kg"
            << "ST,GS,+   7.000kg"
            << "7.000"
            << "0.000";
    }
    void tara_en_la_bascula() {
        QFETCH(QStringList, argumentos);
        QFETCH(QString, tramaTarada);
        QFETCH(QString, tramaCargada);
        TBanco b(argumentos);
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;
        Pulsar(f, f.btnConectar);
        QTRY_VERIFY_WITH_TIMEOUT(MuestraEstable(f, "5.000"), kEsperaMs);

        Pulsar(f, f.btnTara);
        QCOMPARE(f.lblTara->text(), QStringLiteral("TARA: 5.000 kg"));
        // A frame sent after the scale saw the "T" (or would have).
        f.lblUltimaTrama->clear();
        QTRY_VERIFY2_WITH_TIMEOUT(UltimaTramaEs(f, tramaTarada),
                                  qPrintable(f.lblUltimaTrama->text()), kEsperaMs);
        QVERIFY(MuestraEstable(f, "0.000"));

        QVERIFY(b.Escala.Orden("load 7"));
        QTRY_VERIFY2_WITH_TIMEOUT(
            UltimaTramaEs(f, tramaCargada) && MuestraEstable(f, "2.000"),
            qPrintable(f.lblUltimaTrama->text() + u' ' + f.lblPesoDigital->text()), kEsperaMs);
        QCOMPARE(f.lblBruto->text(), QStringLiteral("BRUTO: 7.000 kg"));
        QCOMPARE(f.lblTara->text(), QStringLiteral("TARA: 5.000 kg"));

        QFETCH(QString, netoTrasF4);
        QFETCH(QString, taraTrasF4);
        Pulsar(f, f.btnBorrarTara);
        const auto trasF4 = [&] {
            return MuestraEstable(f, netoTrasF4) &&
                   f.lblBruto->text() == QStringLiteral("BRUTO: 7.000 kg") &&
                   f.lblTara->text() == QStringLiteral("TARA: %1 kg").arg(taraTrasF4);
        };
        QVERIFY2(trasF4(), qPrintable(f.lblPesoDigital->text() + u' ' + f.lblBruto->text()));
        // And so it stays with the frames that follow.
        f.lblUltimaTrama->clear();
        QTRY_VERIFY2_WITH_TIMEOUT(UltimaTramaEs(f, tramaCargada),
                                  qPrintable(f.lblUltimaTrama->text()), kEsperaMs);
        QVERIFY2(trasF4(), qPrintable(f.lblPesoDigital->text() + u' ' + f.lblBruto->text()));
        // Only where the scale holds a tare is the operator told why it stays.
        QCOMPARE(f.memTerminal->toPlainText().contains(QString::fromUtf8(
                     "[INFO] La báscula mantiene su tara: bórrala en la báscula.")),
                 taraTrasF4 != QStringLiteral("0.000"));
    }
};

PESALINK_APP_TEST_MAIN(TstE2ePesaje)
#include "tst_pesaje.moc"
