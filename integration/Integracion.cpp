#include "Integracion.h"

#include <QDir>

#include "PublicadorMqtt.h"
#include "ServidorApi.h"
#include "Teclado.h"

namespace {

QStringList Origenes(const QString& Lista) {
    QStringList r;
    for (const QString& o : Lista.split(u',', Qt::SkipEmptyParts))
        if (const QString t = o.trimmed(); !t.isEmpty())
            r << t;
    return r;
}

TAjustesApi AjustesApi(const TAjustesIntegracion& A) {
    TAjustesApi r;
    r.Puerto = quint16(A.ApiPort);
    r.Token = A.ApiToken;
    r.Origenes = Origenes(A.ApiOrigins);
    r.TodasInterfaces = A.ApiAllInterfaces;
    return r;
}

TAjustesMqtt AjustesMqtt(const TAjustesIntegracion& A) {
    TAjustesMqtt r;
    r.Host = A.MqttHost.trimmed();
    r.Puerto = quint16(A.MqttPort);
    r.Tema = A.MqttTopic.trimmed();
    r.Usuario = A.MqttUser;
    r.Clave = A.MqttPassword;
    r.Tls = A.MqttTls;
    r.CaFile = A.MqttCaFile.trimmed();
    r.CertFile = A.MqttCertFile.trimmed();
    r.KeyFile = A.MqttKeyFile.trimmed();
    r.ClaveKey = A.MqttKeyPassword;
    return r;
}

bool MismaApi(const TAjustesIntegracion& a, const TAjustesIntegracion& b) {
    return a.ApiEnabled == b.ApiEnabled && a.ApiPort == b.ApiPort && a.ApiToken == b.ApiToken &&
           a.ApiOrigins == b.ApiOrigins && a.ApiAllInterfaces == b.ApiAllInterfaces;
}

bool MismoMqtt(const TAjustesIntegracion& a, const TAjustesIntegracion& b) {
    return a.MqttEnabled == b.MqttEnabled && a.MqttHost == b.MqttHost && a.MqttPort == b.MqttPort &&
           a.MqttTopic == b.MqttTopic && a.MqttUser == b.MqttUser &&
           a.MqttPassword == b.MqttPassword && a.MqttTls == b.MqttTls &&
           a.MqttCaFile == b.MqttCaFile && a.MqttCertFile == b.MqttCertFile &&
           a.MqttKeyFile == b.MqttKeyFile && a.MqttKeyPassword == b.MqttKeyPassword;
}

} // namespace

TIntegracion::TIntegracion(std::filesystem::path ConfigFile, TVentana Ventana, QObject* Padre)
    : QObject(Padre), FConfigFile(std::move(ConfigFile)), FVentana(std::move(Ventana)) {
    TServidorApi::TEnlace enlace;
    enlace.Capturas = [this] { return FCapturas; };
    enlace.Ejecutar = [this](TOrdenApi Orden) {
        if (FVentana.Rechazo)
            if (QString motivo = FVentana.Rechazo(); !motivo.isEmpty())
                return motivo;
        switch (Orden) {
        case TOrdenApi::Cero:
            FVentana.Cero();
            break;
        case TOrdenApi::Tara:
            FVentana.Tara();
            break;
        case TOrdenApi::BorrarTara:
            FVentana.BorrarTara();
            break;
        case TOrdenApi::Capturar:
            // Another program gets only a stable weight, never a state's leftover.
            if (QString motivo = MotivoSinCaptura(FUltima); !motivo.isEmpty())
                return motivo;
            FVentana.Capturar();
            break;
        }
        return QString();
    };
    enlace.Linea = [this](const QString& Texto) {
        if (FVentana.Linea)
            FVentana.Linea(Texto);
        AvisarEstado();
    };
    FApi = std::make_unique<TServidorApi>(std::move(enlace));

    // Beside the settings: captures not yet acknowledged by the broker.
    std::filesystem::path cola = FConfigFile;
    cola.replace_filename(FConfigFile.stem().native() +
                          std::filesystem::path("_mqtt_pendientes.jsonl").native());
    FMqtt = std::make_unique<TPublicadorMqtt>(cola);
    FMqtt->OnEstado = [this](const QString&) { AvisarEstado(); };
    FMqtt->OnLinea = [this](const QString& Texto) {
        if (FVentana.Linea)
            FVentana.Linea(Texto);
    };

    TTeclado::TVentana teclado;
    teclado.Capturar = [this] {
        if (FVentana.Capturar)
            FVentana.Capturar();
    };
    teclado.Rechazo = [this] { return FVentana.Rechazo ? FVentana.Rechazo() : QString(); };
    teclado.Linea = [this](const QString& Texto) {
        if (FVentana.Linea)
            FVentana.Linea(Texto);
    };
    FTeclado = std::make_unique<TTeclado>(std::move(teclado));
    FTeclado->OnEstado = [this] { AvisarEstado(); };
}

TIntegracion::~TIntegracion() {
    // Their last words (a goodbye to the broker, clients let go) must not call back
    // into a window that is going away, nor into members already destroyed.
    OnEstado = nullptr;
    FVentana = {};
    FMqtt->OnEstado = nullptr;
    FMqtt->OnLinea = nullptr;
    FTeclado.reset();
    FMqtt.reset();
    FApi.reset();
}

void TIntegracion::Cargar() {
    const TAjustesIntegracion anterior = FAjustes;
    CargarAjustesIntegracion(FConfigFile, FAjustes);
    // A file edited by hand may enable the API without a token: one is made, and
    // kept when the file can take it.
    if (FAjustes.ApiEnabled && FAjustes.ApiToken.isEmpty()) {
        FAjustes.ApiToken = NuevoTokenApi();
        try {
            GuardarAjustesIntegracion(FConfigFile, FAjustes);
        } catch (const std::exception& e) {
            FVentana.Linea(QStringLiteral("[API] ") + QString::fromUtf8(e.what()));
        }
    }
    Aplicar(anterior);
}

