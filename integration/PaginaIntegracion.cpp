#include "PaginaIntegracion.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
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
#include <QVBoxLayout>

#include "Integracion.h"
#include "PublicadorMqtt.h"

namespace {

template <class T, class... A> T* Crear(QWidget* Padre, const char* Nombre, A&&... Args) {
    auto* w = new T(std::forward<A>(Args)..., Padre);
    w->setObjectName(QString::fromLatin1(Nombre));
    return w;
}

QLabel* Rotulo(QWidget* Padre, const QString& Texto) {
    return new QLabel(Texto, Padre);
}

QLabel* Estado(QWidget* Padre, const char* Nombre) {
    auto* l = Crear<QLabel>(Padre, Nombre);
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, QColor::fromRgb(0x1F4E79));
    l->setPalette(p);
    return l;
}

int EnteroO(const QLineEdit* e, int PorDefecto) {
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    return ok && v > 0 && v <= 65535 ? v : PorDefecto;
}

} // namespace

TPaginaIntegracion::TPaginaIntegracion(QWidget* Pagina, TIntegracion& Integracion, TVentana Ventana)
    : QObject(Pagina), FIntegracion(Integracion), FVentana(std::move(Ventana)) {
    // Three groups side by side, the station's settings in a band below them.
    auto* pagina = new QVBoxLayout(Pagina);
    pagina->setContentsMargins(8, 6, 8, 6);
    pagina->setSpacing(6);
    auto* fila = new QHBoxLayout;
    fila->setSpacing(8);
    pagina->addLayout(fila, 1);
    const auto grupo = [&](const char* Nombre, const QString& Titulo) {
        auto* g = Crear<QGroupBox>(Pagina, Nombre, Titulo);
        auto* rejilla = new QGridLayout(g);
        rejilla->setContentsMargins(8, 4, 8, 6);
        rejilla->setVerticalSpacing(3);
        fila->addWidget(g, 1);
        return std::pair{g, rejilla};
    };
    const auto puerto = [](QLineEdit* e) {
        e->setValidator(new QIntValidator(1, 65535, e));
        e->setMaximumWidth(70);
    };

    // Hands-free capture and the capture log.
    auto [gc, rc] = grupo("gbCaptura", QStringLiteral("Captura automática y registro"));
    gbCaptura = gc;
    chkAutoCaptura = Crear<QCheckBox>(
        gc, "chkAutoCaptura", QString::fromUtf8("Capturar automáticamente cada pesada estable"));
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
    rc->setRowStretch(5, 1);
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
    edtApiOrigenes = Crear<QLineEdit>(ga, "edtApiOrigenes");
    edtApiOrigenes->setPlaceholderText(QStringLiteral("https://erp.ejemplo.com, ..."));
    edtApiDireccion = Crear<QLineEdit>(ga, "edtApiDireccion");
    edtApiDireccion->setReadOnly(true);
    btnCopiarDireccion = Crear<QPushButton>(ga, "btnCopiarDireccion", QStringLiteral("Copiar"));
    edtApiToken = Crear<QLineEdit>(ga, "edtApiToken");
    edtApiToken->setReadOnly(true);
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
    auto* cerrar = new QDialogButtonBox(QDialogButtonBox::Close, dlgMqttTls);
    cerrar->button(QDialogButtonBox::Close)->setText(QStringLiteral("Cerrar"));
    rt->addWidget(nota, 0, 0, 1, 2);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("CA propia:")), 1, 0);
    rt->addWidget(edtMqttCa, 1, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Certificado de cliente:")), 2, 0);
    rt->addWidget(edtMqttCert, 2, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Clave privada:")), 3, 0);
    rt->addWidget(edtMqttKey, 3, 1);
    rt->addWidget(Rotulo(dlgMqttTls, QStringLiteral("Frase de la clave:")), 4, 0);
    rt->addWidget(edtMqttFrase, 4, 1);
    rt->addWidget(cerrar, 5, 0, 1, 2);
    connect(cerrar, &QDialogButtonBox::rejected, dlgMqttTls, &QDialog::hide);
    connect(btnMqttCertificados, &QPushButton::clicked, dlgMqttTls, &QDialog::open);

    // The unattended station.
    gbEstacion = Crear<QGroupBox>(Pagina, "gbEstacion", QString::fromUtf8("Estación desatendida"));
    auto* re = new QGridLayout(gbEstacion);
    re->setContentsMargins(8, 4, 8, 6);
    re->setVerticalSpacing(3);
    // Captions side by side read as columns only with clear room between them.
    re->setHorizontalSpacing(24);
    pagina->addWidget(gbEstacion);
    QWidget* ge = gbEstacion;
    chkVigilarEnlace = Crear<QCheckBox>(ge, "chkVigilarEnlace",
                                        QString::fromUtf8("Avisar si se pierde la báscula"));
    chkReconectar =
        Crear<QCheckBox>(ge, "chkReconectar", QString::fromUtf8("Reconectar automáticamente"));
    edtSinDatos = Crear<QLineEdit>(ge, "edtSinDatos");
    edtSinDatos->setValidator(new QIntValidator(0, 86400, edtSinDatos));
    edtSinDatos->setMaximumWidth(60);
    chkIniciarConSistema =
        Crear<QCheckBox>(ge, "chkIniciarConSistema", QStringLiteral("Iniciar con el sistema"));
    chkIniciarMinimizado =
        Crear<QCheckBox>(ge, "chkIniciarMinimizado", QStringLiteral("Iniciar minimizado"));
    chkMinimizarBandeja = Crear<QCheckBox>(ge, "chkMinimizarBandeja",
                                           QStringLiteral("Al cerrar, minimizar a la bandeja"));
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

    connect(btnElegirCarpeta, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnElegirCarpetaClick);
    connect(btnCopiarDireccion, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnCopiarDireccionClick);
    connect(btnCopiarToken, &QPushButton::clicked, this, &TPaginaIntegracion::btnCopiarTokenClick);
    connect(btnRenovarToken, &QPushButton::clicked, this,
            &TPaginaIntegracion::btnRenovarTokenClick);
    connect(btnGuardarIntegracion, &QPushButton::clicked, this, [this] { FVentana.Guardar(); });
}

void TPaginaIntegracion::CargarEnPantalla(const TAjustesIntegracion& A) {
    chkAutoCaptura->setChecked(A.AutoCapture);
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
    ActualizarEstado();
}

TAjustesIntegracion TPaginaIntegracion::DesdePantalla(const TAjustesIntegracion& Base) const {
    TAjustesIntegracion A = Base;
    A.AutoCapture = chkAutoCaptura->isChecked();
    // The operator's separator or a point; anything else keeps the last value.
    QString minimo = edtAutoCapturaMin->text().trimmed();
    bool ok = false;
    double v = QLocale().toDouble(minimo, &ok);
    if (!ok)
        v = minimo.replace(u',', u'.').toDouble(&ok);
    if (ok)
        A.AutoCaptureMin = v;
    A.CaptureLogFolder = edtCarpetaRegistro->text().trimmed();
    A.ApiEnabled = chkApi->isChecked();
    A.ApiPort = EnteroO(edtApiPuerto, TAjustesIntegracion::ApiPortPorDefecto);
    A.ApiAllInterfaces = chkApiTodas->isChecked();
    A.ApiOrigins = edtApiOrigenes->text().trimmed();
    A.ApiToken = FToken;
    A.MqttEnabled = chkMqtt->isChecked();
    A.MqttHost = edtMqttHost->text().trimmed();
    A.MqttPort = EnteroO(edtMqttPuerto, TAjustesIntegracion::MqttPortPorDefecto);
    A.MqttTopic = edtMqttTema->text().trimmed();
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
    A.SinDatosSegundos = segundos && s >= 0 ? s : 0;
    A.IniciarConSistema = chkIniciarConSistema->isChecked();
    A.IniciarMinimizado = chkIniciarMinimizado->isChecked();
    A.MinimizarBandeja = chkMinimizarBandeja->isChecked();
    return A;
}

void TPaginaIntegracion::ActualizarEstado() {
    edtApiDireccion->setText(FIntegracion.DireccionApi());
    lblEstadoApi->setText(FIntegracion.EstadoApi());
    lblEstadoMqtt->setText(FIntegracion.Ajustes().MqttEnabled ? FIntegracion.EstadoMqtt()
                                                              : QStringLiteral("Desactivado."));
    lblEstadoRegistro->setText(FIntegracion.EstadoRegistro());
}

void TPaginaIntegracion::btnElegirCarpetaClick() {
    if (const auto carpeta = FVentana.ElegirCarpeta(edtCarpetaRegistro->text()))
        edtCarpetaRegistro->setText(*carpeta);
}

void TPaginaIntegracion::btnCopiarDireccionClick() {
    QApplication::clipboard()->setText(edtApiDireccion->text());
}

void TPaginaIntegracion::btnCopiarTokenClick() {
    QApplication::clipboard()->setText(FToken);
}

void TPaginaIntegracion::btnRenovarTokenClick() {
    if (!FToken.isEmpty() &&
        !FVentana.Pregunta(QString::fromUtf8(
            "¿Crear un token nuevo? Los programas que usan el actual dejarán de tener "
            "acceso cuando guardes la configuración.")))
        return;
    FToken = NuevoTokenApi();
    edtApiToken->setText(FToken);
}
