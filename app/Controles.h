// Small widgets the window needs that Qt lacks as such: a filled circle, a label
// that lays out only what shows, a page control with a fixed client area, and edge
// docking that moves nothing else.
#pragma once

#include <QColor>
#include <QLabel>
#include <QMargins>
#include <QWidget>

class QTabBar;

// A label's or button's text colour; no repaint when it already has it.
void ColorTexto(QWidget* w, const QColor& c);

// A circle filled with one colour, outlined in black.
class TShape : public QWidget {
public:
    explicit TShape(QWidget* Parent);
    QColor Brush() const { return FBrush; }
    void SetBrush(const QColor& c); // repaints only when the colour changes

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor FBrush = Qt::white;
};

// The last-frame label: its text on one line, each run of line ends (between two
// frames of a batch, or inside one frame, as NCI's weight and status lines) shown as
// " ¶ ", so a frame of two lines never squeezes into a slot of one. Only as much of
// the text as reaches the area being painted is laid out: a batch of many frames
// would otherwise be shaped whole at each paint. Its size hint is that one line's.
class TEtiquetaRecortada : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Texto as it shows: each run of CR and LF as one separator; at most Max
    // characters of it when Max is not negative.
    static QString EnUnaLinea(const QString& Texto, qsizetype Max = -1);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Tabs on top, pages below with a 4 px frame on the sides and bottom; the page's
// client area is always the control minus (8, 30).
class TPageControl : public QWidget {
public:
    explicit TPageControl(QWidget* Parent);
    QWidget* AddPage(const QString& ObjectName, const QString& Caption);
    int PageCount() const;
    QWidget* Page(int Index) const;
    int ActivePageIndex() const;
    void SetActivePageIndex(int Index);
    QWidget* ActivePage() const { return Page(ActivePageIndex()); }
    QTabBar* Tabs() const { return FTabs; }

    static constexpr int AltoPestanas = 26;
    static constexpr int Marco = 4;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    void Mostrar(int Index);
    QTabBar* FTabs;
    QList<QWidget*> FPages;
};

class QLabel;
// Labels size themselves to their text but never below their design size; a
// right-aligned label keeps its right edge, every other one its left edge.
void AjustarEtiqueta(QLabel* Etiqueta);
// The same with the label's size hint for its text already known.
void AjustarEtiqueta(QLabel* Etiqueta, QSize Hint);

// Docking of a child to an edge of its parent, applied whenever the parent is
// resized: top and bottom regions keep their height, right and left their width,
// the fill region takes what remains; undocked children keep their place.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void Acoplar(QWidget* Hijo, TAlign Alineacion);
TAlign Acoplado(const QWidget* Hijo);
// Inner margins of a parent (a group box's frame and caption).
void MargenesCliente(QWidget* Padre, const QMargins& m);
// Lays out the docked children of Padre now, in creation order.
void AplicarAcoplados(QWidget* Padre);
