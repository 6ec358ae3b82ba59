/*
 * Holds one passing text beside the kept ones and sends every change through Pintar, which decides
 * what the label shows; the timer's end only clears the passing text and paints again.
 */
#include "AvisoVisor.h"

#include <QLabel>

#include "Controles.h"

TAvisoVisor::TAvisoVisor(QLabel* Etiqueta, QObject* Padre) : QObject(Padre), FEtiqueta(Etiqueta) {
    FEtiqueta->hide();
    FTimer.setSingleShot(true);
    FTimer.setInterval(DuracionMs);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Cleared before painting, because Pintar prefers the passing text while it is not empty.
        FPasajero.clear();
        Pintar();
    });
}

void TAvisoVisor::Mostrar(const QString& Texto) {
    FPasajero = Texto;
    FTimer.start();
    Pintar();
}

void TAvisoVisor::Poner(const QString& Clave, const QString& Texto) {
    if (FFijos.Poner(Clave, Texto))
        Pintar();
}

void TAvisoVisor::Pintar() {
    const QString t = FPasajero.isEmpty() ? FFijos.Texto() : FPasajero;
    FEtiqueta->setToolTip(t);
    FEtiqueta->setText(FEtiqueta->fontMetrics().elidedText(t, Qt::ElideRight, AnchoMaximo));
    AjustarEtiqueta(FEtiqueta);
    FEtiqueta->setVisible(!t.isEmpty());
}
