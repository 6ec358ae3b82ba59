/*
 * Decides what becomes of a parsed request. DestinoApi runs its checks in a fixed order (Host,
 * route, OPTIONS, method, token, then what the route itself needs), and the first refusal returns
 * at once with the type still Lista. A request that passes gets either the finished page or a type
 * that tells the server what to add to the prepared headers. For a command, RespuestaOrden later
 * puts the outcome on that prepared response. Nothing is remembered from one request to the next.
 */
#include "RutasApi.h"

#include "Acceso.h"
#include "PaginaApi.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

struct TRuta {
    QByteArrayView Camino;
    QByteArrayView Metodos;
};

// Metodos is parsed by Admite and also sent as it stands in Allow and
// Access-Control-Allow-Methods, so it must stay a comma-separated list. OPTIONS is left out
// because DestinoApi answers it before the method check. A new command path also needs its case in
// Orden; without one it would fall through to the HTML page at the end of DestinoApi.
const TRuta Rutas[] = {
    {"/", "GET, HEAD"},
    {"/api/peso", "GET, HEAD"},
    {"/api/capturas", "GET, HEAD"},
    {"/api/cero", "POST"},
    {"/api/tara", "POST"},
    {"/api/borrar-tara", "POST"},
    {"/api/capturar", "POST"},
    {"/ws", "GET"},
};

// The match is exact and on the path as sent, still percent-encoded: "/api/peso/" finds nothing
// and ends as a 404.
const TRuta* BuscarRuta(QByteArrayView Camino) {
    for (const TRuta& r : Rutas)
        if (r.Camino == Camino)
            return &r;
    return nullptr;
}

// Compares whole names, case included. With "GET, HEAD" and HEAD, the first comma is at 3, "GET"
// fails, the rest is " HEAD", and trimming makes it match.
bool Admite(const TRuta& R, QByteArrayView Metodo) {
    for (QByteArrayView resto = R.Metodos; !resto.isEmpty();) {
        qsizetype coma = resto.indexOf(',');
        if (coma < 0)
            coma = resto.size();
        if (resto.first(coma).trimmed() == Metodo)
            return true;
        // After the last name coma equals resto.size(), so coma + 1 would lie past the end, which
        // sliced does not accept. The minimum leaves an empty view and the loop stops.
        resto = resto.sliced(std::min(coma + 1, resto.size()));
    }
    return false;
}

// False means the path is no command, and both outputs stay untouched.
bool Orden(QByteArrayView Camino, TOrdenApi& Orden, QString& Nombre) {
    if (Camino == "/api/cero")
        Orden = TOrdenApi::Cero;
    else if (Camino == "/api/tara")
        Orden = TOrdenApi::Tara;
    else if (Camino == "/api/borrar-tara")
        Orden = TOrdenApi::BorrarTara;
    else if (Camino == "/api/capturar")
        Orden = TOrdenApi::Capturar;
    else
        return false;
    // Skips the five characters of "/api/": "/api/borrar-tara" gives "borrar-tara".
    Nombre = QString::fromLatin1(Camino.sliced(5));
    return true;
}

// Tells a parameter given without a value from an absent one, since Parametro returns empty for
// both. In "desde=&max=5" desde counts as present and is then refused as a number.
bool TieneParametro(const TPeticionHttp& P, QByteArrayView Nombre) {
    for (const QByteArray& par : P.Consulta.split('&'))
        if (par.first(par.contains('=') ? par.indexOf('=') : par.size()) == Nombre)
            return true;
    return false;
}

} // namespace

// Sixteen bytes make exactly 24 base64 characters with padding. The length test turns away
// unpadded keys, which the decoder alone would accept.
bool ClaveWebSocketValida(const QByteArray& Clave) {
    const auto r = QByteArray::fromBase64Encoding(Clave, QByteArray::AbortOnBase64DecodingErrors);
    return Clave.size() == 24 && r && r.decoded.size() == 16;
}

