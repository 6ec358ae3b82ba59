/*
 * Paints a few small widgets and lays out docked children. Docking keeps its state in dynamic
 * properties on the widgets: Acoplar records a child's edge and puts one event filter on the
 * parent, and each resize of that parent runs AplicarAcoplados, which reads the properties back.
 * Page visibility has a single path, as tab changes and SetActivePageIndex both end in Mostrar.
 * The label helpers compare before they write, so a call that changes nothing costs no relayout or
 * repaint.
 */
#include "Controles.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

TShape::TShape(QWidget* Parent) : QWidget(Parent) {}

void TShape::SetBrush(const QColor& c) {
    if (c == FBrush)
        return;
    FBrush = c;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(FBrush);
    // The one-pixel pen straddles its path, so the half-pixel inset keeps the whole outline inside
    // the widget.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

QString TEtiquetaRecortada::EnUnaLinea(const QString& Texto, qsizetype Max) {
    static const QString kSeparador = QString::fromUtf8(" \u00B6 ");
    QString r;
    r.reserve(Max < 0 ? Texto.size() : qMin(Texto.size(), Max));
    for (qsizetype i = 0; i < Texto.size() && (Max < 0 || r.size() < Max); ++i) {
        const QChar c = Texto[i];
        if (c != u'\r' && c != u'\n') {
            r += c;
            continue;
        }
        // Stops on the last line end of the run, so the loop's own ++i moves past it.
        while (i + 1 < Texto.size() && (Texto[i + 1] == u'\r' || Texto[i + 1] == u'\n'))
            ++i;
        r += kSeparador;
    }
    // A separator adds three characters at once and can overshoot: "A\r\nB" with Max 3 grows to
    // four characters and is cut back to "A ¶".
    if (Max >= 0 && r.size() > Max)
        r.truncate(Max);
    return r;
}

QSize TEtiquetaRecortada::sizeHint() const {
    // Measured as a QLabel measures its one line of plain text.
    const QMargins m = contentsMargins();
    const QSize texto =
        fontMetrics()
            .boundingRect(0, 0, 2000, 2000, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs,
                          EnUnaLinea(text()))
            .size();
    return QSize(texto.width() + m.left() + m.right() + 2 * margin(),
                 texto.height() + m.top() + m.bottom() + 2 * margin());
}

void TEtiquetaRecortada::paintEvent(QPaintEvent* e) {
    // No character is narrower than a pixel that counts: what lies past the painted
    // area's right edge is never laid out (left-aligned, the only way it is used).
    const QRect cr = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const bool izquierda = !(alignment() & (Qt::AlignRight | Qt::AlignHCenter));
    // One character per pixel from the text's left edge to the painted area's right edge, plus
    // one: from 2 to 101 gives 101. Other alignments pass -1 for the whole text, since where it
    // starts depends on its full width.
    const qsizetype caben = izquierda ? qMax(0, e->rect().right() + 1 - cr.left()) + 1 : -1;
    QPainter p(this);
    drawFrame(&p);
    QStyleOption opt;
    opt.initFrom(this);
    style()->drawItemText(&p, cr, int(alignment()) | Qt::TextSingleLine | Qt::TextExpandTabs,
                          opt.palette, isEnabled(), EnUnaLinea(text(), caben), foregroundRole());
}

TPageControl::TPageControl(QWidget* Parent) : QWidget(Parent), FTabs(new QTabBar(this)) {
    FTabs->setDrawBase(false);
    FTabs->setExpanding(false);
    connect(FTabs, &QTabBar::currentChanged, this, [this](int i) { Mostrar(i); });
}

QWidget* TPageControl::AddPage(const QString& ObjectName, const QString& Caption) {
    auto* page = new QWidget(this);
    page->setObjectName(ObjectName);
    FPages.append(page);
    FTabs->addTab(Caption);
    page->setGeometry(Marco, AltoPestanas, width() - 2 * Marco, height() - AltoPestanas - Marco);
    // Adding a tab after the first leaves the current one as it was and emits no signal, so this
    // call is what hides the new page.
    Mostrar(FTabs->currentIndex());
    return page;
}

int TPageControl::PageCount() const { return static_cast<int>(FPages.size()); }

// With no tabs the current index is -1, so ActivePage gives null.
QWidget* TPageControl::Page(int Index) const {
    return Index >= 0 && Index < FPages.size() ? FPages[Index] : nullptr;
}

int TPageControl::ActivePageIndex() const { return FTabs->currentIndex(); }

void TPageControl::SetActivePageIndex(int Index) {
    FTabs->setCurrentIndex(Index);
    // QTabBar signals only a real change; calling directly sets the visibility even when Index is
    // already current.
    Mostrar(Index);
}

void TPageControl::Mostrar(int Index) {
    for (int i = 0; i < FPages.size(); ++i)
        FPages[i]->setVisible(i == Index);
}

void TPageControl::resizeEvent(QResizeEvent*) {
    FTabs->setGeometry(0, 0, width(), AltoPestanas);
    // A control of 400 by 300 gives pages 392 by 270 at (4, 26); qMax keeps a very small control
    // from producing negative sizes.
    const QRect cliente(Marco, AltoPestanas, qMax(0, width() - 2 * Marco),
                        qMax(0, height() - AltoPestanas - Marco));
    for (QWidget* p : FPages)
        p->setGeometry(cliente);
}

void TPageControl::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionTabWidgetFrame opt;
    opt.initFrom(this);
    opt.rect = QRect(0, AltoPestanas - 2, width(), height() - AltoPestanas + 2);
    opt.shape = QTabBar::RoundedNorth;
    opt.tabBarSize = FTabs->sizeHint();
    p.drawPrimitive(QStyle::PE_FrameTabWidget, opt);
}

