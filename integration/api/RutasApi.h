// What the API does with a request: the routes, the Host guard, CORS and the
// Private-Network preflight, the token, and the checks on a WebSocket upgrade.
// Plain rules on a parsed request; the server fills in what needs its state.
#pragma once

#include "PeticionHttp.h"
#include "RespuestaHttp.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

enum class TOrdenApi { Cero, Tara, BorrarTara, Capturar };

struct TAjustesApi {
    quint16 Puerto = 8787; // 0: any free port
    QString Token;         // commands need it; with TodasInterfaces every request does
    QStringList Origenes;  // exact browser origins allowed, e.g. "https://erp.example.com"
    bool TodasInterfaces = false;
    int MaxCapturas = 10000; // the history's rows the API keeps, the window's bound
};

// The page of the history one GET /api/capturas asks for: the captures numbered
// Desde and on (the newest Max when Desde is absent), at most Max of them.
struct TPaginaCapturas {
    static constexpr int MaxPorDefecto = 1000;
    int Desde = -1; // absent
    int Max = MaxPorDefecto;
};

struct TDestinoApi {
    enum TTipo {
        Lista,    // Respuesta is the whole answer
        Peso,     // Respuesta, with the reading as its body
        Capturas, // Respuesta, with the history as its body
        Comando,  // Orden, then Respuesta with its outcome (RespuestaOrden)
        WebSocket // the upgrade is allowed
    };
    TTipo Tipo = Lista;
    TRespuestaHttp Respuesta; // for Peso, Capturas and Comando: the headers it carries
    TOrdenApi Orden{};
    QString Nombre; // the command's name, for the terminal
    TPaginaCapturas Pagina; // for Capturas
};

struct TContextoRuta {
    const TAjustesApi& Ajustes;
    quint16 Puerto;  // the one we listen on
    QString Cliente; // the peer's address
    std::function<void(const QString& Clase, const QString& Texto)> Aviso;
};

TDestinoApi DestinoApi(const TPeticionHttp& P, const TContextoRuta& C);

// What came of a command: done (Motivo empty), or why not. Codigo is the answer's
// status when Motivo is given: 409 for a command refused, 503 for a capture taken
// but not yet on the disk (it is in the history and will be written).
struct TResultadoOrden {
    TResultadoOrden(QString M = {}, int C = 409) : Motivo(std::move(M)), Codigo(C) {}
    QString Motivo;
    int Codigo;
};

// The answer to a command: 200 when done, else Codigo with the reason.
TRespuestaHttp RespuestaOrden(TRespuestaHttp Base, const TResultadoOrden& Resultado);

// Whether a Sec-WebSocket-Key is what the protocol asks: 16 bytes in base64.
bool ClaveWebSocketValida(const QByteArray& Clave);