// Only status, type and body are replaced, so the CORS headers DestinoApi put on Base survive.
TRespuestaHttp RespuestaOrden(TRespuestaHttp Base, const TResultadoOrden& Resultado) {
    TRespuestaHttp r;
    if (Resultado.Motivo.isEmpty())
        r = RespuestaJson(200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}}));
    else if (Resultado.Codigo == 503)
        // Taken all the same: a client that tries again would capture twice.
        r = RespuestaJson(503,
                          QJsonDocument(QJsonObject{{QStringLiteral("error"), Resultado.Motivo},
                                                    {QStringLiteral("capturada"), true}}));
    else
        r = RespuestaError(Resultado.Codigo, Resultado.Motivo);
    Base.Codigo = r.Codigo;
    Base.Tipo = r.Tipo;
    Base.Cuerpo = r.Cuerpo;
    return Base;
}

// C.Aviso must be set: it is called unchecked, and an empty std::function throws.
TDestinoApi DestinoApi(const TPeticionHttp& P, const TContextoRuta& C) {
    TDestinoApi d;
    TRespuestaHttp& r = d.Respuesta;
    const TAjustesApi& ajustes = C.Ajustes;
    const QByteArray host = P.Cabecera("host");
    const QByteArray origen = P.Cabecera("origin");
    const bool permitido = OrigenPermitido(origen, ajustes.Origenes, host);
    // Every answer below carries the CORS headers an allowed origin needs to read it.
    auto cors = [&](TRespuestaHttp R) {
        // Sent even when the origin is not allowed: the answer depends on Origin, so a cache must
        // not hand one origin's copy to another.
        R.Anadir("Vary", "Origin");
        if (permitido)
            R.Anadir("Access-Control-Allow-Origin", origen);
        return R;
    };

    // A page on a foreign name that resolves to this machine still sends that name in Host. With
    // TodasInterfaces clients may use other names, so the token check below takes over.
    if (!ajustes.TodasInterfaces && !HostLocal(host, C.Puerto)) {
        C.Aviso(QStringLiteral("host"),
                QStringLiteral("Petición de %1 con Host no local (%2) rechazada.")
                    .arg(C.Cliente, QString::fromLatin1(host.left(100))));
        r = RespuestaError(403, QStringLiteral("Host no permitido."));
        return d;
    }
    const TRuta* ruta = BuscarRuta(P.Ruta);
    if (!ruta) {
        r = cors(RespuestaError(404, MotivoEstado(404)));
        return d;
    }

    // Browsers send a preflight without the Authorization header, so it has to be answered before
    // the token is asked for.
    if (P.Metodo == "OPTIONS") {
        const bool preflight = !origen.isEmpty() && P.Tiene("access-control-request-method");
        if (!preflight) {
            r.Codigo = 204;
            r.Anadir("Allow", ruta->Metodos.toByteArray() + ", OPTIONS");
            return d;
        }
        if (!permitido) {
            C.Aviso(QStringLiteral("origen"), QStringLiteral("Origen no permitido: %1")
                                                  .arg(QString::fromLatin1(origen.left(100))));
            r = RespuestaError(403, QStringLiteral("Origen no permitido."));
            r.Anadir("Vary", "Origin");
            return d;
        }
        r.Codigo = 204;
        r = cors(r);
        r.Anadir("Access-Control-Allow-Methods", ruta->Metodos.toByteArray() + ", OPTIONS");
        // Unless Authorization is listed, a browser will not let a script from another origin send
        // the token.
        r.Anadir("Access-Control-Allow-Headers", "Authorization, Content-Type");
        r.Anadir("Access-Control-Max-Age", "600");
        if (P.Cabecera("access-control-request-private-network").toLower() == "true")
            r.Anadir("Access-Control-Allow-Private-Network", "true");
        return d;
    }
    if (!Admite(*ruta, P.Metodo)) {
        r = cors(RespuestaError(405, MotivoEstado(405)));
        r.Anadir("Allow", ruta->Metodos.toByteArray() + ", OPTIONS");
        return d;
    }

    const bool esOrden = Orden(P.Ruta, d.Orden, d.Nombre);
    if (esOrden || ajustes.TodasInterfaces) {
        // Browsers cannot set headers on a WebSocket: reading may bring the token in the query.
        QByteArray token = TokenBearer(P.Cabecera("authorization"));
        // A command's token counts only in the Authorization header, never in the URL.
        if (token.isEmpty() && !esOrden)
            token = P.Parametro("token");
        if (!TokenValido(token, ajustes.Token.toUtf8())) {
            C.Aviso(QStringLiteral("token"), QStringLiteral("Petición de %1 a %2 sin token válido.")
                                                 .arg(C.Cliente, QString::fromLatin1(P.Ruta)));
            r = cors(RespuestaError(401, MotivoEstado(401)));
            r.Anadir("WWW-Authenticate", "Bearer");
            return d;
        }
    }

    // Status and body are still to come: the command has not run yet.
    if (esOrden) {
        d.Tipo = TDestinoApi::Comando;
        r = cors(TRespuestaHttp{});
        return d;
    }
    // Each failed check is answered as plain HTTP, and the type becomes WebSocket only after the
    // last one. A request without Origin passes the origin check, as programs outside a browser
    // usually send none.
    if (P.Ruta == "/ws") {
        if (!P.EsWebSocket()) {
            r = cors(RespuestaError(426, QStringLiteral("Aquí se espera una conexión WebSocket.")));
            r.Anadir("Upgrade", "websocket");
            return d;
        }
        // WebSockets have no CORS: the origin check here is the only guard.
        if (!origen.isEmpty() && !permitido) {
            C.Aviso(QStringLiteral("origen"),
                    QStringLiteral("WebSocket de un origen no permitido: %1")
                        .arg(QString::fromLatin1(origen.left(100))));
            r = RespuestaError(403, QStringLiteral("Origen no permitido."));
            return d;
        }
        const QByteArray clave = P.Cabecera("sec-websocket-key");
        if (clave.isEmpty()) {
            r = cors(RespuestaError(400, QStringLiteral("Falta Sec-WebSocket-Key.")));
            return d;
        }
        if (!ClaveWebSocketValida(clave)) {
            r = cors(RespuestaError(400, QStringLiteral("Sec-WebSocket-Key no válida.")));
            return d;
        }
        // The header in this answer names the version the client can retry with.
        if (P.Cabecera("sec-websocket-version") != "13") {
            r = cors(RespuestaError(426, QStringLiteral("Versión de WebSocket no admitida.")));
            r.Anadir("Sec-WebSocket-Version", "13");
            return d;
        }
        d.Tipo = TDestinoApi::WebSocket;
        return d;
    }
    if (P.Ruta == "/api/capturas") {
        // An absent parameter keeps its default, so "desde=20" alone means Desde 20 and Max 1000.
        // One bad value, such as "max=-5", refuses the whole request.
        for (const auto& [nombre, valor] :
             {std::pair{"desde", &d.Pagina.Desde}, std::pair{"max", &d.Pagina.Max}}) {
            if (!TieneParametro(P, nombre))
                continue;
            const QByteArray texto = P.Parametro(nombre);
            // Plain decimal digits only; nine of them can never overflow an int.
            if (texto.isEmpty() || texto.size() > 9 ||
                !std::all_of(texto.begin(), texto.end(),
                             [](char c) { return c >= '0' && c <= '9'; })) {
                r = cors(RespuestaError(
                    400, QString::fromUtf8("Parámetro \"%1\" no válido: un número entero "
                                           "desde 0.")
                             .arg(QLatin1String(nombre))));
                return d;
            }
            *valor = texto.toInt();
        }
        d.Tipo = TDestinoApi::Capturas;
        r = cors(TRespuestaHttp{});
        r.Tipo = "application/json; charset=utf-8";
        // A page says how many rows there are, for a browser's script too.
        r.Anadir("Access-Control-Expose-Headers", "X-Total-Capturas");
        return d;
    }
    if (P.Ruta == "/api/peso") {
        d.Tipo = TDestinoApi::Peso;
        r = cors(TRespuestaHttp{});
        r.Tipo = "application/json; charset=utf-8";
        return d;
    }
    // Only "/" gets here; the other routes have returned above. HEAD gets the body too, so that
    // its length is right, and LlevaCuerpo holds it back.
    r = cors(TRespuestaHttp{});
    r.Tipo = "text/html; charset=utf-8";
    r.Cuerpo = PaginaApi();
    return d;
}
