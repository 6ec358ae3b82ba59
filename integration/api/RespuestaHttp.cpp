/*
 * Builds responses and turns their head into bytes. RespuestaError wraps its message in a JSON
 * object and goes through RespuestaJson, so errors and data share one content type. CabeceraHttp
 * writes only the status line and headers, while LlevaCuerpo tells the sender whether the body
 * follows them. No state is kept between calls.
 */
#include "RespuestaHttp.h"

#include <QJsonObject>
#include <charconv>

namespace {

// A code outside the table still gives a well-formed status line, since clients act on the number
// and not on the phrase. The views point at string literals, so they stay valid after the return.
QByteArrayView Frase(int Codigo) {
    switch (Codigo) {
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 426:
        return "Upgrade Required";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

} // namespace

TRespuestaHttp RespuestaJson(int Codigo, const QJsonDocument& Documento) {
    TRespuestaHttp r;
    r.Codigo = Codigo;
    r.Tipo = "application/json; charset=utf-8";
    r.Cuerpo = Documento.toJson(QJsonDocument::Compact);
    return r;
}

TRespuestaHttp RespuestaError(int Codigo, const QString& Mensaje) {
    return RespuestaJson(Codigo, QJsonDocument(QJsonObject{{QStringLiteral("error"), Mensaje}}));
}

QString MotivoEstado(int Codigo) {
    switch (Codigo) {
    case 400:
        return QStringLiteral("Petición mal formada.");
    case 401:
        return QStringLiteral("Falta el token o no es válido.");
    case 404:
        return QStringLiteral("No existe.");
    case 405:
        return QStringLiteral("Método no permitido.");
    case 408:
        return QStringLiteral("La petición no llegó completa a tiempo.");
    case 413:
        return QStringLiteral("Cuerpo de la petición demasiado grande.");
    case 426:
        return "Upgrade Required";
    case 431:
        return QStringLiteral("Cabeceras de la petición demasiado grandes.");
    case 501:
        return QStringLiteral("Transfer-Encoding no admitido.");
    case 503:
        return QStringLiteral("Demasiadas conexiones.");
    case 505:
        return QStringLiteral("Versión de HTTP no admitida.");
    default:
        return QStringLiteral("Error.");
    }
}

QByteArray CabeceraHttp(const TRespuestaHttp& R) {
    // Written for every request: appended in place, no temporaries.
    const auto numero = [](QByteArray& S, qint64 N) {
        // The longest qint64 takes 20 characters, sign included, so to_chars has room. It writes
        // no terminating null, hence the length taken from the end pointer.
        char cifras[24];
        S.append(cifras, std::to_chars(cifras, cifras + sizeof cifras, N).ptr - cifras);
    };
    QByteArray s;
    s.reserve(256);
    s.append("HTTP/1.1 ");
    numero(s, R.Codigo);
    s.append(' ').append(Frase(R.Codigo)).append("\r\n");
    if (!R.Tipo.isEmpty())
        s.append("Content-Type: ").append(R.Tipo).append("\r\n");
    // HTTP forbids Content-Length on a 204. Other codes get it even when it is 0, because on a
    // kept-alive connection it marks where the answer ends.
    if (R.Codigo != 204) {
        s.append("Content-Length: ");
        numero(s, R.Cuerpo.size());
        s.append("\r\n");
    }
    s.append("Cache-Control: no-store\r\n");
    for (const auto& c : R.Cabeceras)
        s.append(c.first).append(": ").append(c.second).append("\r\n");
    if (R.Cerrar)
        s.append("Connection: close\r\n");
    s.append("\r\n");
    return s;
}

// HEAD keeps the Content-Length of the full body but sends none of it: a client would take those
// bytes for the start of the next answer.
bool LlevaCuerpo(const TRespuestaHttp& R, bool Head) {
    return !Head && R.Codigo != 204;
}
