// Reading one HTTP/1.x request out of the bytes a client has sent so far. The
// caller keeps the bytes; the analysis says whether a whole request is there and
// how many bytes it takes, so pipelined requests are read one after another.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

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
    bool EsWebSocket() const; // an Upgrade: websocket request
};

struct TAnalisisHttp {
    enum TEstado { Incompleta, Completa, Error };
    TEstado Estado = Incompleta;
    qsizetype Consumidos = 0; // bytes this request takes (Completa)
    int Codigo = 0;           // the refusal's status (Error)
    TPeticionHttp Peticion;
};

TAnalisisHttp AnalizarPeticionHttp(QByteArrayView Datos);
