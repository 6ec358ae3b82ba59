// The XK3190 protocols' settings in the window: shown beside the selector for those
// two protocols only, each with what it uses, read from the file at start and saved
// with the other settings, given to the parser as the operator changes them.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "AppTest.h"
#include "PanelXk3190.h"
#include "SelectorProtocolo.h"
#include "uBasculaParser.h"

namespace {

bool Solapan(const QRect& a, const QRect& b) {
    const QRect i = a.intersected(b);
    return i.width() > 1 && i.height() > 2;
}

} // namespace

class TstXk3190 : public QObject {
    Q_OBJECT

  private slots:
    void visibleSegunProtocolo_data() {
        QTest::addColumn<int>("protocolo");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<bool>("orden");     // order and decimals: the continuous protocol
        QTest::addColumn<bool>("direccion"); // the command mode
        QTest::newRow("auto") << 0 << false << false << false;
        QTest::newRow("stx") << 13 << false << false << false;
        QTest::newRow("continuo") << 14 << true << true << false;
        QTest::newRow("comandos") << 15 << true << false << true;
    }
    void visibleSegunProtocolo() {
        QFETCH(int, protocolo);
        QFETCH(bool, panel);
        QFETCH(bool, orden);
        QFETCH(bool, direccion);
        TEntorno e;
        auto f = e.Crear();
        ElegirProtocolo(f->cbProtocolo, protocolo);
        TPanelXk3190& p = *f->pnlXk3190;
        QCOMPARE(!p.isHidden(), panel);
        QCOMPARE(p.cbXkOrden->isVisibleTo(&p), orden);
        QCOMPARE(p.spnXkDecimales->isVisibleTo(&p), orden);
        QCOMPARE(p.spnXkDireccion->isVisibleTo(&p), direccion);
        QCOMPARE(p.chkXkA22->isVisibleTo(&p), true);
        if (!panel)
            return;
        // Inside the panel, off each other, and the panel off its neighbours.
        QStringList mal;
        const QList<QWidget*> hijos = p.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* w : hijos) {
            if (!w->isVisibleTo(&p))
                continue;
            if (!p.rect().contains(w->geometry()))
                mal << w->objectName() + QStringLiteral("@%1+%2").arg(w->x()).arg(w->width());
            for (QWidget* v : hijos)
                if (v != w && v->isVisibleTo(&p) && Solapan(w->geometry(), v->geometry()))
                    mal << w->objectName() + u'/' + v->objectName();
            if (auto* l = qobject_cast<QLabel*>(w);
                l && l->fontMetrics().horizontalAdvance(l->text()) > l->width())
                mal << l->objectName();
        }
        for (QWidget* v :
             {static_cast<QWidget*>(f->chkSimulador), static_cast<QWidget*>(f->btnGuardarAjustes),
              static_cast<QWidget*>(f->gbProtocoloBascula), static_cast<QWidget*>(f->gbInfoSHB35)})
            if (Solapan(p.geometry(), v->geometry()))
                mal << v->objectName();
        QVERIFY2(mal.isEmpty(), qPrintable(mal.join(u' ')));
    }

    void seLeenAlArrancarYSeGuardan() {
        TEntorno e;
        e.EscribirIni("[Bascula]\r\nProtocolo=14\r\n[XK3190]\r\nOrdenIgual=1\r\nA22=1\r\n"
                      "Direccion=5\r\nDecimalesSinPunto=3\r\n");
        auto f = e.Crear();
        TPanelXk3190& p = *f->pnlXk3190;
        QCOMPARE(ProtocoloElegido(f->cbProtocolo), 14);
        QVERIFY(!p.isHidden());
        QCOMPARE(p.cbXkOrden->currentIndex(), 1);
        QVERIFY(p.chkXkA22->isChecked());
        QCOMPARE(p.spnXkDireccion->value(), 5);
        QCOMPARE(p.spnXkDecimales->value(), 3);
        QCOMPARE(f->FParser->OpcionesXk3190(), p.Opciones());

        // Changed by the operator: the parser has it at once, the file on saving.
        p.cbXkOrden->setCurrentIndex(0);
        p.spnXkDecimales->setValue(1);
        QCOMPARE(f->FParser->OpcionesXk3190().Orden, TOrdenIgual::Invertido);
        QCOMPARE(f->FParser->OpcionesXk3190().Decimales, 1);
        QCOMPARE(ValorIni(e.LeerIni(), QStringLiteral("OrdenIgual")), QStringLiteral("1"));
        f->btnGuardarAjustes->click();
        const QByteArray ini = e.LeerIni();
        QCOMPARE(ValorIni(ini, QStringLiteral("OrdenIgual")), QStringLiteral("0"));
        QCOMPARE(ValorIni(ini, QStringLiteral("DecimalesSinPunto")), QStringLiteral("1"));
        QCOMPARE(ValorIni(ini, QStringLiteral("Direccion")), QStringLiteral("5"));
        QCOMPARE(ValorIni(ini, QStringLiteral("Protocolo")), QStringLiteral("14"));
    }

    // With polling on, the command mode's request is offered as the polling command;
    // a new address makes a new request, one the operator typed stays.
    void laPeticionSigueLaDireccion() {
        TEntorno e;
        auto f = e.Crear();
        TPanelXk3190& p = *f->pnlXk3190;
        f->chkPolling->setChecked(true);
        ElegirProtocolo(f->cbProtocolo, 15);
        QCOMPARE(f->TextoPollingCmd(), String(u"\x02"
                                              u"AB03\x03"));
        p.spnXkDireccion->setValue(9);
        QCOMPARE(f->TextoPollingCmd(), String(u"\x02"
                                              u"IB0B\x03"));
        p.chkXkA22->setChecked(true);
        QCOMPARE(f->TextoPollingCmd(), String(u"\x02"
                                              u"IR1;\x03"));
        f->SetTextoPollingCmd(u"W\r\n");
        p.spnXkDireccion->setValue(2);
        QCOMPARE(f->TextoPollingCmd(), String(u"W\r\n"));
        QCOMPARE(f->FParser->OpcionesXk3190().Direccion, 2);
    }
};

PESALINK_APP_TEST_MAIN(TstXk3190)
#include "tst_xk3190.moc"
