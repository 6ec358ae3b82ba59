/*
 * Builds the settings page for hands-free capture, the local API, MQTT, the unattended station and
 * the keyboard output, and carries values between its controls and a TAjustesIntegracion. The
 * constructor only creates, lays out and connects the controls; CargarEnPantalla puts settings
 * into them and DesdePantalla reads them back, so the two have to stay mirror images of each
 * other. Nothing is stored here: the save button calls the window's Guardar callback. The status
 * texts come the other way, pulled from TIntegracion by ActualizarEstado. The API token is the one
 * value held outside the controls, in FToken, because its box is read-only and masked.
 */
#include "PaginaIntegracion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Integracion.h"
#include "PublicadorMqtt.h"

namespace {

// Passes Args first and the parent last, the order Qt's widget constructors take, so T needs a
// constructor of that shape. With no Args it calls T(Padre). The parent owns the widget, which is
// why nothing in the page deletes one, and the object name lets it be found with findChild.
template <class T, class... A> T* Crear(QWidget* Padre, const char* Nombre, A&&... Args) {
    auto* w = new T(std::forward<A>(Args)..., Padre);
    w->setObjectName(QString::fromLatin1(Nombre));
    return w;
}

QLabel* Rotulo(QWidget* Padre, const QString& Texto) {
    return new QLabel(Texto, Padre);
}

// A status line wraps, so a long message grows downwards instead of widening its group, and its
// text can be selected with the mouse to be copied.
QLabel* Estado(QWidget* Padre, const char* Nombre) {
    auto* l = Crear<QLabel>(Padre, Nombre);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // palette() gives a reference to the label's current palette; the colour is changed in a copy
    // and takes effect only with setPalette.
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(0x1F4E79));
    l->setPalette(p);
    return l;
}

// Reads a port. Text that is no number or lies outside 1..65535 gives PorDefecto: " 8080 " gives
// 8080, while "" and "0" give the default. The fields' validator does not make this needless, as a
// line edit may be left empty or half typed.
int EnteroO(const QLineEdit* e, int PorDefecto) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok && v > 0 && v <= 65535 ? v : PorDefecto;
}

} // namespace

