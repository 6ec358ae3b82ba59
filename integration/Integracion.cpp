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
    r.MaxCapturas = A.HistorialMax;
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

// A row the log could not take is tried again this often, and at the next capture.
constexpr int ReintentoRegistroMs = 2000;

} // namespace

TIntegracion::TIntegracion(std::filesystem::path ConfigFile, TVentana Ventana, QObject* Padre)
    : QObject(Padre), FConfigFile(std::move(ConfigFile)), FVentana(std::move(Ventana)) {
    TServidorApi::TEnlace enlace;
    enlace.Capturas = [this] { return FVentana.Historial ? FVentana.Historial() : QList<TCaptura>(); };
    enlace.Ejecutar = [this](TOrdenApi Orden) -> TResultadoOrden {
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
            // Nor what F5 would not take: the answer says so rather than a capture
            // that never happened.
            if (FVentana.RechazoCaptura)
                if (QString motivo = FVentana.RechazoCaptura(); !motivo.isEmpty())
                    return motivo;
            const quint64 antes = FCapturasHechas;
            FVentana.Capturar();
            if (FCapturasHechas == antes)
                return QString::fromUtf8("La ventana no tomó la captura.");
            // Answered done only once the row is on the disk: a program told so may
            // forget the weight.
            if (!FFaltaEnDisco.isEmpty())
                return TResultadoOrden(FFaltaEnDisco, 503);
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
    FMqtt->OnAviso = [this](const QString& Texto) { Avisar(QStringLiteral("mqtt"), Texto); };

    FReintentoRegistro.setInterval(ReintentoRegistroMs);
    connect(&FReintentoRegistro, &QTimer::timeout, this, [this] { ReintentarRegistro(); });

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
    FMqtt->OnAviso = nullptr;
    FTeclado.reset();
    FMqtt.reset();
    FApi.reset();
}

void TIntegracion::Cargar() {
    const TAjustesIntegracion anterior = FAjustes;
    TSecretosLeidos secretos;
    CargarAjustesIntegracion(FConfigFile, FAjustes, &secretos);
    // A file edited by hand may enable the API without a token: one is made, and
    // kept when the file can take it. A secret typed into it in the clear goes to
    // the protected store now, not at the next save of the page.
    const bool sinToken = FAjustes.ApiEnabled && FAjustes.ApiToken.isEmpty();
    if (sinToken)
        FAjustes.ApiToken = NuevoTokenApi();
    if (!secretos.Error.isEmpty())
        Linea(QStringLiteral("[INTEGRACION] ") + secretos.Error);
    if ((sinToken || secretos.EnClaro) && !secretos.Error.isEmpty()) {
        // Saving now would forget the secret that could not be read.
        Linea(QStringLiteral("[INTEGRACION] Las claves no se guardan al iniciar."));
    } else if (sinToken || secretos.EnClaro) {
        try {
            GuardarAjustesIntegracion(FConfigFile, FAjustes);
            if (secretos.EnClaro)
                Linea(QStringLiteral("[INTEGRACION] Las claves escritas a mano en el archivo de "
                                     "configuración pasaron al almacén protegido."));
        } catch (const std::exception& e) {
            // Nobody may be there to answer a box: the terminal and the line under the digits.
            Linea(QStringLiteral("[INTEGRACION] ") + QString::fromUtf8(e.what()));
            Avisar(QStringLiteral("ajustes-integracion"), QString::fromUtf8(e.what()));
        }
    }
    Aplicar(anterior);
}

void TIntegracion::Linea(const QString& Texto) {
    if (FVentana.Linea)
        FVentana.Linea(Texto);
}

void TIntegracion::Guardar(TAjustesIntegracion A) {
    if (A.ApiEnabled && A.ApiToken.isEmpty())
        A.ApiToken = NuevoTokenApi();
    GuardarAjustesIntegracion(FConfigFile, A);
    Avisar(QStringLiteral("ajustes-integracion"), QString());
    const TAjustesIntegracion anterior = FAjustes;
    FAjustes = std::move(A);
    Aplicar(anterior);
}

void TIntegracion::Aplicar(const TAjustesIntegracion& Anterior) {
    FAuto.SetMinimo(FAjustes.AutoCaptureMin);
    FAuto.SetActiva(FAjustes.AutoCapture);
    if (FAjustes.CaptureLogFolder.trimmed() != FRegistro.Carpeta()) {
        // Rows still waiting go to the folder chosen now; with the log off, nowhere.
        const int esperaban = FRegistro.EnEspera();
        FRegistro.SetCarpeta(FAjustes.CaptureLogFolder);
        if (esperaban > 0 && FRegistro.EnEspera() == 0 && FVentana.Linea)
            FVentana.Linea(QStringLiteral("[REGISTRO] Registro de capturas desactivado: %1 "
                                          "capturas que esperaban no se escribirán.")
                               .arg(esperaban));
        FRegistroFallando = false;
        Avisar(QStringLiteral("registro"), QString());
        FEstadoRegistro = FRegistro.Carpeta().isEmpty()
                              ? QStringLiteral("Sin registro de pesadas.")
                              : QStringLiteral("Cada captura se añade a ") +
                                    QDir::toNativeSeparators(
                                        QDir(FRegistro.Carpeta())
                                            .filePath(QStringLiteral("pesadas_aaaammdd.csv")));
        if (FRegistro.EnEspera() > 0)
            ReintentarRegistro();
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
    FPesoEnBroker = true;
    FTeclado->Lectura(FUltima);
    // A state is no reading for hands-free capture: the load is neither settled nor gone.
    if (L.Estado == TEstadoLectura::Normal && FAuto.Lectura(L.Neto, L.Estable) &&
        FVentana.Capturar) {
        FVentana.Capturar();
        // Typed as well as captured, never instead.
        FTeclado->Captura(FUltima);
    }
}

void TIntegracion::SinLectura() {
    TLectura l;
    l.Conectado = FUltima.Conectado;
    l.Puerto = FUltima.Puerto;
    l.Enlace = FUltima.Enlace;
    l.Unidad = FUltima.Unidad;
    l.Decimales = FUltima.Decimales;
    FUltima = l;
    FApi->Lectura(FUltima);
    // The broker keeps the last weight it was given: it must not outlive the reset.
    if (FPesoEnBroker)
        FMqtt->Lectura(FUltima);    // Nor may a hot key type it.
    FTeclado->Lectura(FUltima);
}

bool TIntegracion::Captura(const TCaptura& C, QString* Motivo) {
    ++FCapturasHechas;
    FFaltaEnDisco.clear();
    QString error;
    if (FRegistro.Agregar(C.Momento.date(), C.Celdas, error)) {
        if (FRegistroFallando && FRegistro.EnEspera() == 0)
            ReintentarRegistro(); // says it is over
    } else if (FRegistro.UltimaDescartada()) {
        // Memory is bounded: past it a capture is in the history only, and said so.
        FFaltaEnDisco =
            QStringLiteral("el registro de capturas no tomará esta captura: %1").arg(error);
        if (!FRegistroDescartando && FVentana.Linea)
            FVentana.Linea(QStringLiteral("[REGISTRO] ") + FFaltaEnDisco +
                           QStringLiteral("; las capturas siguientes tampoco mientras tanto."));
        FRegistroDescartando = true;
        RegistroFallo(error);
    } else {
        FFaltaEnDisco = QStringLiteral("no se pudo escribir el registro de capturas: %1; "
                                       "se reintentará")
                            .arg(error);
        RegistroFallo(error);
    }
    FApi->Captura(C);
    QString mqtt;
    if (!FMqtt->Captura(C, &mqtt) && FFaltaEnDisco.isEmpty())
        FFaltaEnDisco = mqtt + QStringLiteral("; se reintentará");
    if (Motivo)
        *Motivo = FFaltaEnDisco;
    return FFaltaEnDisco.isEmpty();
}

void TIntegracion::RegistroFallo(const QString& Error) {
    if (FRegistro.EnEspera() > 0 && !FReintentoRegistro.isActive())
        FReintentoRegistro.start();
    if (FRegistroFallando)
        return;
    // Once per spell of failures: a full disk must not fill the terminal.
    FRegistroFallando = true;
    const QString aviso =
        QStringLiteral("no se pudo escribir el registro de capturas: %1; se reintentará")
            .arg(Error);
    FEstadoRegistro = QStringLiteral("No se pudo escribir el registro de pesadas en %1: %2")
                          .arg(QDir::toNativeSeparators(FRegistro.Carpeta()), Error);
    if (FVentana.Linea)
        FVentana.Linea(QStringLiteral("[REGISTRO] ") + aviso);
    Avisar(QStringLiteral("registro"), aviso);
    AvisarEstado();
}

void TIntegracion::ReintentarRegistro() {
    QString error;
    if (!FRegistro.Reintentar(error)) {
        RegistroFallo(error);
        return;
    }
    FReintentoRegistro.stop();
    FRegistroDescartando = false;
    if (!FRegistroFallando)
        return;
    FRegistroFallando = false;
    FEstadoRegistro = QStringLiteral("Registro de pesadas al día.");
    if (FVentana.Linea)
        FVentana.Linea(QStringLiteral("[REGISTRO] Registro de capturas al día: las capturas que "
                                      "esperaban están escritas."));
    Avisar(QStringLiteral("registro"), QString());
    AvisarEstado();
}

void TIntegracion::Avisar(const QString& Clave, const QString& Texto) {
    if (FVentana.Aviso)
        FVentana.Aviso(Clave, Texto);
}

void TIntegracion::HistorialVaciado() {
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
    // The broker keeps the weight (or that there is none since a reset): it is never
    // left there looking current.
    if (FPesoEnBroker)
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
