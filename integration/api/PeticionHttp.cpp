#include "PeticionHttp.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <optional>

namespace http = boost::beast::http;

namespace {

bool EsDigito(char c) {
    return c >= '0' && c <= '9';
}

// RFC 9110 token characters, for the method.
bool EsToken(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

QByteArrayView SinBlancos(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// Whether a comma-separated header value lists this option, any case.
bool Lista(const QByteArray& Valor, QByteArrayView Opcion) {
    for (const QByteArray& x : Valor.toLower().split(','))
        if (SinBlancos(x) == Opcion)
            return true;
    return false;
}

TAnalisisHttp Rechazo(int Codigo) {
    TAnalisisHttp r;
    r.Estado = TAnalisisHttp::Error;
    r.Codigo = Codigo;
    return r;
}

// Beast takes any version it cannot read as malformed; one it can read but is
// not 1.x deserves its own answer.
int CodigoVersion(QByteArrayView Inicio) {
    qsizetype fin = Inicio.indexOf('\r');
    if (fin < 0)
        fin = Inicio.size();
    const QByteArrayView linea = Inicio.first(fin);
    const QByteArrayView v = linea.sliced(linea.lastIndexOf(' ') + 1);
    if (v.size() == 8 && v.startsWith("HTTP/") && EsDigito(v[5]) && v[6] == '.' && EsDigito(v[7]) &&
        v[5] != '1')
        return 505;
    return 400;
}

int Codigo(const boost::system::error_code& Ec, QByteArrayView Datos) {
    if (Ec == http::error::header_limit)
        return 431;
    if (Ec == http::error::body_limit)
        return 413;
    if (Ec == http::error::bad_version)
        return CodigoVersion(Datos);
    return 400;
}

// Our rules beyond Beast's, on a head it accepted. Folded lines, which Beast
// unfolds, are refused: they are how a request is made to read differently to
// two parsers.
int Validar(const TPeticionHttp& P, QByteArrayView Cabeza) {
    if (Cabeza.contains("\n ") || Cabeza.contains("\n\t"))
        return 400;
    if (!P.Ruta.startsWith('/'))
        return 400;
    int hosts = 0, origenes = 0;
    for (const auto& c : P.Cabeceras) {
        hosts += c.first == "host";
        origenes += c.first == "origin";
    }
    // With two Origin headers no one can say which one the guard should read.
    if (hosts > 1 || (P.VersionMenor >= 1 && hosts == 0) || origenes > 1)
        return 400;
    // Only bodies sized by Content-Length: every client of this API sends those.
    if (P.Tiene("transfer-encoding"))
        return P.Tiene("content-length") ? 400 : 501;
    return 0;
}

// The head only: the body is taken once the whole request is there.
TPeticionHttp Peticion(const http::request<http::string_body>& M) {
    TPeticionHttp p;
    p.Metodo = QByteArray(M.method_string().data(), qsizetype(M.method_string().size()));
    const QByteArray destino(M.target().data(), qsizetype(M.target().size()));
    const qsizetype interrogacion = destino.indexOf('?');
    p.Ruta = interrogacion < 0 ? destino : destino.first(interrogacion);
    if (interrogacion >= 0)
        p.Consulta = destino.sliced(interrogacion + 1);
    p.VersionMenor = int(M.version() % 10);
    for (const auto& f : M)
        p.Cabeceras.append(
            {QByteArray(f.name_string().data(), qsizetype(f.name_string().size())).toLower(),
             QByteArray(f.value().data(), qsizetype(f.value().size()))});
    return p;
}

} // namespace

struct TLectorHttp::TEstado {
    std::optional<http::request_parser<http::string_body>> Parser;
    qsizetype Blancos = 0; // CR LF skipped before the request line
    qsizetype Leidos = 0;  // bytes after them the parser has taken
    bool Validada = false;
    TPeticionHttp Cabeza; // read once the head is done
};

TLectorHttp::TLectorHttp() : F(std::make_unique<TEstado>()) {}

TLectorHttp::~TLectorHttp() = default;

bool TLectorHttp::Empezada() const {
    return F->Parser && F->Leidos > 0;
}

TAnalisisHttp TLectorHttp::Analizar(QByteArrayView Datos) {
    TEstado& f = *F;
    if (!f.Parser) {
        f.Parser.emplace();
        f.Parser->header_limit(std::uint32_t(MaxCabeceraHttp));
        f.Parser->body_limit(std::uint64_t(MaxCuerpoHttp));
        f.Blancos = 0;
        f.Leidos = 0;
        f.Validada = false;
        f.Cabeza = {};
    }
    if (f.Leidos == 0)
        f.Blancos = BlancosIniciales(Datos);
    const QByteArrayView d = Datos.sliced(f.Blancos);
    auto& parser = *f.Parser;
    auto fin = [&](TAnalisisHttp R) {
        f.Parser.reset();
        return R;
    };
    while (!parser.is_done()) {
        boost::system::error_code ec;
        const QByteArrayView resto = d.sliced(f.Leidos);
        const qsizetype n =
            resto.isEmpty()
                ? 0
                : qsizetype(parser.put(boost::asio::buffer(resto.data(), resto.size()), ec));
        f.Leidos += n;
        // Part of a body is taken without asking for more.
        if (!ec && n == 0 && !parser.is_done())
            ec = http::error::need_more;
        if (ec == http::error::need_more) {
            if (!parser.is_header_done()) {
                // Whatever does not start like a method (TLS to a plain port, binary
                // noise) is refused now, not after the head's bound or the time limit.
                for (char c : d) {
                    if (c == ' ')
                        break;
                    if (!EsToken(c))
                        return fin(Rechazo(400));
                }
                if (d.size() > MaxCabeceraHttp)
                    return fin(Rechazo(431));
            }
            return TAnalisisHttp{};
        }
        if (ec)
            return fin(Rechazo(Codigo(ec, d)));
        if (parser.is_header_done() && !f.Validada) {
            f.Validada = true;
            f.Cabeza = Peticion(parser.get());
            if (const int c = Validar(f.Cabeza, d.first(f.Leidos)))
                return fin(Rechazo(c));
        }
    }
    TAnalisisHttp r;
    r.Estado = TAnalisisHttp::Completa;
    r.Consumidos = f.Blancos + f.Leidos;
    r.Peticion = std::move(f.Cabeza);
    const auto& cuerpo = parser.get().body();
    r.Peticion.Cuerpo = QByteArray(cuerpo.data(), qsizetype(cuerpo.size()));
    return fin(r);
}

TAnalisisHttp AnalizarPeticionHttp(QByteArrayView Datos) {
    return TLectorHttp().Analizar(Datos);
}

qsizetype BlancosIniciales(QByteArrayView Datos) {
    qsizetype n = 0;
    while (n < Datos.size() && (Datos[n] == '\r' || Datos[n] == '\n'))
        ++n;
    return n;
}

bool TPeticionHttp::Tiene(QByteArrayView Nombre) const {
    for (const auto& c : Cabeceras)
        if (c.first == Nombre)
            return true;
    return false;
}

QByteArray TPeticionHttp::Cabecera(QByteArrayView Nombre) const {
    for (const auto& c : Cabeceras)
        if (c.first == Nombre)
            return c.second;
    return {};
}

QByteArray TPeticionHttp::Parametro(QByteArrayView Nombre) const {
    for (const QByteArray& par : Consulta.split('&')) {
        const qsizetype igual = par.indexOf('=');
        const QByteArray nombre = igual < 0 ? par : par.first(igual);
        if (nombre == Nombre) {
            QByteArray valor = igual < 0 ? QByteArray() : par.sliced(igual + 1);
            valor.replace('+', ' ');
            return QByteArray::fromPercentEncoding(valor);
        }
    }
    return {};
}

bool TPeticionHttp::MantenerAbierta() const {
    const QByteArray conexion = Cabecera("connection");
    if (VersionMenor == 0)
        return Lista(conexion, "keep-alive");
    return !Lista(conexion, "close");
}

bool TPeticionHttp::EsWebSocket() const {
    return VersionMenor >= 1 && Metodo == "GET" && Lista(Cabecera("upgrade"), "websocket") &&
           Lista(Cabecera("connection"), "upgrade");
}