void TIntegracion::Guardar(TAjustesIntegracion A) {
    if (A.ApiEnabled && A.ApiToken.isEmpty())
        A.ApiToken = NuevoTokenApi();
    GuardarAjustesIntegracion(FConfigFile, A);
    const TAjustesIntegracion anterior = FAjustes;
    FAjustes = std::move(A);
    Aplicar(anterior);
}

void TIntegracion::Aplicar(const TAjustesIntegracion& Anterior) {
    FAuto.SetMinimo(FAjustes.AutoCaptureMin);
    FAuto.SetActiva(FAjustes.AutoCapture);
    if (FAjustes.CaptureLogFolder != FRegistro.Carpeta()) {
        FRegistro.SetCarpeta(FAjustes.CaptureLogFolder);
        FRegistroFallando = false;
        FEstadoRegistro = FRegistro.Carpeta().isEmpty()
                              ? QStringLiteral("Sin registro de pesadas.")
                              : QStringLiteral("Cada captura se añade a ") +
                                    QDir::toNativeSeparators(
                                        QDir(FRegistro.Carpeta())
                                            .filePath(QStringLiteral("pesadas_aaaammdd.csv")));
    }
    // Restarted only when their own settings changed, so saving the page does not
    // drop the clients of an unchanged API; an API that could not listen is retried.
    if (!MismaApi(Anterior, FAjustes) || FApi->Escuchando() != FAjustes.ApiEnabled) {
        if (FAjustes.ApiEnabled)
            FApi->Iniciar(AjustesApi(FAjustes));
        else
            FApi->Detener();
    }
    if (!MismoMqtt(Anterior, FAjustes)) {
        if (FAjustes.MqttEnabled)
            FMqtt->Iniciar(AjustesMqtt(FAjustes));
        else
            FMqtt->Detener();
    }
    FTeclado->Ajustar(FAjustes.Teclado);
    AvisarEstado();
}

void TIntegracion::Lectura(const TLectura& L) {
    // The link's state is the one Conexion was last told: not looked up per frame.
    const bool conectado = FUltima.Conectado;
    const QString puerto = FUltima.Puerto;
    const TEnlace enlace = FUltima.Enlace;
    FUltima = L;
    FUltima.Conectado = conectado;
    FUltima.Puerto = puerto;
    FUltima.Enlace = enlace;
    FApi->Lectura(FUltima);
    FMqtt->Lectura(FUltima);
    FTeclado->Lectura(FUltima);
    // A state is no reading for hands-free capture: the load is neither settled nor gone.
    if (L.Estado == TEstadoLectura::Normal && FAuto.Lectura(L.Neto, L.Estable) &&
        FVentana.Capturar) {
        FVentana.Capturar();
        // Typed as well as captured, never instead.
        FTeclado->Captura(FUltima);
    }
}

void TIntegracion::Captura(const TCaptura& C) {
    FCapturas.append(C);
    QString error;
    if (FRegistro.Agregar(C.Momento.date(), C.Celdas, error)) {
        if (FRegistroFallando) {
            FRegistroFallando = false;
            FEstadoRegistro = QStringLiteral("Registro de pesadas al día.");
            AvisarEstado();
        }
    } else if (!FRegistroFallando) {
        // Once per spell of failures: a full disk must not fill the terminal.
        FRegistroFallando = true;
        FEstadoRegistro = QStringLiteral("No se pudo escribir el registro de pesadas en %1: %2")
                              .arg(QDir::toNativeSeparators(FRegistro.Carpeta()), error);
        FVentana.Linea(QStringLiteral("[REGISTRO] ") + FEstadoRegistro);
        AvisarEstado();
    }
    FApi->Captura(C);
    FMqtt->Captura(C);
}

void TIntegracion::HistorialVaciado() {
    FCapturas.clear();
    FApi->HistorialVaciado();
}

void TIntegracion::Conexion(TEnlace Enlace, const QString& Puerto) {
    const bool conectado = Enlace == TEnlace::Conectado || Enlace == TEnlace::SinDatos;
    FUltima.Conectado = conectado;
    FUltima.Puerto = Puerto;
    FUltima.Enlace = Enlace;
    FApi->Conexion(conectado, Puerto);
    // The reading now carries the link's state: clients see a weight gone stale.
    FApi->Lectura(FUltima);
    FMqtt->Conexion(Enlace);
    FTeclado->Conexion(Enlace);
    // The broker keeps the weight: it is never left there looking current.
    if (FUltima.HayPeso)
        FMqtt->Lectura(FUltima);
}

QString TIntegracion::DireccionApi() const {
    const QString host =
        FAjustes.ApiAllInterfaces ? QStringLiteral("<esta-pc>") : QStringLiteral("127.0.0.1");
    return QStringLiteral("http://%1:%2/").arg(host).arg(FAjustes.ApiPort);
}

QString TIntegracion::EstadoApi() const {
    if (!FAjustes.ApiEnabled)
        return QStringLiteral("API desactivada.");
    if (FApi->Escuchando())
        return QStringLiteral("Escuchando en el puerto %1.").arg(FApi->PuertoEscucha());
    return FApi->Error();
}

QString TIntegracion::EstadoTeclado() const {
    return FTeclado->Estado();
}

QString TIntegracion::EstadoMqtt() const {
    return FMqtt->Estado();
}

void TIntegracion::AvisarEstado() {
    if (OnEstado)
        OnEstado();
}
