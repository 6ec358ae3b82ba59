#include "AvisoVisor.h"

#include <QLabel>

#include "Controles.h"

TAvisoVisor::TAvisoVisor(QLabel* Etiqueta, QObject* Padre) : QObject(Padre), FEtiqueta(Etiqueta) {
    FEtiqueta->hide();
    FTimer.setSingleShot(true);
    FTimer.setInterval(DuracionMs);
    connect(&FTimer, &QTimer::timeout, this, [this] { FEtiqueta->hide(); });
}

void TAvisoVisor::Mostrar(const QString& Texto) {
    FEtiqueta->setText(Texto);
    AjustarEtiqueta(FEtiqueta);
    FEtiqueta->show();
    FTimer.start();
}
