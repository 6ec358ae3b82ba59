// A window's repaints, at most one per period. A streaming scale changes a few
// labels with every batch; painting costs far more than the change, and no eye
// follows more than a few readings a second. A repaint asked for too soon waits
// and is done by the first Latido after the period (the caller's next batch, so it
// costs no wake-up of its own) or, once the line has gone quiet, by a timer a
// little later. What the user does is answered at once: after input, the waiting
// repaint and the next one go without waiting.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

class QEvent;
class QLabel;
class QWidget;

class TRitmoPintado {
  public:
    using TPonerTexto = std::function<void(QLabel*, const QString&)>;

    // Ventana: the top-level widget whose update requests pass through Aplazar.
    // A waiting repaint is done at most DemoraMs after its period has run out.
    // PonerTexto sets a label's text for the window (QLabel::setText if not given).
    TRitmoPintado(QWidget* Ventana, int PeriodoMs, int DemoraMs, TPonerTexto PonerTexto = {});

    // For the window's event(): true when Evento is an update request that waits.
    bool Aplazar(const QEvent* Evento);
    // Something arrived: a waiting repaint whose period has run out is done now.
    void Latido();
    // Data arrived (before it is shown). What comes more slowly than the pace, a
    // scale sending ten frames a second, is painted as it comes: its frames are
    // about a period apart, and making each wait a little for its turn would only
    // cost a timer's wake-up of its own.
    void Llegada();
    // For an event filter that sees the user's input (keys, mouse, wheel, touch)
    // before it is delivered; other events are ignored.
    void Entrada(const QEvent* Evento);
    // A change that is only seen if painted as it happens (a LED's blink): the
    // waiting repaint, or the next one, goes now. EmpiezaPeriodo false: the change
    // came alone, not with received data, and the repaint that shows it leaves the
    // pace as it was.
    void PintarYa(bool EmpiezaPeriodo = true);

    // A label's text that only matters once it is painted (a counter, the last
    // frame of a stream). Setting a text costs more than painting it (a relayout
    // request, an accessibility event, a measuring), and of fifty a second only the
    // ten painted are ever seen: when no repaint may go now, the latest text for
    // each label is kept and set just before the repaint that shows it.
    void TextoAlPintar(QLabel* Etiqueta, const QString& Texto);
    // The label's text was set directly: a text kept for it must not overwrite it.
    void OlvidarTexto(const QLabel* Etiqueta);

    int PeriodoMs() const { return FPeriodoMs; }
    int DemoraMs() const { return FDemoraMs; }

  private:
    bool PintaAhora() const;
    void Esperar();
    void PonerTextos();
    void Pintar();

    QWidget* FVentana;
    int FPeriodoMs;
    int FDemoraMs;
    TPonerTexto FPonerTexto;
    QElapsedTimer FUltimo;   // since the last repaint let through
    QElapsedTimer FLlegada;  // since data last arrived
    QTimer FRespaldo;        // running exactly while a repaint or a text waits
    bool FInmediato = false; // input came: the next repaint does not wait
    bool FSinPeriodo = false; // and it starts no period
    std::vector<std::pair<QLabel*, QString>> FTextos; // kept for the next repaint
};
