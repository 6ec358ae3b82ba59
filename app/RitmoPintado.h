// A window's repaints, at most one per period. A streaming scale changes a few
// labels with every batch; painting costs far more than the change, and no eye
// follows more than a few readings a second. A repaint asked for too soon waits
// and is done by the first Latido after the period (the caller's next batch, so it
// costs no wake-up of its own) or, once the line has gone quiet, by a timer a
// little later. What the user does is answered at once: after input, the waiting
// repaint and the next one go without waiting.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

class QEvent;
class QWidget;

class TRitmoPintado {
  public:
    // Ventana: the top-level widget whose update requests pass through Aplazar.
    // A waiting repaint is done at most DemoraMs after its period has run out.
    TRitmoPintado(QWidget* Ventana, int PeriodoMs, int DemoraMs);

    // For the window's event(): true when Evento is an update request that waits.
    bool Aplazar(const QEvent* Evento);
    // Something arrived: a waiting repaint whose period has run out is done now.
    void Latido();
    // For an event filter that sees the user's input (keys, mouse, wheel, touch)
    // before it is delivered; other events are ignored.
    void Entrada(const QEvent* Evento);

    int PeriodoMs() const { return FPeriodoMs; }
    int DemoraMs() const { return FDemoraMs; }

  private:
    void Pintar();

    QWidget* FVentana;
    int FPeriodoMs;
    int FDemoraMs;
    QElapsedTimer FUltimo; // since the last repaint let through
    QTimer FRespaldo;      // running exactly while a repaint waits
    bool FInmediato = false; // input came: the next repaint does not wait
};
