// The real message boxes and save dialog: their caption, and Qt's own texts in
// Spanish whatever the system's language.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include "AppTest.h"

namespace {

// Runs inspect on the modal box once it is open, then lets close end it.
void AlAbrirCaja(std::function<void(QWidget*)> inspeccionar) {
    // The timer fires only once an event loop runs, so call this before the code that opens the
    // box: the box's own modal loop then runs the lambda. The inspector has to close the box,
    // because the call that opened it blocks until then.
    QTimer::singleShot(0, [inspeccionar] {
        QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
        inspeccionar(QApplication::activeModalWidget());
    });
}

// Hidden buttons are left out, and sorting makes the result independent of the order in which the
// platform's style lays the buttons out.
QStringList TextosBotones(QWidget* caja) {
    QStringList r;
    for (QAbstractButton* b : caja->findChildren<QAbstractButton*>())
        if (b->isVisible())
            r << b->text();
    r.sort();
    return r;
}

} // namespace

class TstCajas : public QObject {
    Q_OBJECT
  private slots:
    void catalogoCompiladoEnElPrograma() {
        QVERIFY(QFile::exists(QStringLiteral(":/traducciones/qtbase_es.qm")));
        QVERIFY(AplicacionDePrueba()->TraduccionCargada());
    }

    void mensajeConElTituloDeLaAplicacion() {
        QString titulo;
        QStringList botones;
        // Capturing locals by reference works because Mensaje returns only after the box has
        // closed, so they are still alive when the lambda runs.
        AlAbrirCaja([&](QWidget* caja) {
            titulo = caja->windowTitle();
            botones = TextosBotones(caja);
            static_cast<QMessageBox*>(caja)->accept();
        });
        TDialogosQt().Mensaje(QStringLiteral("Hola"));
        QCOMPARE(titulo, QString::fromUtf8("Comunicación Pesalink RS232"));
        QCOMPARE(botones, QStringList{QStringLiteral("Aceptar")});
    }

    void preguntaSiNo_data() {
        QTest::addColumn<bool>("si");
        QTest::newRow("Sí") << true;
        QTest::newRow("No") << false;
    }
    void preguntaSiNo() {
        QFETCH(bool, si);
        QString titulo;
        QStringList botones;
        AlAbrirCaja([&](QWidget* caja) {
            auto* box = static_cast<QMessageBox*>(caja);
            titulo = box->windowTitle();
            botones = TextosBotones(box);
            // Clicking the real button, unlike accept(), records which one was chosen, and that is
            // what Pregunta turns into its bool.
            box->button(si ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        QCOMPARE(TDialogosQt().Pregunta(QStringLiteral("¿Seguro?")), si);
        QCOMPARE(titulo, QString::fromUtf8("Comunicación Pesalink RS232"));
        // The ampersands mark the keyboard mnemonics and are part of the text; "&No" sorts before
        // "&Sí".
        QCOMPARE(botones, (QStringList{QStringLiteral("&No"), QString::fromUtf8("&Sí")}));
    }

    void errorConElTituloDeLaAplicacion() {
        QString titulo;
        AlAbrirCaja([&](QWidget* caja) {
            titulo = caja->windowTitle();
            static_cast<QMessageBox*>(caja)->accept();
        });
        TDialogosQt().Error(QStringLiteral("Mal"));
        QCOMPARE(titulo, QString::fromUtf8("Comunicación Pesalink RS232"));
    }

    void dialogoGuardarEnEspanol() {
        QString titulo;
        QStringList botones;
        QString aceptar;
        AlAbrirCaja([&](QWidget* caja) {
            // Reading labels and child buttons this way needs the dialog to be made of Qt widgets.
            // Everything is copied out before reject() ends it.
            auto* dlg = static_cast<QFileDialog*>(caja);
            titulo = dlg->windowTitle();
            aceptar = dlg->labelText(QFileDialog::Accept);
            for (auto* caja2 : dlg->findChildren<QDialogButtonBox*>())
                for (QAbstractButton* b : caja2->buttons())
                    botones << b->text();
            dlg->reject();
        });
        const TDialogoGuardar d{QStringLiteral("Guardar capturas de peso"),
                                QStringLiteral("Archivos CSV (*.csv)|*.csv"),
                                QStringLiteral("csv")};
        // A cancelled dialog gives nullopt, even though a file name was proposed.
        QCOMPARE(TDialogosQt().GuardarArchivo(d, QStringLiteral("pesadas.csv")), std::nullopt);
        QCOMPARE(titulo, QStringLiteral("Guardar capturas de peso"));
        QCOMPARE(aceptar, QStringLiteral("&Guardar"));
        // Button order varies with the style, so the list is sorted: '&' comes before 'C', which
        // puts "&Guardar" first.
        botones.sort();
        QCOMPARE(botones, (QStringList{QStringLiteral("&Guardar"), QStringLiteral("Cancelar")}));
    }
};

PESALINK_APP_TEST_MAIN(TstCajas)
#include "tst_cajas.moc"
