#include "RitmoPintado.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <utility>

TRitmoPintado::TRitmoPintado(QWidget* Ventana, int PeriodoMs, int DemoraMs, TPonerTexto PonerTexto)
    : FVentana(Ventana), FPeriodoMs(PeriodoMs), FDemoraMs(DemoraMs),
      FPonerTexto(PonerTexto ? std::move(PonerTexto)
                             : [](QLabel* l, const QString& t) { l->setText(t); }) {
    FRespaldo.setSingleShot(true);
    FRespaldo.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FRespaldo, &QTimer::timeout, &FRespaldo, [this] { Pintar(); });
}

bool TRitmoPintado::PintaAhora() const {
    return FInmediato || !FUltimo.isValid() || FUltimo.elapsed() >= FPeriodoMs;
}

void TRitmoPintado::Esperar() {
    if (!FRespaldo.isActive())
        FRespaldo.start(FPeriodoMs - static_cast<int>(FUltimo.elapsed()) + FDemoraMs);
}

bool TRitmoPintado::Aplazar(const QEvent* Evento) {
    if (Evento->type() != QEvent::UpdateRequest)
        return false;
    if (!PintaAhora()) {
        // The widgets' dirty regions add up meanwhile; one late request paints them
        // all, and Qt posts no other while this one seems pending.
        Esperar();
        return true;
    }
    // Kept texts go with any repaint, not only the one that was waiting for them.
    PonerTextos();
    // A repaint of a change that came by itself, with no batch (the LED going off)
    // starts no period: a slow scale's next batch, due about then, would wait behind
    // it for a timer of its own.
    if (!(std::exchange(FInmediato, false) && std::exchange(FSinPeriodo, false)) ||
        !FUltimo.isValid())
        FUltimo.start();
    FSinPeriodo = false;
    FRespaldo.stop();
    return false;
}

void TRitmoPintado::Entrada(const QEvent* Evento) {
    if (!Evento->isInputEvent())
        return;
    // Typing or clicking while a scale streams must not feel the pacing: what the
    // input changes, and anything waiting, is painted with the input's own repaint.
    PintarYa();
}

void TRitmoPintado::PintarYa(bool EmpiezaPeriodo) {
    // Without a period only if nothing asked since the last repaint starts one.
    FSinPeriodo = !EmpiezaPeriodo && (!FInmediato || FSinPeriodo);
    FInmediato = true;
    if (FRespaldo.isActive())
        Pintar();
}

void TRitmoPintado::Llegada() {
    // Within a delay of a period counts as a period: the gap between two frames of
    // a slow scale jitters around it.
    const bool lenta = !FLlegada.isValid() || FLlegada.elapsed() >= FPeriodoMs - FDemoraMs;
    FLlegada.start();
    if (lenta)
        PintarYa();
}

void TRitmoPintado::Latido() {
    if (FRespaldo.isActive() && FUltimo.elapsed() >= FPeriodoMs)
        Pintar();
}

void TRitmoPintado::TextoAlPintar(QLabel* Etiqueta, const QString& Texto) {
    if (PintaAhora()) {
        OlvidarTexto(Etiqueta);
        FPonerTexto(Etiqueta, Texto);
        return;
    }
    const auto it = std::find_if(FTextos.begin(), FTextos.end(),
                                 [Etiqueta](const auto& t) { return t.first == Etiqueta; });
    if (it == FTextos.end())
        FTextos.emplace_back(Etiqueta, Texto);
    else
        it->second = Texto;
    Esperar();
}

void TRitmoPintado::OlvidarTexto(const QLabel* Etiqueta) {
    std::erase_if(FTextos, [Etiqueta](const auto& t) { return t.first == Etiqueta; });
}

void TRitmoPintado::PonerTextos() {
    // Taken out first: setting a text may come back here through an event.
    for (const auto& [etiqueta, texto] : std::exchange(FTextos, {}))
        FPonerTexto(etiqueta, texto);
}

void TRitmoPintado::Pintar() {
    FRespaldo.stop();
    PonerTextos();
    QCoreApplication::postEvent(FVentana, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}