namespace {

constexpr const char* kAlign = "pesalinkAlign";
constexpr const char* kMargenes = "pesalinkMargenes";
constexpr const char* kFiltro = "pesalinkFiltroAcoplado";

// One filter per parent, installed the first time a child docks to it.
class TFiltroAcoplado : public QObject {
public:
    using QObject::QObject;
    // Returns false so the parent still handles its own resize. The cast holds because Acoplar
    // installs this filter on widgets only.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize)
            AplicarAcoplados(static_cast<QWidget*>(o));
        return false;
    }
};

} // namespace

// Hijo must already have a parent. Nothing moves here: the edge takes effect at the parent's next
// resize or a direct AplicarAcoplados. The flag on the parent prevents a second filter, and the
// filter is the parent's child, so it is destroyed with it.
void Acoplar(QWidget* Hijo, TAlign Alineacion) {
    Hijo->setProperty(kAlign, static_cast<int>(Alineacion));
    QWidget* padre = Hijo->parentWidget();
    if (!padre->property(kFiltro).toBool()) {
        padre->setProperty(kFiltro, true);
        padre->installEventFilter(new TFiltroAcoplado(padre));
    }
}

TAlign Acoplado(const QWidget* Hijo) {
    const QVariant v = Hijo->property(kAlign);
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : TAlign::alNone;
}

void MargenesCliente(QWidget* Padre, const QMargins& m) {
    Padre->setProperty(kMargenes, QVariant::fromValue(m));
}

// Each docked child takes its strip from libre, and later ones share what is left. In a 200 by 100
// parent, a top child 20 high and a left child 50 wide leave the client 150 by 80 at (50, 20).
// Hidden children take space too, and several alClient children get the same rectangle, as that
// case does not reduce libre.
void AplicarAcoplados(QWidget* Padre) {
    QRect libre = Padre->rect();
    const QVariant m = Padre->property(kMargenes);
    if (m.isValid())
        libre = libre.marginsRemoved(m.value<QMargins>());
    // The order of the edges is the one VCL-style docking uses: top, bottom,
    // left, right, then the client region.
    for (TAlign a : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight,
                     TAlign::alClient}) {
        for (QObject* o : Padre->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w || Acoplado(w) != a)
                continue;
            const int ancho = qMax(0, libre.width());
            const int alto = qMax(0, libre.height());
            switch (a) {
            case TAlign::alTop:
                w->setGeometry(libre.left(), libre.top(), ancho, w->height());
                libre.setTop(libre.top() + w->height());
                break;
            case TAlign::alBottom:
                // QRect's bottom() is top + height - 1, hence the + 1: in a height of 100, a child
                // 20 high goes at y 80 and the free bottom drops from 99 to 79.
                w->setGeometry(libre.left(), libre.bottom() + 1 - w->height(), ancho, w->height());
                libre.setBottom(libre.bottom() - w->height());
                break;
            case TAlign::alLeft:
                w->setGeometry(libre.left(), libre.top(), w->width(), alto);
                libre.setLeft(libre.left() + w->width());
                break;
            case TAlign::alRight:
                w->setGeometry(libre.right() + 1 - w->width(), libre.top(), w->width(), alto);
                libre.setRight(libre.right() - w->width());
                break;
            case TAlign::alClient:
                w->setGeometry(libre.left(), libre.top(), ancho, alto);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

void AjustarEtiqueta(QLabel* Etiqueta) { AjustarEtiqueta(Etiqueta, Etiqueta->sizeHint()); }

// The minimum is the label's current size, so successive calls only let it grow.
void AjustarEtiqueta(QLabel* Etiqueta, QSize hint) {
    const int ancho = qMax(hint.width(), Etiqueta->width());
    const int alto = qMax(hint.height(), Etiqueta->height());
    if (ancho == Etiqueta->width() && alto == Etiqueta->height())
        return;
    // Growing a right-aligned label from 50 to 80 wide at x 100 moves it to x 70, and its right
    // edge stays at 149.
    const int x = (Etiqueta->alignment() & Qt::AlignRight) ? Etiqueta->geometry().right() + 1 - ancho
                                                         : Etiqueta->x();
    Etiqueta->setGeometry(x, Etiqueta->y(), ancho, alto);
}

// Labels draw their text with WindowText and buttons with ButtonText, so both roles are set, and
// both must already match for the call to be skipped.
void ColorTexto(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    if (p.color(QPalette::WindowText) == c && p.color(QPalette::ButtonText) == c)
        return;
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}
