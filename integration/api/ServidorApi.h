// The local HTTP/WebSocket API: the live weight, the capture history and the
// operator's commands for programs on this machine (or, when asked, the network).
// It lives on the GUI thread's event loop and never blocks it.
#pragma once

#include "AvisosApi.h"
#include "Lectura.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;
class TConexionHttp;
class TDifusionWs;
struct TDecisionHttp;
struct TPeticionHttp;

enum class TOrdenApi { Cero, Tara, BorrarTara, Capturar };

struct TAjustesApi {
    quint16 Puerto = 8787; // 0: any free port
    QString Token;         // commands need it; with TodasInterfaces every request does
    QStringList Origenes;  // exact browser origins allowed, e.g. "https://erp.example.com"
    bool TodasInterfaces = false;
};

class TServidorApi : public QObject {
    Q_OBJECT
  public:
    struct TEnlace {
        std::function<QList<TCaptura>()> Capturas;  // the history, in list order
        std::function<QString(TOrdenApi)> Ejecutar; // "" done, else the Spanish reason
        std::function<void(const QString&)> Linea;  // one line for the operator's terminal
    };
    explicit TServidorApi(TEnlace Enlace, QObject* Padre = nullptr);
    ~TServidorApi() override;
    bool Iniciar(const TAjustesApi& Ajustes); // (re)listens; false when it cannot
    void Detener();
    bool Escuchando() const;
    quint16 PuertoEscucha() const;
    QString Error() const;
    void Lectura(const TLectura& L); // the reading on display
    void Captura(const TCaptura& C);
    void Conexion(bool Conectado, const QString& Puerto);

  private:
    void Aceptar();
    TDecisionHttp Atender(const TPeticionHttp& P, TConexionHttp& C);
    void Aviso(const QString& Clase, const QString& Texto);
    QByteArray PesoJson();

    TEnlace FEnlace;
    TAjustesApi FAjustes;
    TAvisosApi FAvisos;
    QElapsedTimer FReloj;
    QTcpServer* FEscucha;
    QObject* FConexiones; // parent of the HTTP connections
    TDifusionWs* FDifusion;
    QString FError;
    TLectura FLectura;
    std::shared_ptr<int> FSockets = std::make_shared<int>(0);   // HTTP and WebSocket clients alive
    std::shared_ptr<int> FRehusados = std::make_shared<int>(0); // connections being told 503
};

// Clients at once; one more is told 503 and let go.
constexpr int MaxClientesApi = 256;
