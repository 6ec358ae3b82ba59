/*
 * Starts and stops the engine and passes calls between its thread and this one. Readings and
 * history changes go straight to the engine, while commands and log lines come back queued through
 * TPuente. FLectura is updated even while stopped, so the next engine starts from the latest
 * reading.
 */
#include "ServidorApi.h"

#include "MotorApi.h"

TServidorApi::TServidorApi(TEnlace Enlace, QObject* Padre, const TLimitesApi& Limites)
    : QObject(Padre), FEnlace(std::move(Enlace)), FLimites(Limites) {}

TServidorApi::~TServidorApi() {
    Detener();
}

void TServidorApi::Linea(const QString& Texto) {
    if (FEnlace.Linea)
        FEnlace.Linea(QStringLiteral("[API] ") + Texto);
}

bool TServidorApi::Iniciar(const TAjustesApi& Ajustes) {
    Detener();
    // Detener and this line both advance the number: a first start gives 1, a restart 2 and then
    // 3, so a command still queued under 1 is dropped.
    const quint64 generacion = ++FGeneracion;
    TMotorApi::TPuente puente;
    // Both run on the API's thread and only queue work for this one.
    puente.Orden = [this, generacion](quint64 Id, TOrdenApi Orden) {
        QMetaObject::invokeMethod(
            this,
            [this, generacion, Id, Orden] {
                if (!FMotor || FGeneracion != generacion)
                    return; // asked of an API since stopped: its client is gone
                const TResultadoOrden motivo =
                    FEnlace.Ejecutar ? FEnlace.Ejecutar(Orden)
                                     : TResultadoOrden{QStringLiteral("No disponible.")};
                // The command may have restarted the API.
                if (FMotor && FGeneracion == generacion)
                    FMotor->OrdenHecha(Id, motivo);
            },
            Qt::QueuedConnection);
    };
    puente.Linea = [this](const QString& Texto) {
        QMetaObject::invokeMethod(
            this,
            [this, Texto] {
                if (FEnlace.Linea)
                    FEnlace.Linea(Texto);
            },
            Qt::QueuedConnection);
    };
    // The history is read here, on this thread; later rows arrive through Captura.
    auto motor =
        std::make_unique<TMotorApi>(Ajustes, FLimites, std::move(puente), FLectura,
                                    FEnlace.Capturas ? FEnlace.Capturas() : QList<TCaptura>());
    QString motivo;
    // On failure the new engine dies with this scope and FMotor stays empty; the previous API has
    // already been stopped.
    if (!motor->Escuchar(motivo)) {
        FError = motivo;
        Linea(QStringLiteral("No se pudo escuchar en el puerto %1: %2")
                  .arg(Ajustes.Puerto)
                  .arg(motivo));
        return false;
    }
    FError.clear();
    // Must come before the lines below: PuertoEscucha asks FMotor, and Ajustes.Puerto may be 0.
    FMotor = std::move(motor);
    if (Ajustes.TodasInterfaces)
        Linea(QStringLiteral("Escuchando en todas las interfaces, puerto %1 (token obligatorio).")
                  .arg(PuertoEscucha()));
    else
        Linea(QStringLiteral("Escuchando en http://127.0.0.1:%1/").arg(PuertoEscucha()));
    return true;
}

void TServidorApi::Detener() {
    if (!FMotor)
        return;
    // Clients of the old settings (another token, other origins) go too.
    FMotor.reset();
    ++FGeneracion;
    Linea(QStringLiteral("Detenida."));
}

bool TServidorApi::Escuchando() const {
    return FMotor != nullptr;
}

quint16 TServidorApi::PuertoEscucha() const {
    return FMotor ? FMotor->Puerto() : 0;
}

QString TServidorApi::Error() const {
    return FError;
}

void TServidorApi::Lectura(const TLectura& L) {
    FLectura = L;
    if (FMotor)
        FMotor->Lectura(L);
}

// Without an engine nothing needs keeping, since Iniciar asks for the whole history again.
void TServidorApi::Captura(const TCaptura& C) {
    if (FMotor)
        FMotor->Captura(C);
}

void TServidorApi::HistorialVaciado() {
    if (FMotor)
        FMotor->HistorialVaciado();
}

void TServidorApi::Conexion(bool Conectado, const QString& Puerto) {
    // The other fields of the last reading are kept.
    FLectura.Conectado = Conectado;
    FLectura.Puerto = Puerto;
    if (FMotor)
        FMotor->Conexion(Conectado, Puerto);
}
