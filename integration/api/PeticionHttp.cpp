#include "PeticionHttp.h"

#include <QUrl>

namespace {

bool EsDigito(char c) {
    return c >= '0' && c <= '9';
}

// RFC 9110 token characters, for the method and header names.
bool EsToken(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool TodoToken(QByteArrayView s) {
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (!EsToken(c))
            return false;
    return true;
}

// Field values: visible characters, blanks and obs-text; no control characters
// (a stray CR or NUL is how header injection and smuggling start).
bool ValorValido(QByteArrayView s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

QByteArrayView SinBlancos(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

// Where the empty line that ends the head begins and ends. Lines end in CR LF;
// a bare LF is accepted as well, as recipients may.
bool FinDeCabecera(QByteArrayView d, qsizetype& Fin, qsizetype& Despues) {
    for (qsizetype i = d.indexOf('\n'); i >= 0; i = d.indexOf('\n', i + 1)) {
        qsizetype j = i + 1;
        if (j < d.size() && d[j] == '\r')
            ++j;
        if (j < d.size() && d[j] == '\n') {
            Fin = i + 1;
            Despues = j + 1;
            return true;
        }
    }
    return false;
}

QList<QByteArrayView> Lineas(QByteArrayView cabecera) {
    QList<QByteArrayView> lineas;
    while (!cabecera.isEmpty()) {
        qsizetype n = cabecera.indexOf('\n');
        QByteArrayView linea = cabecera.first(n);
        if (linea.endsWith('\r'))
            linea.chop(1);
        lineas.append(linea);
        cabecera = cabecera.sliced(n + 1);
    }
    return lineas;
}

TAnalisisHttp Rechazo(int Codigo) {
    TAnalisisHttp r;
    r.Estado = TAnalisisHttp::Error;
    r.Codigo = Codigo;
    return r;
}

bool LeerLongitud(QByteArrayView v, qsizetype& n) {
    if (v.isEmpty() || v.size() > 18)
        return false;
    n = 0;
    for (char c : v) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

} // namespace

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
    const QByteArray conexion = Cabecera("connection").toLower();
    const auto opciones = conexion.split(',');
    auto pide = [&](QByteArrayView o) {
        for (const QByteArray& x : opciones)
            if (SinBlancos(x) == o)
                return true;
        return false;
    };
    if (VersionMenor == 0)
        return pide("keep-alive");
    return !pide("close");
}

bool TPeticionHttp::EsWebSocket() const {
    return Cabecera("upgrade").toLower() == "websocket";
}

TAnalisisHttp AnalizarPeticionHttp(QByteArrayView Datos) {
    // Blank lines before a request are tolerated (some clients send a CR LF after a body).
    qsizetype inicio = 0;
    while (inicio < Datos.size() && (Datos[inicio] == '\r' || Datos[inicio] == '\n'))
        ++inicio;
    const QByteArrayView d = Datos.sliced(inicio);

    qsizetype fin = 0, despues = 0;
    if (!FinDeCabecera(d, fin, despues)) {
        // Whatever does not start like a method (TLS to a plain port, binary noise)
        // is refused now, not after the head's bound or the time limit.
        for (char c : d) {
            if (c == ' ')
                break;
            if (!EsToken(c))
                return Rechazo(400);
        }
        return d.size() > MaxCabeceraHttp ? Rechazo(431) : TAnalisisHttp{};
    }
    if (despues > MaxCabeceraHttp)
        return Rechazo(431);

    const QList<QByteArrayView> lineas = Lineas(d.first(fin));
    TAnalisisHttp r;
    TPeticionHttp& p = r.Peticion;

    // Request line: method SP target SP HTTP/1.x
    const QList<QByteArray> partes = lineas.front().toByteArray().split(' ');
    if (partes.size() != 3 || !TodoToken(partes[0]))
        return Rechazo(400);
    const QByteArray& version = partes[2];
    if (version.size() != 8 || !version.startsWith("HTTP/") || version[6] != '.' ||
        !EsDigito(version[5]) || !EsDigito(version[7]))
        return Rechazo(400);
    if (version[5] != '1')
        return Rechazo(505);
    p.VersionMenor = version[7] - '0';
    p.Metodo = partes[0];
    const QByteArray& destino = partes[1];
    if (!destino.startsWith('/') || !ValorValido(destino) || destino.contains('#'))
        return Rechazo(400);
    const qsizetype interrogacion = destino.indexOf('?');
    p.Ruta = (interrogacion < 0 ? destino : destino.first(interrogacion));
    if (interrogacion >= 0)
        p.Consulta = destino.sliced(interrogacion + 1);

    for (qsizetype i = 1; i < lineas.size(); ++i) {
        const QByteArrayView linea = lineas[i];
        const qsizetype dos = linea.indexOf(':');
        // No blank before the colon and no folded continuation lines.
        if (dos <= 0 || !TodoToken(linea.first(dos)))
            return Rechazo(400);
        const QByteArrayView valor = SinBlancos(linea.sliced(dos + 1));
        if (!ValorValido(valor))
            return Rechazo(400);
        p.Cabeceras.append({linea.first(dos).toByteArray().toLower(), valor.toByteArray()});
    }

    int hosts = 0;
    for (const auto& c : p.Cabeceras)
        hosts += c.first == "host";
    if (hosts > 1 || (p.VersionMenor >= 1 && hosts == 0))
        return Rechazo(400);

    // Only bodies sized by Content-Length: every client of this API sends those.
    if (p.Tiene("transfer-encoding"))
        return Rechazo(p.Tiene("content-length") ? 400 : 501);
    qsizetype largo = 0;
    bool hayLargo = false;
    for (const auto& c : p.Cabeceras) {
        if (c.first != "content-length")
            continue;
        qsizetype n = 0;
        if (!LeerLongitud(c.second, n) || (hayLargo && n != largo))
            return Rechazo(400);
        largo = n;
        hayLargo = true;
    }
    if (largo > MaxCuerpoHttp)
        return Rechazo(413);
    const qsizetype total = inicio + despues + largo;
    if (Datos.size() < total)
        return TAnalisisHttp{};
    p.Cuerpo = Datos.sliced(inicio + despues, largo).toByteArray();
    r.Estado = TAnalisisHttp::Completa;
    r.Consumidos = total;
    return r;
}
