// A style for a tall scroll bar that is repainted often (a terminal's, with every
// line written): it draws the bar in strips. Qt splits any gradient fill taller
// than about a hundred rows among its thread pool and waits for the pool to finish,
// which costs two threads a round of wake-ups per repaint for a bar 16 pixels wide;
// a strip's fills stay on the painting thread.
#pragma once

#include <QProxyStyle>

class QScrollBar;

class TEstiloBarraEnFranjas : public QProxyStyle {
  public:
    // Rows of a strip, in device pixels: below the height at which Qt's fills are split.
    static constexpr int kFilasFranja = 90;

    // Draws Barra with the application's style, in strips; the style belongs to Barra.
    static void Aplicar(QScrollBar* Barra);

    void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Opcion,
                            QPainter* Pintor, const QWidget* Widget) const override;

  private:
    explicit TEstiloBarraEnFranjas(QStyle* Base);
};
