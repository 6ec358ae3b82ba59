/*
 * Lays out the indicator's settings by hand from left to right and converts between the controls
 * and TOpcionesXk3190. Mostrar writes the controls and Opciones reads them back, while
 * SegunProtocolo decides which are visible. The order and address controls share the same place,
 * since at most one of the two pairs is shown at a time. Each control's change signal ends in
 * Cambio, which passes it on only when it does not come from Mostrar.
 */
#include "PanelXk3190.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "uBasculaParser.h"

namespace {

QString T(const char* s) {
    return QString::fromUtf8(s);
}

// The parent owns the new widget and deletes it, so callers may keep the bare pointer.
template <class W> W* Crear(QWidget* padre, const char* nombre, QRect g) {
    auto* w = new W(padre);
    w->setObjectName(QString::fromLatin1(nombre));
    w->setGeometry(g);
    return w;
}

QLabel* Etiqueta(QWidget* padre, const char* nombre, QRect g, const QString& texto) {
    auto* l = Crear<QLabel>(padre, nombre, g);
    l->setText(texto);
    l->setTextFormat(Qt::PlainText);
    // The width only grows: a text needing 75 pixels in a 60 pixel label makes it 75. This must be
    // done before the next control is placed, because its position comes from this right edge.
    if (l->sizeHint().width() > l->width())
        l->resize(l->sizeHint().width(), l->height());
    return l;
}

QSpinBox* Numero(QWidget* padre, const char* nombre, QRect g, int minimo, int maximo) {
    auto* s = Crear<QSpinBox>(padre, nombre, g);
    s->setRange(minimo, maximo);
    return s;
}

} // namespace

TPanelXk3190::TPanelXk3190(QWidget* Padre) : QWidget(Padre) {
    setObjectName(QStringLiteral("pnlXk3190"));
    lblXkOrden = Etiqueta(this, "lblXkOrden", {0, 7, 60, 15}, T("Orden «=»:"));
    // Each control after the one before it, as wide as its text needs in the fonts at hand.
    const auto tras = [](QWidget* w, int hueco) { return w->geometry().right() + 1 + hueco; };
    cbXkOrden = Crear<QComboBox>(this, "cbXkOrden", {tras(lblXkOrden, 4), 3, 112, 23});
    cbXkOrden->addItems({T("Invertido"), T("Normal"), T("Según el flujo")});
    cbXkOrden->setToolTip(
        T("Tramas «=» sin fin de línea: Invertido envía primero la cifra "
          "menos significativa y el signo al final (A26 formato 1, A23P, A22, "
          "Trumax FOX IV); Normal, el signo y las cifras en orden de lectura "
          "(A26 formato 2); Según el flujo: nada se lee hasta que las tramas muestran su orden."));
    // Starts at x 0 again, over lblXkOrden.
    lblXkDireccion = Etiqueta(this, "lblXkDireccion", {0, 7, 60, 15}, T("Dirección:"));
    spnXkDireccion = Numero(this, "spnXkDireccion", {tras(lblXkDireccion, 4), 3, 55, 23}, 1, 26);
    spnXkDireccion->setToolTip(T("Dirección del visor, 1 a 26 (se envía como la letra A a Z)."));
    // Placed after the wider of the two alternatives, so it overlaps neither and stays put when
    // the protocol changes.
    chkXkA22 = Crear<QCheckBox>(this, "chkXkA22",
                                {std::max(tras(cbXkOrden, 8), tras(spnXkDireccion, 8)), 6, 60, 17});
    chkXkA22->setText(T("A22"));
    chkXkA22->setToolTip(T("Yaohua XK3190-A22: el último byte «1» es signo negativo, y por "
                           "comandos se lee con R y una suma con nibbles + 30h."));
    // Widened before lblXkDecimales is created, which takes its position from this box's final
    // right edge.
    if (chkXkA22->sizeHint().width() > chkXkA22->width())
        chkXkA22->resize(chkXkA22->sizeHint().width(), chkXkA22->height());
    lblXkDecimales =
        Etiqueta(this, "lblXkDecimales", {tras(chkXkA22, 8), 7, 60, 15}, T("Decimales:"));
    spnXkDecimales = Numero(this, "spnXkDecimales", {tras(lblXkDecimales, 4), 3, 45, 23}, 0, 6);
    spnXkDecimales->setToolTip(T("Decimales de las tramas que envían solo cifras, sin punto "
                                 "(C602 puerto 1); las demás llevan su punto o sus decimales."));
    // Loads the default options before the signals are connected.
    Mostrar({});

    const auto cambio = [this] { Cambio(); };
    connect(cbXkOrden, &QComboBox::currentIndexChanged, this, cambio);
    connect(spnXkDireccion, &QSpinBox::valueChanged, this, cambio);
    connect(chkXkA22, &QCheckBox::toggled, this, cambio);
    connect(spnXkDecimales, &QSpinBox::valueChanged, this, cambio);
    SegunProtocolo(0);
}

TOpcionesXk3190 TPanelXk3190::Opciones() const {
    TOpcionesXk3190 o;
    // Any index other than 1 or 2, including -1 for no selection, gives Invertido.
    const int orden = cbXkOrden->currentIndex();
    o.Orden = orden == 1   ? TOrdenIgual::Normal
              : orden == 2 ? TOrdenIgual::SegunFlujo
                           : TOrdenIgual::Invertido;
    o.A22 = chkXkA22->isChecked();
    o.Direccion = spnXkDireccion->value();
    o.Decimales = spnXkDecimales->value();
    return o;
}

void TPanelXk3190::Mostrar(const TOpcionesXk3190& O) {
    // The setters below emit their signals at once. Without the flag OnCambio would run halfway,
    // and a handler calling Opciones would get a mix of old and new values.
    FMostrando = true;
    // The enumerator's number is used as the row, so the items added in the constructor must keep
    // the order of TOrdenIgual's values.
    cbXkOrden->setCurrentIndex(static_cast<int>(O.Orden));
    chkXkA22->setChecked(O.A22);
    // The spin box clamps to its range: a Direccion of 30 is shown, and read back, as 26.
    spnXkDireccion->setValue(O.Direccion);
    spnXkDecimales->setValue(O.Decimales);
    FMostrando = false;
}

void TPanelXk3190::SegunProtocolo(int Protocolo) {
    const auto p = static_cast<TProtocoloBascula>(Protocolo);
    // A negative number means no protocol is selected; both tests then fail and the whole panel
    // hides.
    const bool continuo = Protocolo >= 0 && p == TProtocoloBascula::pbXk3190Continuo;
    const bool comandos = Protocolo >= 0 && p == TProtocoloBascula::pbXk3190Comandos;
    lblXkOrden->setVisible(continuo);
    cbXkOrden->setVisible(continuo);
    lblXkDecimales->setVisible(continuo);
    spnXkDecimales->setVisible(continuo);
    lblXkDireccion->setVisible(comandos);
    spnXkDireccion->setVisible(comandos);
    // The A22 box is not switched above because it serves both protocols; it appears and hides
    // with the panel.
    setVisible(continuo || comandos);
}

void TPanelXk3190::Cambio() {
    // OnCambio may be unset, and calling an empty std::function throws.
    if (!FMostrando && OnCambio)
        OnCambio();
}
