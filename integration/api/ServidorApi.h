// The local HTTP/WebSocket API: the live weight, the capture history and the
// operator's commands for programs on this machine (or, when asked, the network).
// The connections live on a thread of their own (TMotorApi); this side, on the
// window's thread, hands it what the window shows and runs the commands it
// brings back. Nothing here waits for a client.
#pragma once

#include "Lectura.h"
#include "LimitesApi.h"
#include "RutasApi.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TMotorApi;

class TServidorApi : public QObject {
    Q_OBJECT
  public:
    struct TEnlace {
        std::function<QList<TCaptura>()> Capturas;  // the history, in list order
        std::function<TResultadoOrden(TOrdenApi)> Ejecutar; // done, or the Spanish reason
        std::function<void(const QString&)> Linea;  // one line for the operator's terminal
    };
    explicit TServidorApi(TEnlace Enlace, QObject* Padre = nullptr,
                          const TLimitesApi& Limites = TLimitesApi());
    ~TServidorApi() override;
    bool Iniciar(const TAjustesApi& Ajustes); // (re)listens; false when it cannot
    void Detener();
    bool Escuchando() const;
    quint16 PuertoEscucha() const;
    QString Error() const;
    void Lectura(const TLectura& L); // the reading on display
    void Captura(const TCaptura& C); // a row added to the history
    void HistorialVaciado();         // the history was emptied
    void Conexion(bool Conectado, const QString& Puerto);

  private:
    void Linea(const QString& Texto);

    TEnlace FEnlace;
    TLimitesApi FLimites;
    TLectura FLectura; // what a restarted API starts from
    QString FError;
    std::unique_ptr<TMotorApi> FMotor;
    quint64 FGeneracion = 0; // tells the answers of a stopped API from the current one's
};
