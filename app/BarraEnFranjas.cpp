#include "BarraEnFranjas.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>

TEstiloBarraEnFranjas::TEstiloBarraEnFranjas(QStyle* Base) : QProxyStyle(Base) {}

void TEstiloBarraEnFranjas::Aplicar(QScrollBar* Barra) {
    // A base of its own, like the application's: a proxy without one would take
    // the desktop's style instead.
    auto* estilo = new TEstiloBarraEnFranjas(QStyleFactory::create(QApplication::style()->name()));
    estilo->setParent(Barra);
    Barra->setStyle(estilo);
}

void TEstiloBarraEnFranjas::drawComplexControl(ComplexControl Control,
                                               const QStyleOptionComplex* Opcion,
                                               QPainter* Pintor, const QWidget* Widget) const {
    const QRect r = Opcion->rect;
    const qreal escala = Pintor->device() ? Pintor->device()->devicePixelRatioF() : 1.0;
    const int filas = std::max(1, static_cast<int>(kFilasFranja / std::ceil(escala)));
    if (Control != CC_ScrollBar || r.height() <= filas) {
        QProxyStyle::drawComplexControl(Control, Opcion, Pintor, Widget);
        return;
    }
    // Each strip is drawn whole into an image a strip high, so no fill can be
    // taller whatever clip the style sets, then laid where it goes.
    QImage franja(QSize(r.width(), filas) * escala, QImage::Format_ARGB32_Premultiplied);
    franja.setDevicePixelRatio(escala);
    for (int y = r.top(); y <= r.bottom(); y += filas) {
        const int alto = std::min(filas, r.bottom() - y + 1);
        franja.fill(Qt::transparent);
        {
            QPainter p(&franja);
            p.setRenderHints(Pintor->renderHints());
            p.translate(-r.left(), -y);
            QProxyStyle::drawComplexControl(Control, Opcion, &p, Widget);
        }
        Pintor->drawImage(QRect(r.left(), y, r.width(), alto), franja,
                          QRectF(0, 0, r.width() * escala, alto * escala));
    }
}
