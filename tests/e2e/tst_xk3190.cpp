// The XK3190 indicators from the virtual scale through the real window: the protocol
// and its settings chosen on the settings page as a user of that indicator would, the
// command mode asked by polling at its address; the display then shows the weight,
// a new load moving and then settled, and the overload the "W" frame sends.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "PanelXk3190.h"
#include "SelectorProtocolo.h"
#include "Vscale.h"
#include "uBasculaParser.h"
#include "uSerialComm.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

QString Visto(const TfrmMainBascula& f) {
    return f.lblPesoDigital->text() + u' ' + f.lblStatusEstabilidad->text() + u' ' +
           f.lblUltimaTrama->text();
}

} // namespace

class TstE2eXk3190 : public QObject {
    Q_OBJECT

  private slots:
    void xk3190_por_la_ventana_data() {
        QTest::addColumn<QStringList>("argumentos");
        QTest::addColumn<int>("protocolo");
        QTest::addColumn<int>("orden");     // the "=" order on the panel: 0 reversed, 1 normal
        QTest::addColumn<int>("direccion"); // the command mode's address
        QTest::addColumn<bool>("a22");
        QTest::addColumn<QString>("peso"); // stable weight shown; empty for a state
        QTest::addColumn<QString>("estado");
        QTest::addColumn<QByteArray>("carga");
        const QStringList lento{"--settle", "1.5"};
        QTest::newRow("doce bytes")
            << (QStringList{"--format", "xk3190", "--weight", "12.5"} + lento) << 14 << 0 << 1
            << false << "12.500"
            << "" << QByteArray("load 3");
        QTest::newRow("igual invertido")
            << (QStringList{"--format", "xk3190-inv", "--weight", "4.25"} + lento) << 14 << 0 << 1
            << false << "4.250"
            << "" << QByteArray("load 7");
        QTest::newRow("igual normal")
            << (QStringList{"--format", "xk3190-normal", "--weight", "4.25"} + lento) << 14 << 1
            << 1 << false << "4.250"
            << "" << QByteArray("load 7");
        // The automatic reading: the stream shows its order as the load settles.
        QTest::newRow("igual invertido auto")
            << (QStringList{"--format", "xk3190-inv", "--weight", "12.345"} + lento) << 0 << 0 << 1
            << false << "12.345"
            << "" << QByteArray("load 2");
        QTest::newRow("w") << (QStringList{"--format", "xk3190-w", "--weight", "4.139"} + lento)
                           << 14 << 0 << 1 << false << "4.139"
                           << "" << QByteArray("load 9");
        QTest::newRow("w sobrecarga")
            << QStringList{"--format", "xk3190-w", "--overload"} << 14 << 0 << 1 << false << ""
            << T("\u25B2 SOBRECARGA") << QByteArray();
        QTest::newRow("comandos")
            << (QStringList{"--format", "xk3190-cmd", "--address", "3", "--weight", "6.5"} + lento)
            << 15 << 0 << 3 << false << "6.500"
            << "" << QByteArray("load 1.5");
        QTest::newRow("comandos a22")
            << (QStringList{"--format", "xk3190-cmd", "--a22", "--weight", "6.5"} + lento) << 15
            << 0 << 1 << true << "6.500"
            << "" << QByteArray("load 1.5");
    }
    void xk3190_por_la_ventana() {
        QFETCH(QStringList, argumentos);
        QFETCH(int, protocolo);
        QFETCH(int, orden);
        QFETCH(int, direccion);
        QFETCH(bool, a22);
        QFETCH(QString, peso);
        QFETCH(QString, estado);
        QFETCH(QByteArray, carga);
        TBanco b(argumentos);
        QVERIFY2(b.Listo(), qPrintable(b.Escala.Fallo()));
        TfrmMainBascula& f = *b.F;

        // The settings page, as the operator sets it.
        const bool sondeo = protocolo == static_cast<int>(TProtocoloBascula::pbXk3190Comandos);
        f.chkPolling->setChecked(sondeo);
        ElegirProtocolo(f.cbProtocolo, protocolo);
        f.pnlXk3190->cbXkOrden->setCurrentIndex(orden);
        f.pnlXk3190->spnXkDireccion->setValue(direccion);
        f.pnlXk3190->chkXkA22->setChecked(a22);
        if (sondeo)
            QCOMPARE(f.TextoPollingCmd(), PeticionXk3190(f.FParser->OpcionesXk3190()));

        Pulsar(f, f.btnConectar);
        QVERIFY(f.FSerial->Connected());
        QCOMPARE(static_cast<int>(f.FParser->Protocolo()), protocolo);
        if (!estado.isEmpty()) {
            QTRY_VERIFY2_WITH_TIMEOUT(f.lblStatusEstabilidad->text() == estado,
                                      qPrintable(Visto(f)), kEsperaMs);
            return;
        }
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, peso), qPrintable(Visto(f)), kEsperaMs);
        QCOMPARE(f.lblUnidad->text(), QStringLiteral("kg"));
        QCOMPARE(f.FParser->TramasRechazadas(), 0u);
        QVERIFY(b.Escala.Orden(carga));
        QTRY_VERIFY2_WITH_TIMEOUT(f.lblStatusEstabilidad->text() == T("\u25CC EN MOVIMIENTO"),
                                  qPrintable(Visto(f)), kEsperaMs);
        const double nueva = carga.mid(5).toDouble();
        QTRY_VERIFY2_WITH_TIMEOUT(MuestraEstable(f, QString::number(nueva, 'f', 3)),
                                  qPrintable(Visto(f)), kEsperaMs);
    }
};

PESALINK_APP_TEST_MAIN(TstE2eXk3190)
#include "tst_xk3190.moc"
