// An HTTP/1.1 response and its bytes on the wire.
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

struct TRespuestaHttp {
    int Codigo = 200;
    QByteArray Tipo; // Content-Type, none when empty
    QByteArray Cuerpo;
    QList<QPair<QByteArray, QByteArray>> Cabeceras;
    bool Cerrar = false; // Connection: close, and the connection ends after it

    void Anadir(const QByteArray& Nombre, const QByteArray& Valor) {
        Cabeceras.append({Nombre, Valor});
    }
};

TRespuestaHttp RespuestaJson(int Codigo, const QJsonDocument& Documento);
// {"error": Mensaje}, the operator's language for whoever reads it.
TRespuestaHttp RespuestaError(int Codigo, const QString& Mensaje);
// The message that goes with each refusal the connection itself makes (400, 408, 413, ...).
QString MotivoEstado(int Codigo);
// The status line and the headers, up to the empty line. The body goes after it
// as it is (it may be shared by many clients), except for HEAD and 204.
QByteArray CabeceraHttp(const TRespuestaHttp& R);
bool LlevaCuerpo(const TRespuestaHttp& R, bool Head);
