// Pesalink: one window that reads a weighing scale over a serial line.
#include <QStyleFactory>

#include "Aplicacion.h"
#include "frm_MainBascula.h"

int main(int argc, char** argv) {
    TAplicacion app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    auto dialogos = std::make_shared<TDialogosQt>();
    app.OnExcepcion = [dialogos](const QString& texto) { dialogos->Error(texto); };

    TfrmOpciones opciones;
    opciones.Dialogos = dialogos;
    TfrmMainBascula frmMainBascula(std::move(opciones));
    frmMainBascula.show();
    return app.exec();
}
