/*
 * Runs a small HTTP and WebSocket server that publishes weight readings and captures and takes
 * commands such as zero or tare. Iniciar listens, Aceptar wraps accepted sockets in connection
 * objects, and these call back into Atender, which turns one parsed request into a response or a
 * WebSocket handover. Lectura, Captura and Conexion bring in news from the program and pass it to
 * FDifusion for the WebSocket clients. FLectura is the state both sides share: /api/peso answers
 * from it. Two counters tied to the sockets' lifetimes limit how many clients are served and how
 * many are being refused.
 */
#include "ServidorApi.h"

#include "Acceso.h"
#include "ConexionHttp.h"
#include "DifusionWs.h"
#include "PaginaApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Connections told 503 at once; beyond that a flood is cut without an answer.
constexpr int MaxRehusados = 64;

struct TRuta {
    QByteArrayView Camino;
    // Comma-separated because the same text serves twice: Admite splits it, and the Allow headers
    // send it as it is.
    QByteArrayView Metodos;
};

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

// Counts a socket while it lives. A child, not a connection to destroyed: Qt
// WebSockets drops every connection of the socket it takes over.
class TTestigo : public QObject {
  public:
    TTestigo(QObject* Socket, std::shared_ptr<int> Cuenta)
        : QObject(Socket), FCuenta(std::move(Cuenta)) {
        ++*FCuenta;
    }
    ~TTestigo() override { --*FCuenta; }

  private:
    // Shared because a socket may be destroyed after the server's own members, when QObject
    // deletes its children; the count must still exist then.
    std::shared_ptr<int> FCuenta;
};

// Exact match only, so "/api/peso/" is not found. The pointer leads into the static table and
// stays valid.
const TRuta* BuscarRuta(QByteArrayView Camino) {
    for (const TRuta& r : Rutas)
        if (r.Camino == Camino)
            return &r;
    return nullptr;
}

bool Admite(const TRuta& R, QByteArrayView Metodo) {
    // "GET, HEAD" splits into "GET" and " HEAD"; without trimmed() the second would never match.
    for (const QByteArray& m : R.Metodos.toByteArray().split(','))
        if (m.trimmed() == Metodo)
            return true;
    return false;
}

// False means the path is no command, and both outputs are left untouched.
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
    // Drops the five characters of "/api/": "/api/borrar-tara" gives "borrar-tara".
    Nombre = QString::fromLatin1(Camino.sliced(5));
    return true;
}

} // namespace

TServidorApi::TServidorApi(TEnlace Enlace, QObject* Padre)
    : QObject(Padre), FEnlace(std::move(Enlace)), FAvisos(FEnlace.Linea),
      FEscucha(new QTcpServer(this)), FConexiones(new QObject(this)),
      FDifusion(new TDifusionWs(FAvisos, this)) {
    FReloj.start();
    FDifusion->Actual(FLectura);
    connect(FEscucha, &QTcpServer::newConnection, this, &TServidorApi::Aceptar);
}

TServidorApi::~TServidorApi() {
    Detener();
}

// Stopping first lets a second call change port or settings. When listen fails the server stays
// stopped, with the reason in FError.
bool TServidorApi::Iniciar(const TAjustesApi& Ajustes) {
    Detener();
    FAjustes = Ajustes;
    const QHostAddress direccion = Ajustes.TodasInterfaces ? QHostAddress(QHostAddress::Any)
                                                           : QHostAddress(QHostAddress::LocalHost);
    if (!FEscucha->listen(direccion, Ajustes.Puerto)) {
        FError = FEscucha->errorString();
        FAvisos.Siempre(QStringLiteral("No se pudo escuchar en el puerto %1: %2")
                            .arg(Ajustes.Puerto)
                            .arg(FError));
        return false;
    }
    FError.clear();
    if (Ajustes.TodasInterfaces)
        FAvisos.Siempre(
            QStringLiteral("Escuchando en todas las interfaces, puerto %1 (token obligatorio).")
                .arg(PuertoEscucha()));
    else
        FAvisos.Siempre(QStringLiteral("Escuchando en http://127.0.0.1:%1/").arg(PuertoEscucha()));
    return true;
}

void TServidorApi::Detener() {
    const bool escuchaba = FEscucha->isListening();
    FEscucha->close();
    // Clients of the old settings (another token, other origins) go too.
    // Not deleted here: Detener may be reached from inside a request's handling.
    for (TConexionHttp* c : FConexiones->findChildren<TConexionHttp*>(Qt::FindDirectChildrenOnly))
        c->Terminar();
    FDifusion->CerrarTodos();
    if (escuchaba)
        FAvisos.Siempre(QStringLiteral("Detenida."));
}

bool TServidorApi::Escuchando() const {
    return FEscucha->isListening();
}

// With Puerto 0 the system picks the port, so the real one is asked of the listening socket; 0
// means not listening.
quint16 TServidorApi::PuertoEscucha() const {
    return FEscucha->isListening() ? FEscucha->serverPort() : 0;
}

