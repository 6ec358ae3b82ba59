#include "RitmoPintado.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

TRitmoPintado::TRitmoPintado(QWidget* Ventana, int PeriodoMs, int DemoraMs)
    : FVentana(Ventana), FPeriodoMs(PeriodoMs), FDemoraMs(DemoraMs) {
    FRespaldo.setSingleShot(true);
    FRespaldo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FRespaldo, &QTimer::timeout, &FRespaldo, [this] { Pintar(); });
}

bool TRitmoPintado::Aplazar(const QEvent* Evento) {
    if (Evento->type() != QEvent::UpdateRequest)
        return false;
    if (!FInmediato && FUltimo.isValid() && FUltimo.elapsed() < FPeriodoMs) {
        // The widgets' dirty regions add up meanwhile; one late request paints them
        // all, and Qt posts no other while this one seems pending.
        if (!FRespaldo.isActive())
            FRespaldo.start(FPeriodoMs - static_cast<int>(FUltimo.elapsed()) + FDemoraMs);
        return true;
    }
    FInmediato = false;
    FUltimo.start();
    FRespaldo.stop();
    return false;
}

void TRitmoPintado::Entrada(const QEvent* Evento) {
    if (!Evento->isInputEvent())
        return;
    // Typing or clicking while a scale streams must not feel the pacing: what the
    // input changes, and anything waiting, is painted with the input's own repaint.
    FInmediato = true;
    if (FRespaldo.isActive())
        Pintar();
}

void TRitmoPintado::Latido() {
    if (FRespaldo.isActive() && FUltimo.elapsed() >= FPeriodoMs)
        Pintar();
}

void TRitmoPintado::Pintar() {
    FRespaldo.stop();
    QCoreApplication::postEvent(FVentana, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
