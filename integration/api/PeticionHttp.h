// Reading HTTP/1.x requests out of the bytes a client has sent so far, with
// Boost.Beast's parser and our own stricter rules on top. A connection keeps one
// reader; it says whether a whole request is there and how many bytes it takes,
// so pipelined requests are read one after another.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <memory>

// Bounds on what one request may bring: a larger head or body is refused, and
// memory per client stays small.
constexpr qsizetype MaxCabeceraHttp = 8 * 1024;
constexpr qsizetype MaxCuerpoHttp = 1024;

struct TPeticionHttp {
    QByteArray Metodo;
    QByteArray Ruta;     // the path, still percent-encoded
    QByteArray Consulta; // what follows '?', without it
    int VersionMenor = 1;
    QList<QPair<QByteArray, QByteArray>> Cabeceras; // names in lower case
    QByteArray Cuerpo;

    bool Tiene(QByteArrayView Nombre) const;
    QByteArray Cabecera(QByteArrayView Nombre) const; // first one with that lower-case name
    // The value of a query parameter, percent-decoded; empty when absent.
    QByteArray Parametro(QByteArrayView Nombre) const;
    bool MantenerAbierta() const;
    // An HTTP/1.1 GET that asks to become a WebSocket: Upgrade: websocket and
    // Connection: upgrade.
    bool EsWebSocket() const;
};

struct TAnalisisHttp {
    enum TEstado { Incompleta, Completa, Error };
    TEstado Estado = Incompleta;
    qsizetype Consumidos = 0; // bytes this request takes (Completa)
    int Codigo = 0;           // the refusal's status (Error)
    TPeticionHttp Peticion;
};

class TLectorHttp {
  public:
    TLectorHttp();
    ~TLectorHttp();
    // Datos: the connection's bytes from the end of the previous request on; each
    // call sees what the previous one saw and maybe more. After Completa or Error
    // the next call starts a new request.
    TAnalisisHttp Analizar(QByteArrayView Datos);
    bool Empezada() const; // part of a request has been seen

  private:
    struct TEstado;
    std::unique_ptr<TEstado> F;
};

// One request from the start of Datos.
TAnalisisHttp AnalizarPeticionHttp(QByteArrayView Datos);

// CR and LF a client may send before a request line (some send one after a body).
qsizetype BlancosIniciales(QByteArrayView Datos);