QString TServidorApi::Error() const {
    return FError;
}

void TServidorApi::Lectura(const TLectura& L) {
    // Stored before it is sent out, so a later /api/peso request gets the same reading.
    FLectura = L;
    FDifusion->Peso(FLectura);
}

void TServidorApi::Captura(const TCaptura& C) {
    QJsonObject o = CapturaJson(C);
    o.insert(QStringLiteral("tipo"), QStringLiteral("captura"));
    FDifusion->Evento(o);
}

// Changes only the connection fields of FLectura; the last weight stays in it.
void TServidorApi::Conexion(bool Conectado, const QString& Puerto) {
    // /api/peso and new WebSocket clients see the change too.
    FLectura.Conectado = Conectado;
    FLectura.Puerto = Puerto;
    FDifusion->Actual(FLectura);
    FDifusion->Evento(QJsonObject{{QStringLiteral("tipo"), QStringLiteral("conexion")},
                                  {QStringLiteral("conectado"), Conectado},
                                  {QStringLiteral("puerto"), Puerto}});
}

QByteArray TServidorApi::PesoJson() {
    // Made per request: it tells the reading's age at the moment it is asked.
    return QJsonDocument(LecturaJson(FLectura)).toJson(QJsonDocument::Compact);
}

void TServidorApi::Aviso(const QString& Clase, const QString& Texto) {
    FAvisos.Aviso(Clase, Texto, FReloj.elapsed());
}

void TServidorApi::Aceptar() {
    // One newConnection signal may stand for several waiting sockets, so the queue is emptied each
    // time.
    while (QTcpSocket* s = FEscucha->nextPendingConnection()) {
        if (*FSockets >= MaxClientesApi && *FRehusados >= MaxRehusados) {
            s->abort();
            s->deleteLater();
            continue;
        }
        // Each message is one small write: Nagle would hold it behind the client's
        // delayed acknowledgement, tens of milliseconds.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Taken before TTestigo adds this socket. With 255 clients the next is served as number
        // 256; the one after finds 256 and is refused.
        const bool lleno = *FSockets >= MaxClientesApi;
        // Counted at once, so the next turn of this loop already sees it.
        new TTestigo(s, lleno ? FRehusados : FSockets);
        TConexionHttp::TEnlace e;
        e.Atender = [this](const TPeticionHttp& P, TConexionHttp& C) { return Atender(P, C); };
        e.Ceder = [this](QTcpSocket* S) { FDifusion->Recibir(S); };
        e.Rechazo = [this](int Codigo, const QString& Cliente) {
            Aviso(QStringLiteral("rechazo-%1").arg(Codigo),
                  QStringLiteral("Petición rechazada de %1: %2 (%3)")
                      .arg(Cliente, MotivoEstado(Codigo))
                      .arg(Codigo));
        };
        // FConexiones as parent is what lets Detener find the connection and end it.
        auto* c = new TConexionHttp(s, std::move(e), FConexiones);
        if (lleno) {
            Aviso(QStringLiteral("lleno"),
                  QStringLiteral("Conexión de %1 rechazada: ya hay %2 clientes.")
                      .arg(c->Cliente())
                      .arg(MaxClientesApi));
            c->Rehusar(RespuestaError(503, MotivoEstado(503)));
        }
    }
}