// The object is a child of the page it is given, so it goes when the page does. It keeps a
// reference to Integracion, which therefore has to outlive every later call. The controls start
// without settings: CargarEnPantalla has to run before DesdePantalla gives anything meaningful.
// The callbacks in Ventana are called without a check, and an empty std::function throws when
// called.
TPaginaIntegracion::TPaginaIntegracion(QWidget* Pagina, TIntegracion& Integracion, TVentana Ventana)
    : QObject(Pagina), FIntegracion(Integracion), FVentana(std::move(Ventana)) {
    // Three groups side by side, the station's settings and the keyboard's in bands
    // below them, all on a body that scrolls.
    auto* marco = new QVBoxLayout(Pagina);
    marco->setContentsMargins(0, 0, 0, 0);
    sbIntegracion = Crear<QScrollArea>(Pagina, "sbIntegracion");
    sbIntegracion->setFrameShape(QFrame::NoFrame);
    // The body takes the width of the view. With the horizontal bar off, whatever did not fit
    // across would be cut, so only the height is left to scroll.
    sbIntegracion->setWidgetResizable(true);
    sbIntegracion->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    marco->addWidget(sbIntegracion);
    // From here on Pagina is the scrolled body, no longer the page passed in. The lambda grupo
    // captures it by reference and so builds its boxes on the body; a widget created on the outer
    // page would not scroll with the rest.
    Pagina = Crear<QWidget>(sbIntegracion, "pnlIntegracion");
    sbIntegracion->setWidget(Pagina);
    auto* pagina = new QVBoxLayout(Pagina);
    pagina->setContentsMargins(8, 6, 8, 6);
    pagina->setSpacing(6);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(8);
    // The stretch gives the row of three groups any spare height; the two bands added below it
    // keep their natural one.
    pagina->addLayout(fila, 1);
    // Makes a titled box with its grid and adds it to the row. The equal stretch factor shares the
    // width among the boxes, and they stand from left to right in the order of the calls.
    const auto grupo = [&](const char* Nombre, const QString& Titulo) {
        auto* g = Crear<QGroupBox>(Pagina, Nombre, Titulo);
        auto* rejilla = new QGridLayout(g);
        rejilla->setContentsMargins(8, 4, 8, 6);
        rejilla->setVerticalSpacing(3);
        fila->addWidget(g, 1);
        return std::pair{g, rejilla};
    };
    // The validator belongs to the field and is deleted with it. It limits what can be typed, but
    // an empty field is still possible; EnteroO settles that on reading.
    const auto puerto = [](QLineEdit* e) {
        e->setValidator(new QIntValidator(1, 65535, e));
        e->setMaximumWidth(70);
    };

    // Hands-free capture and the capture log.
    auto [gc, rc] = grupo("gbCaptura", QStringLiteral("Captura automática y registro"));
    // A structured binding can only declare new names, so the box is copied into its member
    // separately.
    gbCaptura = gc;
    chkAutoCaptura = Crear<QCheckBox>(
        gc, "chkAutoCaptura", QString::fromUtf8("Capturar automáticamente cada pesada estable"));
    // No validator here: the text may carry the locale's own separator, and DesdePantalla decides
    // whether it is a number.
    edtAutoCapturaMin = Crear<QLineEdit>(gc, "edtAutoCapturaMin");
    edtAutoCapturaMin->setMaximumWidth(90);
    edtCarpetaRegistro = Crear<QLineEdit>(gc, "edtCarpetaRegistro");
    edtCarpetaRegistro->setPlaceholderText(QStringLiteral("(sin registro)"));
    btnElegirCarpeta = Crear<QPushButton>(gc, "btnElegirCarpeta", QStringLiteral("..."));
    btnElegirCarpeta->setMaximumWidth(32);
    lblEstadoRegistro = Estado(gc, "lblEstadoRegistro");
    rc->addWidget(chkAutoCaptura, 0, 0, 1, 3);
    rc->addWidget(Rotulo(gc, QString::fromUtf8("Peso neto mínimo:")), 1, 0);
    rc->addWidget(edtAutoCapturaMin, 1, 1, 1, 2, Qt::AlignLeft);
    rc->addWidget(Rotulo(gc, QStringLiteral("Carpeta del registro de pesadas:")), 2, 0, 1, 3);
    rc->addWidget(edtCarpetaRegistro, 3, 0, 1, 2);
    rc->addWidget(btnElegirCarpeta, 3, 2);
    rc->addWidget(lblEstadoRegistro, 4, 0, 1, 3);
    // The empty row 5 takes the spare height, which holds the save button at the bottom of the
    // group.
    rc->setRowStretch(5, 1);
    // Though it sits in the capture group, this button serves the whole page: DesdePantalla reads
    // the controls of every group.
    btnGuardarIntegracion =
        Crear<QPushButton>(gc, "btnGuardarIntegracion", QString::fromUtf8("Guardar Configuración"));
    rc->addWidget(btnGuardarIntegracion, 6, 0, 1, 3);

    // The local API.
    auto [ga, ra] = grupo("gbApi", QStringLiteral("API local (HTTP y WebSocket)"));
    gbApi = ga;
    chkApi = Crear<QCheckBox>(ga, "chkApi", QStringLiteral("Activar la API local"));
    edtApiPuerto = Crear<QLineEdit>(ga, "edtApiPuerto");
    puerto(edtApiPuerto);
    chkApiTodas = Crear<QCheckBox>(
        ga, "chkApiTodas", QStringLiteral("Escuchar en todas las interfaces (exige el token)"));
    // One string for the whole list; DesdePantalla trims its ends and passes it on without
    // splitting it at the commas.
    edtApiOrigenes = Crear<QLineEdit>(ga, "edtApiOrigenes");
    edtApiOrigenes->setPlaceholderText(QStringLiteral("https://erp.ejemplo.com, ..."));
    // Shows the address TIntegracion reports, not one made from the port field: typing another
    // port leaves it as it is until ActualizarEstado runs again.
    edtApiDireccion = Crear<QLineEdit>(ga, "edtApiDireccion");
    edtApiDireccion->setReadOnly(true);
    btnCopiarDireccion = Crear<QPushButton>(ga, "btnCopiarDireccion", QStringLiteral("Copiar"));
    edtApiToken = Crear<QLineEdit>(ga, "edtApiToken");
    edtApiToken->setReadOnly(true);
    // In password mode a line edit refuses to copy its text, hence the button that takes the token
    // from FToken.
    edtApiToken->setEchoMode(QLineEdit::Password);
    btnCopiarToken = Crear<QPushButton>(ga, "btnCopiarToken", QStringLiteral("Copiar"));
    btnRenovarToken = Crear<QPushButton>(ga, "btnRenovarToken", QStringLiteral("Renovar"));
    lblEstadoApi = Estado(ga, "lblEstadoApi");
    ra->addWidget(chkApi, 0, 0, 1, 4);
    ra->addWidget(Rotulo(ga, QStringLiteral("Puerto:")), 1, 0);
    ra->addWidget(edtApiPuerto, 1, 1, 1, 3, Qt::AlignLeft);
    ra->addWidget(chkApiTodas, 2, 0, 1, 4);
    ra->addWidget(Rotulo(ga, QStringLiteral("Orígenes web permitidos (separados por comas):")), 3,
                  0, 1, 4);
    ra->addWidget(edtApiOrigenes, 4, 0, 1, 4);
    ra->addWidget(Rotulo(ga, QString::fromUtf8("Dirección:")), 5, 0);
    ra->addWidget(edtApiDireccion, 5, 1, 1, 2);
    ra->addWidget(btnCopiarDireccion, 5, 3);
    ra->addWidget(Rotulo(ga, QStringLiteral("Token:")), 6, 0);
    ra->addWidget(edtApiToken, 6, 1, 1, 3);
    ra->addWidget(btnCopiarToken, 7, 2);
    ra->addWidget(btnRenovarToken, 7, 3);
    ra->addWidget(lblEstadoApi, 8, 0, 1, 4);
    ra->setRowStretch(9, 1);
    ra->setColumnStretch(1, 1);

    // MQTT.
    auto [gm, rm] = grupo("gbMqtt", QStringLiteral("MQTT"));
    gbMqtt = gm;
    chkMqtt = Crear<QCheckBox>(gm, "chkMqtt", QStringLiteral("Publicar en un broker MQTT"));
    edtMqttHost = Crear<QLineEdit>(gm, "edtMqttHost");
    edtMqttPuerto = Crear<QLineEdit>(gm, "edtMqttPuerto");
    puerto(edtMqttPuerto);
    edtMqttTema = Crear<QLineEdit>(gm, "edtMqttTema");
    // The default topic appears only as a hint. A field left blank is handed on as an empty topic,
    // not as this text.
    edtMqttTema->setPlaceholderText(TemaPorDefecto());
    edtMqttUsuario = Crear<QLineEdit>(gm, "edtMqttUsuario");
    edtMqttClave = Crear<QLineEdit>(gm, "edtMqttClave");
    edtMqttClave->setEchoMode(QLineEdit::Password);
    chkMqttTls = Crear<QCheckBox>(gm, "chkMqttTls", QStringLiteral("Usar TLS"));
    btnMqttCertificados =
        Crear<QPushButton>(gm, "btnMqttCertificados", QStringLiteral("Certificados..."));
    lblEstadoMqtt = Estado(gm, "lblEstadoMqtt");
    rm->addWidget(chkMqtt, 0, 0, 1, 2);
    rm->addWidget(Rotulo(gm, QStringLiteral("Servidor:")), 1, 0);
    rm->addWidget(edtMqttHost, 1, 1);
    rm->addWidget(Rotulo(gm, QStringLiteral("Puerto:")), 2, 0);
    rm->addWidget(edtMqttPuerto, 2, 1, Qt::AlignLeft);
    rm->addWidget(Rotulo(gm, QStringLiteral("Tema:")), 3, 0);
    rm->addWidget(edtMqttTema, 3, 1);
    rm->addWidget(Rotulo(gm, QStringLiteral("Usuario:")), 4, 0);
    rm->addWidget(edtMqttUsuario, 4, 1);
    rm->addWidget(Rotulo(gm, QString::fromUtf8("Contraseña:")), 5, 0);
    rm->addWidget(edtMqttClave, 5, 1);
    rm->addWidget(chkMqttTls, 6, 0);
    rm->addWidget(btnMqttCertificados, 6, 1, Qt::AlignLeft);
    rm->addWidget(lblEstadoMqtt, 7, 0, 1, 2);
    rm->setRowStretch(8, 1);

    // MQTT's TLS files.
    dlgMqttTls = Crear<QDialog>(Pagina, "dlgMqttTls");
    dlgMqttTls->setWindowTitle(QStringLiteral("Certificados TLS de MQTT"));
    dlgMqttTls->setMinimumWidth(520);
    auto* rt = new QGridLayout(dlgMqttTls);
    edtMqttCa = Crear<QLineEdit>(dlgMqttTls, "edtMqttCa");
    edtMqttCa->setPlaceholderText(QStringLiteral("(las autoridades de confianza del sistema)"));
    edtMqttCert = Crear<QLineEdit>(dlgMqttTls, "edtMqttCert");
    edtMqttCert->setPlaceholderText(QStringLiteral("(ninguno)"));
    edtMqttKey = Crear<QLineEdit>(dlgMqttTls, "edtMqttKey");
    edtMqttKey->setPlaceholderText(QStringLiteral("(en el archivo del certificado)"));
    edtMqttFrase = Crear<QLineEdit>(dlgMqttTls, "edtMqttFrase");
    edtMqttFrase->setEchoMode(QLineEdit::Password);
    edtMqttFrase->setPlaceholderText(QStringLiteral("(sin frase)"));
    auto* nota =
        new QLabel(QString::fromUtf8("Archivos PEM. Con una CA propia solo se confía en ella. El "
                                     "certificado de cliente es para los brokers que lo exigen."),
                   dlgMqttTls);
    nota->setWordWrap(true);
    rt->addWidget(nota, 0, 0, 1, 2);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("CA propia:")), 1, 0);
    rt->addWidget(edtMqttCa, 1, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Certificado de cliente:")), 2, 0);
    rt->addWidget(edtMqttCert, 2, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Clave privada:")), 3, 0);
    rt->addWidget(edtMqttKey, 3, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Frase de la clave:")), 4, 0);
    rt->addWidget(edtMqttFrase, 4, 1);
    // The dialog is the connection's context and owns the layout rt, so the lambda cannot run with
    // a dangling rt.
    connect(btnMqttCertificados, &QPushButton::clicked, dlgMqttTls, [this, rt] {
        // The Close button's standard icon has Qt load its image plugins and decode
        // the icon's sizes: not for a window that may never be opened.
        if (!dlgMqttTls->findChild<QDialogButtonBox*>()) {
            // Added on the first click only; from the second on, findChild meets this box and the
            // block is skipped. Row 5 is the first one free below the fields.
            auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, dlgMqttTls);
            cerrar->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
            rt->addWidget(cerrar, 5, 0, 1, 2);
            // Close has the reject role, so the box emits rejected when it is pressed.
            connect(cerrar, &QDialogButtonBox::rejected, dlgMqttTls, &QDialog::hide);
        }
        // open() makes the dialog modal to its window and returns at once, with no nested event
        // loop as exec() would start.
        dlgMqttTls->open();
    });

    // The unattended station.
    gbEstacion = Crear<QGroupBox>(Pagina, "gbEstacion", QString::fromUtf8("Estación desatendida"));
    auto* re = new QGridLayout(gbEstacion);
    re->setContentsMargins(8, 4, 8, 6);
    re->setVerticalSpacing(3);
    // Captions side by side read as columns only with clear room between them.
    re->setHorizontalSpacing(24);
    // Added to the vertical layout and not through grupo, so that it spans the full width below
    // the three groups.
    pagina->addWidget(gbEstacion);
    QWidget* ge = gbEstacion;
    chkVigilarEnlace = Crear<QCheckBox>(ge, "chkVigilarEnlace",
                                        QString::fromUtf8("Avisar si se pierde la báscula"));
    chkReconectar =
        Crear<QCheckBox>(ge, "chkReconectar", QString::fromUtf8("Reconectar automáticamente"));
    edtSinDatos = Crear<QLineEdit>(ge, "edtSinDatos");
    // Zero has to stay within the range: as the caption says, it means never.
    edtSinDatos->setValidator(new QIntValidator(0, 86400, edtSinDatos));
    edtSinDatos->setMaximumWidth(60);
    chkIniciarConSistema =
        Crear<QCheckBox>(ge, "chkIniciarConSistema", QStringLiteral("Iniciar con el sistema"));
    chkIniciarMinimizado =
        Crear<QCheckBox>(ge, "chkIniciarMinimizado", QStringLiteral("Iniciar minimizado"));
    chkMinimizarBandeja = Crear<QCheckBox>(ge, "chkMinimizarBandeja",
                                           QStringLiteral("Al cerrar, minimizar a la bandeja"));
    // Caption, field and unit share one cell of the grid; the stretch at the end keeps them
    // together at its left.
    auto* sinDatos = new QHBoxLayout;
    sinDatos->setSpacing(6);
    sinDatos->addWidget(Rotulo(ge, QStringLiteral("SIN DATOS tras")));
    sinDatos->addWidget(edtSinDatos);
    sinDatos->addWidget(Rotulo(ge, QStringLiteral("segundos (0 = nunca)")));
    sinDatos->addStretch(1);
    re->addWidget(chkVigilarEnlace, 0, 0);
    re->addWidget(chkReconectar, 0, 1);
    re->addLayout(sinDatos, 0, 2);
    re->addWidget(chkIniciarConSistema, 1, 0);
    re->addWidget(chkIniciarMinimizado, 1, 1);
    re->addWidget(chkMinimizarBandeja, 1, 2);
    re->setColumnStretch(2, 1);

    // The weight typed into another program.
    gbTeclado = Crear<QGroupBox>(Pagina, "gbTeclado",
                                 QString::fromUtf8("Teclear el peso en otra aplicación"));
    auto* rk = new QGridLayout(gbTeclado);
    rk->setContentsMargins(8, 4, 8, 6);
    rk->setVerticalSpacing(3);
    pagina->addWidget(gbTeclado);
    QWidget* gk = gbTeclado;
    // The order of the entries is part of the contract: apart from the key's box, these are loaded
    // and read back by index, so reordering or inserting an entry means changing both
    // CargarEnPantalla and DesdePantalla.
    const auto selector = [gk](const char* Nombre, const QStringList& Entradas) {
        auto* c = Crear<QComboBox>(gk, Nombre);
        c->addItems(Entradas);
        return c;
    };
    chkTeclado = Crear<QCheckBox>(
        gk, "chkTeclado",
        QString::fromUtf8("Teclear el peso estable en la aplicación que tenga el foco"));
    chkTecladoTecla = Crear<QCheckBox>(gk, "chkTecladoTecla", QString::fromUtf8("Con la tecla"));
    QStringList teclas;
    for (int n = 1; n <= 12; ++n)
        teclas << QStringLiteral("F%1").arg(n);
    // This one goes by text, "F1" to "F12", the form in which the setting Tecla is kept.
    cbTecladoTecla = selector("cbTecladoTecla", teclas);
    chkTecladoCaptura =
        Crear<QCheckBox>(gk, "chkTecladoCaptura", QString::fromUtf8("En cada captura automática"));
    chkTecladoImpresion = Crear<QCheckBox>(
        gk, "chkTecladoImpresion", QString::fromUtf8("Cuando la báscula imprime (tecla PRINT)"));
    // The entries must follow the order of TSeparadorTeclado's values, as the index is cast to
    // that type and back.
    cbTecladoSeparador =
        selector("cbTecladoSeparador",
                 {QString::fromUtf8("El de la configuración regional"),
                  QString::fromUtf8("Punto (12.450)"), QString::fromUtf8("Coma (12,450)")});
    chkTecladoUnidad = Crear<QCheckBox>(gk, "chkTecladoUnidad", QString::fromUtf8("Con la unidad"));
    cbTecladoAntes =
        selector("cbTecladoAntes", {QString::fromUtf8("Nada"), QString::fromUtf8("Tab")});
    // Not the order of the box before it: here 0 is Enter, 1 is Tab and 2 is nothing, whereas in
    // cbTecladoAntes 0 is nothing and 1 is Tab.
    cbTecladoDespues =
        selector("cbTecladoDespues",
                 {QString::fromUtf8("Enter"), QString::fromUtf8("Tab"), QString::fromUtf8("Nada")});
    edtTecladoPausa = Crear<QLineEdit>(gk, "edtTecladoPausa");
    // The same bound is tested again in DesdePantalla; both take it from PausaMaxima, so they
    // cannot drift apart.
    edtTecladoPausa->setValidator(
        new QIntValidator(0, TAjustesTeclado::PausaMaxima, edtTecladoPausa));
    edtTecladoPausa->setMaximumWidth(60);
    lblEstadoTeclado = Estado(gk, "lblEstadoTeclado");
    auto* disparo = new QHBoxLayout;
    disparo->setSpacing(6);
    disparo->addWidget(Rotulo(gk, QString::fromUtf8("Cuándo:")));
    disparo->addSpacing(10); // a caption beside a check box: a column's room apart
    disparo->addWidget(chkTecladoTecla);
    disparo->addWidget(cbTecladoTecla);
    disparo->addSpacing(12);
    disparo->addWidget(chkTecladoCaptura);
    disparo->addSpacing(12);
    disparo->addWidget(chkTecladoImpresion);
    disparo->addStretch(1);
    auto* forma = new QHBoxLayout;
    forma->setSpacing(6);
    forma->addWidget(Rotulo(gk, QString::fromUtf8("Separador decimal:")));
    forma->addWidget(cbTecladoSeparador);
    forma->addWidget(chkTecladoUnidad);
    forma->addSpacing(12);
    forma->addWidget(Rotulo(gk, QString::fromUtf8("Antes:")));
    forma->addWidget(cbTecladoAntes);
    forma->addWidget(Rotulo(gk, QString::fromUtf8("Después:")));
    forma->addWidget(cbTecladoDespues);
    forma->addSpacing(12);
    forma->addWidget(Rotulo(gk, QString::fromUtf8("Pausa entre teclas (ms):")));
    forma->addWidget(edtTecladoPausa);
    forma->addStretch(1);
    rk->addWidget(chkTeclado, 0, 0);
    rk->addLayout(disparo, 1, 0);
    rk->addLayout(forma, 2, 0);
    rk->addWidget(lblEstadoTeclado, 3, 0);

    connect(btnElegirCarpeta, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnElegirCarpetaClick);
    connect(btnCopiarDireccion, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnCopiarDireccionClick);
    connect(btnCopiarToken, &QPushButton::clicked, this, &TPaginaIntegracion::btnCopiarTokenClick);
    connect(btnRenovarToken, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnRenovarTokenClick);
    // A lambda, because Guardar is a callback lent by the window and not a slot of this object.
    connect(btnGuardarIntegracion, &QPushButton::clicked, this, [this] { FVentana.Guardar(); });
}

// Overwrites every control, so edits not yet saved are lost, a renewed token among them. A setting
// added here needs its counterpart in DesdePantalla, or what the operator enters for it will never
// reach the settings.
void TPaginaIntegracion::CargarEnPantalla(const TAjustesIntegracion& A) {
    chkAutoCaptura->setChecked(A.AutoCapture);
    // Written with the default locale, the one DesdePantalla tries first when reading. Fifteen
    // significant digits keep binary noise out of sight: 0.1 shows as 0.1 and not as
    // 0.10000000000000001.
    edtAutoCapturaMin->setText(QLocale().toString(A.AutoCaptureMin, 'g', 15));
    edtCarpetaRegistro->setText(A.CaptureLogFolder);
    chkApi->setChecked(A.ApiEnabled);
    edtApiPuerto->setText(QString::number(A.ApiPort));
    chkApiTodas->setChecked(A.ApiAllInterfaces);
    edtApiOrigenes->setText(A.ApiOrigins);
    FToken = A.ApiToken;
    edtApiToken->setText(FToken);
    chkMqtt->setChecked(A.MqttEnabled);
    edtMqttHost->setText(A.MqttHost);
    edtMqttPuerto->setText(QString::number(A.MqttPort));
    edtMqttTema->setText(A.MqttTopic);
    edtMqttUsuario->setText(A.MqttUser);
    edtMqttClave->setText(A.MqttPassword);
    chkMqttTls->setChecked(A.MqttTls);
    edtMqttCa->setText(A.MqttCaFile);
    edtMqttCert->setText(A.MqttCertFile);
    edtMqttKey->setText(A.MqttKeyFile);
    edtMqttFrase->setText(A.MqttKeyPassword);
    chkVigilarEnlace->setChecked(A.VigilarEnlace);
    chkReconectar->setChecked(A.Reconectar);
    edtSinDatos->setText(QString::number(A.SinDatosSegundos));
    chkIniciarConSistema->setChecked(A.IniciarConSistema);
    chkIniciarMinimizado->setChecked(A.IniciarMinimizado);
    chkMinimizarBandeja->setChecked(A.MinimizarBandeja);
    const TAjustesTeclado& t = A.Teclado;
    chkTeclado->setChecked(t.Activo);
    // Disparo is a set of bits, one for each trigger, so any combination of the three boxes can be
    // ticked.
    chkTecladoTecla->setChecked(t.Disparo & TAjustesTeclado::DisparoTecla);
    // On a list that cannot be edited, a text matching no entry leaves the selection where it was.
    cbTecladoTecla->setCurrentText(t.Tecla);
    chkTecladoCaptura->setChecked(t.Disparo & TAjustesTeclado::DisparoCaptura);
    chkTecladoImpresion->setChecked(t.Disparo & TAjustesTeclado::DisparoImpresion);
    cbTecladoSeparador->setCurrentIndex(static_cast<int>(t.Separador));
    chkTecladoUnidad->setChecked(t.ConUnidad);
    cbTecladoAntes->setCurrentIndex(t.Antes == TTeclaExtra::Tab ? 1 : 0);
    // Whatever is neither Enter nor Tab is shown as entry 2, nothing.
    cbTecladoDespues->setCurrentIndex(t.Despues == TTeclaExtra::Enter ? 0
                                      : t.Despues == TTeclaExtra::Tab ? 1
                                                                      : 2);
    edtTecladoPausa->setText(QString::number(t.PausaMs));
    ActualizarEstado();
}

// Starts from a copy of Base, so settings without a control here pass through unchanged, and so do
// the minimum weight and the key pause when their text cannot be used. It only builds the result;
// storing and applying it is up to the caller.
TAjustesIntegracion TPaginaIntegracion::DesdePantalla(const TAjustesIntegracion& Base) const {
    TAjustesIntegracion A = Base;
    A.AutoCapture = chkAutoCaptura->isChecked();
    // The operator's separator or a point; anything else keeps the last value.
    QString minimo = edtAutoCapturaMin->text().trimmed();
    bool ok = false;
    // The locale's reading goes first. Only when it refuses the text are the commas turned into
    // points and the result read in the C locale: a refused "0,5" becomes "0.5" and gives 0.5.
    double v = QLocale().toDouble(minimo, &ok);
    if (!ok)
        v = minimo.replace(u',', u'.').toDouble(&ok);
    // An empty field fails both readings and so keeps the earlier minimum; it does not become 0.
    if (ok)
        A.AutoCaptureMin = v;
    A.CaptureLogFolder = edtCarpetaRegistro->text().trimmed();
    A.ApiEnabled = chkApi->isChecked();
    // Unlike the minimum weight, an unusable port falls back to the built-in default and not to
    // the one in Base.
    A.ApiPort = EnteroO(edtApiPuerto, TAjustesIntegracion::ApiPortPorDefecto);
    A.ApiAllInterfaces = chkApiTodas->isChecked();
    A.ApiOrigins = edtApiOrigenes->text().trimmed();
    // Taken from FToken; this is the step by which a renewed token enters the settings.
    A.ApiToken = FToken;
    A.MqttEnabled = chkMqtt->isChecked();
    A.MqttHost = edtMqttHost->text().trimmed();
    A.MqttPort = EnteroO(edtMqttPuerto, TAjustesIntegracion::MqttPortPorDefecto);
    A.MqttTopic = edtMqttTema->text().trimmed();
    // User, password and key phrase are not trimmed, since a space at either end may belong to
    // them; the paths, host and topic are.
    A.MqttUser = edtMqttUsuario->text();
    A.MqttPassword = edtMqttClave->text();
    A.MqttTls = chkMqttTls->isChecked();
    A.MqttCaFile = edtMqttCa->text().trimmed();
    A.MqttCertFile = edtMqttCert->text().trimmed();
    A.MqttKeyFile = edtMqttKey->text().trimmed();
    A.MqttKeyPassword = edtMqttFrase->text();
    A.VigilarEnlace = chkVigilarEnlace->isChecked();
    A.Reconectar = chkReconectar->isChecked();
    bool segundos = false;
    const int s = edtSinDatos->text().trimmed().toInt(&segundos);
    // A blank or unreadable field gives 0, that is, never; the value in Base is not kept here.
    A.SinDatosSegundos = segundos && s >= 0 ? s : 0;
    A.IniciarConSistema = chkIniciarConSistema->isChecked();
    A.IniciarMinimizado = chkIniciarMinimizado->isChecked();
    A.MinimizarBandeja = chkMinimizarBandeja->isChecked();
    TAjustesTeclado& t = A.Teclado;
    t.Activo = chkTeclado->isChecked();
    // Each ticked box adds its bit, and with none ticked the result is 0, no trigger at all.
    t.Disparo = (chkTecladoTecla->isChecked() ? TAjustesTeclado::DisparoTecla : 0) |
                (chkTecladoCaptura->isChecked() ? TAjustesTeclado::DisparoCaptura : 0) |
                (chkTecladoImpresion->isChecked() ? TAjustesTeclado::DisparoImpresion : 0);
    t.Tecla = cbTecladoTecla->currentText();
    // A filled list that cannot be edited has an entry selected from the start, so the index is
    // one of the three and not -1.
    t.Separador = static_cast<TSeparadorTeclado>(cbTecladoSeparador->currentIndex());
    t.ConUnidad = chkTecladoUnidad->isChecked();
    t.Antes = cbTecladoAntes->currentIndex() == 1 ? TTeclaExtra::Tab : TTeclaExtra::Nada;
    t.Despues = cbTecladoDespues->currentIndex() == 0   ? TTeclaExtra::Enter
                : cbTecladoDespues->currentIndex() == 1 ? TTeclaExtra::Tab
                                                        : TTeclaExtra::Nada;
    bool pausa = false;
    const int ms = edtTecladoPausa->text().trimmed().toInt(&pausa);
    // t refers to the copy of Base, so skipping the assignment for blank or out-of-range text
    // keeps the earlier pause.
    if (pausa && ms >= 0 && ms <= TAjustesTeclado::PausaMaxima)
        t.PausaMs = ms;
    return A;
}

// Touches only the status labels and the read-only address, so it can run while the operator is
// halfway through editing the settings.
void TPaginaIntegracion::ActualizarEstado() {
    edtApiDireccion->setText(FIntegracion.DireccionApi());
    lblEstadoApi->setText(FIntegracion.EstadoApi());
    // Looks at the settings in force, not at the check box: ticking MQTT without saving still
    // shows it as off.
    lblEstadoMqtt->setText(FIntegracion.Ajustes().MqttEnabled ? FIntegracion.EstadoMqtt()
                                                              : QStringLiteral("Desactivado."));
    lblEstadoRegistro->setText(FIntegracion.EstadoRegistro());
    lblEstadoTeclado->setText(FIntegracion.EstadoTeclado());
}

// When the window returns no folder, the field stays as it was. A chosen one only fills the field,
// just as if it had been typed, and counts once the settings are saved.
void TPaginaIntegracion::btnElegirCarpetaClick() {
    if (const auto carpeta = FVentana.ElegirCarpeta(edtCarpetaRegistro->text()))
        edtCarpetaRegistro->setText(*carpeta);
}

void TPaginaIntegracion::btnCopiarDireccionClick() {
    QApplication::clipboard()->setText(edtApiDireccion->text());
}

// Copies the token the page holds, which after a renewal is the new one even before it is saved.
void TPaginaIntegracion::btnCopiarTokenClick() {
    QApplication::clipboard()->setText(FToken);
}

// The new token exists only on the page until a save picks it up through DesdePantalla; until then
// the integration goes on with the old one, as the question tells the operator.
void TPaginaIntegracion::btnRenovarTokenClick() {
    // With no token yet there is no program to lock out, so the question is skipped and one is
    // made at once. Declining leaves both FToken and the box untouched.
    if (!FToken.isEmpty() &&
        !FVentana.Pregunta(QString::fromUtf8(
            "¿Crear un token nuevo? Los programas que usan el actual dejarán de tener "
            "acceso cuando guardes la configuración.")))
        return;
    FToken = NuevoTokenApi();
    edtApiToken->setText(FToken);
}
