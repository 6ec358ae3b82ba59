/*
 * Turns weight and link updates into a tray icon's picture and tip, and its clicks and menu
 * entries into the two callbacks it was given. A new weight is only stored and reaches the tip
 * when a one-shot timer runs out, while a state update redraws the icon and rewrites the tip at
 * once. Both paths build the tip from the last weight and last state kept here, so neither wipes
 * out the other's part.
 */
#include "Bandeja.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "Lectura.h"

namespace {

// A disc in the header's colour for the state.
QIcon Disco(unsigned Rgb) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor::fromRgb(0x1E1E1E), 2));
    g.setBrush(QColor::fromRgb(Rgb));
    g.drawEllipse(3, 3, 26, 26);
    return QIcon(p);
}

} // namespace

TBandeja::TBandeja(TVentana Ventana, QObject* Padre)
    : QObject(Padre), FVentana(std::move(Ventana)), FIcono(new QSystemTrayIcon(this)),
      FMenu(new QMenu()) {
    // The callbacks are called as they stand, so both must be set before the operator can reach
    // the menu or the icon.
    FMenu->addAction(QStringLiteral("Mostrar Pesalink"), this, [this] { FVentana.Mostrar(); });
    FMenu->addSeparator();
    FMenu->addAction(QStringLiteral("Salir"), this, [this] { FVentana.Salir(); });
    FIcono->setContextMenu(FMenu);
    connect(FIcono, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            FVentana.Mostrar();
    });
    // One shot per burst: the first changed weight starts the second, later ones only replace the
    // stored text, and the timeout shows the newest. Nothing runs while the weight is steady.
    FRefresco.setSingleShot(true);
    FRefresco.setInterval(1000);
    connect(&FRefresco, &QTimer::timeout, this, &TBandeja::Refrescar);
    // Gives the icon a picture and a tip before SetActiva can show it.
    Estado(TEnlace::Desconectado, {});
}

TBandeja::~TBandeja() {
    // The menu has no parent and the tray icon does not take ownership of it, so it is freed by
    // hand; the icon goes with this object as its child.
    delete FMenu;
}

bool TBandeja::Disponible() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TBandeja::SetActiva(bool Activa) {
    FActiva = Activa;
    FIcono->setVisible(Activa);
}

void TBandeja::Peso(const QString& Texto) {
    if (Texto == FPeso)
        return;
    FPeso = Texto;
    // Restarting a running timer would push the timeout back with each weight, and a steady stream
    // would then never reach the tip.
    if (!FRefresco.isActive())
        FRefresco.start();
}

void TBandeja::Estado(TEnlace Estado, const QString& Puerto) {
    // The starting values are those of Desconectado, which shows no port.
    unsigned color = 0x695547;
    QString texto = QStringLiteral("DESCONECTADO");
    switch (Estado) {
    case TEnlace::Conectado:
        color = 0x5EC522;
        texto = QStringLiteral("CONECTADO (%1)").arg(Puerto);
        break;
    case TEnlace::SinDatos:
        color = 0xE3A008;
        texto = QStringLiteral("SIN DATOS (%1)").arg(Puerto);
        break;
    case TEnlace::Perdida:
        color = 0xD93025;
        texto = QString::fromUtf8("CONEXIÓN PERDIDA (%1)").arg(Puerto);
        break;
    case TEnlace::Desconectado:
        break;
    }
    FEstado = texto;
    FIcono->setIcon(Disco(color));
    // A change of state is worth telling at once.
    FRefresco.stop();
    // This also shows a weight still waiting for its second, which is why the timer can be stopped
    // just before.
    Refrescar();
}

QString TBandeja::Consejo() const {
    QString t = QStringLiteral("Pesalink");
    // With a weight the tip reads "Pesalink - 12.345 kg" above the state; without one the dash is
    // left out too.
    if (!FPeso.isEmpty())
        t += QStringLiteral(" - ") + FPeso;
    return t + u'\n' + FEstado;
}

void TBandeja::Refrescar() {
    FIcono->setToolTip(Consejo());
}