// The order of the checks matters: Host, route, OPTIONS, method, token, and only then the action.
// A command therefore never runs before its token has been accepted.
TDecisionHttp TServidorApi::Atender(const TPeticionHttp& P, TConexionHttp& C) {
    TDecisionHttp d;
    TRespuestaHttp& r = d.Respuesta;
    const QByteArray host = P.Cabecera("host");
    const QByteArray origen = P.Cabecera("origin");
    const bool permitido = OrigenPermitido(origen, FAjustes.Origenes, host);
    // Every answer below carries the CORS headers an allowed origin needs to read it.
    auto cors = [&](TRespuestaHttp R) {
        // The answer differs by Origin, so a cache must not hand one origin's copy to another.
        R.Anadir("Vary", "Origin");
        if (permitido)
            R.Anadir("Access-Control-Allow-Origin", origen);
        return R;
    };

    if (!FAjustes.TodasInterfaces && !HostLocal(host, PuertoEscucha())) {
        Aviso(QStringLiteral("host"),
              QStringLiteral("Petición de %1 con Host no local (%2) rechazada.")
                  .arg(C.Cliente(), QString::fromLatin1(host.left(100))));
        r = RespuestaError(403, QStringLiteral("Host no permitido."));
        return d;
    }
    const TRuta* ruta = BuscarRuta(P.Ruta);
    if (!ruta) {
        r = cors(RespuestaError(404, MotivoEstado(404)));
        return d;
    }

    // Must come before the token check: browsers send a preflight without the Authorization
    // header, and a 401 here would block the real request. A plain OPTIONS just lists the methods.
    if (P.Metodo == "OPTIONS") {
        const bool preflight = !origen.isEmpty() && P.Tiene("access-control-request-method");
        if (!preflight) {
            r.Codigo = 204;
            r.Anadir("Allow", ruta->Metodos.toByteArray() + ", OPTIONS");
            return d;
        }
        if (!permitido) {
            Aviso(QStringLiteral("origen"), QStringLiteral("Origen no permitido: %1")
                                                .arg(QString::fromLatin1(origen.left(100))));
            r = RespuestaError(403, QStringLiteral("Origen no permitido."));
            r.Anadir("Vary", "Origin");
            return d;
        }
        r.Codigo = 204;
        r = cors(r);
        r.Anadir("Access-Control-Allow-Methods", ruta->Metodos.toByteArray() + ", OPTIONS");
        r.Anadir("Access-Control-Allow-Headers", "Authorization, Content-Type");
        // In seconds: the browser may reuse this permission for ten minutes.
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

    TOrdenApi orden{};
    QString nombre;
    const bool esOrden = Orden(P.Ruta, orden, nombre);
    // Commands need the token even on loopback; reading needs it only when listening on all
    // interfaces.
    if (esOrden || FAjustes.TodasInterfaces) {
        // Browsers cannot set headers on a WebSocket: reading may bring the token in the query.
        QByteArray token = TokenBearer(P.Cabecera("authorization"));
        // Not for commands: their token must come in the header.
        if (token.isEmpty() && !esOrden)
            token = P.Parametro("token");
        if (!TokenValido(token, FAjustes.Token.toUtf8())) {
            Aviso(QStringLiteral("token"), QStringLiteral("Petición de %1 a %2 sin token válido.")
                                               .arg(C.Cliente(), QString::fromLatin1(P.Ruta)));
            // Goes through cors so that a page from an allowed origin can read the 401.
            r = cors(RespuestaError(401, MotivoEstado(401)));
            r.Anadir("WWW-Authenticate", "Bearer");
            return d;
        }
    }

    if (esOrden) {
        // Runs the command before answering. An empty reason means done; any other text goes to
        // the client in a 409, as it does when no Ejecutar was given.
        const QString motivo =
            FEnlace.Ejecutar ? FEnlace.Ejecutar(orden) : QStringLiteral("No disponible.");
        if (motivo.isEmpty()) {
            Aviso(QStringLiteral("orden"),
                  QStringLiteral("Orden %1 desde %2.").arg(nombre, C.Cliente()));
            r = cors(RespuestaJson(200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}})));
        } else {
            Aviso(
                QStringLiteral("orden"),
                QStringLiteral("Orden %1 desde %2 no hecha: %3").arg(nombre, C.Cliente(), motivo));
            r = cors(RespuestaError(409, motivo));
        }
        return d;
    }
    if (P.Ruta == "/ws") {
        if (!P.EsWebSocket()) {
            r = cors(RespuestaError(426, QStringLiteral("Aquí se espera una conexión WebSocket.")));
            r.Anadir("Upgrade", "websocket");
            return d;
        }
        // WebSockets have no CORS: the origin check here is the only guard.
        if (!origen.isEmpty() && !permitido) {
            Aviso(QStringLiteral("origen"),
                  QStringLiteral("WebSocket de un origen no permitido: %1")
                      .arg(QString::fromLatin1(origen.left(100))));
            r = RespuestaError(403, QStringLiteral("Origen no permitido."));
            return d;
        }
        if (P.Cabecera("sec-websocket-key").isEmpty()) {
            r = cors(RespuestaError(400, QStringLiteral("Falta Sec-WebSocket-Key.")));
            return d;
        }
        if (P.Cabecera("sec-websocket-version") != "13") {
            r = cors(RespuestaError(426, QStringLiteral("Versión de WebSocket no admitida.")));
            r.Anadir("Sec-WebSocket-Version", "13");
            return d;
        }
        // No response is filled in: the Ceder callback set in Aceptar gives the socket to
        // FDifusion.
        d.Ceder = true;
        return d;
    }
    if (P.Ruta == "/api/peso") {
        r = cors(TRespuestaHttp{});
        r.Tipo = "application/json; charset=utf-8";
        r.Cuerpo = PesoJson();
        return d;
    }
    if (P.Ruta == "/api/capturas") {
        QJsonArray lista;
        // Without a Capturas callback the answer is an empty array, not an error.
        if (FEnlace.Capturas)
            for (const TCaptura& c : FEnlace.Capturas())
                lista.append(CapturaJson(c));
        r = cors(RespuestaJson(200, QJsonDocument(lista)));
        return d;
    }
    // Only "/" gets this far, because unknown paths ended in 404. A new row in Rutas needs its own
    // branch above, or it would be answered with this page.
    r = cors(TRespuestaHttp{});
    r.Tipo = "text/html; charset=utf-8";
    r.Cuerpo = PaginaApi();
    return d;
}
