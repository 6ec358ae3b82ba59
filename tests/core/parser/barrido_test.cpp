// Every example frame of the formats reference through the automatic reading: each
// gives the reading its maker documents, or nothing; never another weight, unit, sign
// or stability. Frames are fed as a scale sends them, over and over, so that streams
// without a line end are cut as the reader cuts them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Grabadora.h"

#ifndef PESALINK_TRAMAS_EJEMPLO
#error "PESALINK_TRAMAS_EJEMPLO names the file of example frames"
#endif

namespace {

enum class TDocumentado : std::uint8_t { Peso, Estado, Nada };

struct TEjemplo {
    int linea = 0;
    std::string texto; // as written in the file
    String bytes;
    TDocumentado que = TDocumentado::Nada;
    double peso = 0;
    String unidad; // empty: the frame names none
    char estabilidad = '?';
    std::string estado; // "*": any state
};

const struct {
    const char* nombre;
    char16_t codigo;
} kControles[] = {{"SOH", 1}, {"STX", 2}, {"ETX", 3},  {"EOT", 4},  {"ENQ", 5}, {"ACK", 6},
                  {"LF", 10}, {"CR", 13}, {"NAK", 21}, {"SYN", 22}, {"ESC", 27}};

// "<STX>", "<1E>": a control character by name or by its code; the rest is UTF-8.
bool Bytes(const std::string& s, String& r) {
    std::string texto;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            const std::size_t f = s.find('>', i);
            if (f == std::string::npos)
                return false;
            const std::string nombre = s.substr(i + 1, f - i - 1);
            bool hallado = false;
            for (const auto& c : kControles)
                if (nombre == c.nombre) {
                    r += FromUtf8(texto) + c.codigo;
                    hallado = true;
                }
            if (!hallado) {
                if (nombre.size() != 2 || !std::isxdigit(static_cast<unsigned char>(nombre[0])) ||
                    !std::isxdigit(static_cast<unsigned char>(nombre[1])))
                    return false;
                r += FromUtf8(texto) + static_cast<char16_t>(std::stoi(nombre, nullptr, 16));
            }
            texto.clear();
            i = f + 1;
            continue;
        }
        texto += s[i++];
    }
    r += FromUtf8(texto);
    return true;
}

std::vector<TEjemplo> LeerEjemplos() {
    std::ifstream f(PESALINK_TRAMAS_EJEMPLO);
    EXPECT_TRUE(f) << PESALINK_TRAMAS_EJEMPLO;
    std::vector<TEjemplo> r;
    std::string linea;
    int n = 0;
    while (std::getline(f, linea)) {
        ++n;
        if (linea.empty() || linea[0] == '#')
            continue;
        const std::size_t tab = linea.find('\t');
        TEjemplo e;
        e.linea = n;
        e.texto = linea.substr(0, tab);
        const bool bien = tab != std::string::npos && Bytes(e.texto, e.bytes);
        EXPECT_TRUE(bien) << "line " << n;
        if (!bien)
            continue;
        std::istringstream d(linea.substr(tab + 1));
        std::string que;
        d >> que;
        if (que == "peso") {
            std::string unidad;
            e.que = TDocumentado::Peso;
            d >> e.peso >> unidad >> e.estabilidad;
            if (unidad != "-")
                e.unidad = FromUtf8(unidad);
        } else if (que == "estado") {
            e.que = TDocumentado::Estado;
            d >> e.estado;
        } else {
            EXPECT_EQ(que, "nada") << "line " << n;
        }
        EXPECT_FALSE(d.fail()) << "line " << n;
        r.push_back(e);
    }
    return r;
}

std::string NombreEstado(TEstadoPeso e) {
    switch (e) {
    case TEstadoPeso::Sobrecarga:
        return "sobrecarga";
    case TEstadoPeso::BajoCero:
        return "bajo_cero";
    case TEstadoPeso::Error:
        return "error";
    case TEstadoPeso::NoEsPeso:
        return "no_es_peso";
    case TEstadoPeso::FormatoNoReconocido:
        return "formato_no_reconocido";
    case TEstadoPeso::Peso:
        break;
    }
    return "peso";
}

// Copies enough for a stream that has no line end to pass the length at which the
// reader cuts whatever it holds.
String Flujo(const String& trama) {
    String r;
    do
        r += trama;
    while (r.size() < 3 * trama.size() || r.size() < 140);
    return r;
}

struct TResultado {
    std::size_t documentadas = 0; // readings and states as documented
    std::string fallo;            // the first one that is not
};

std::string Texto(double v) {
    std::ostringstream o;
    o.precision(12);
    o << v;
    return o.str();
}

// Feeds the stream to a fresh automatic reader, whole or in pieces of Pieza
// characters, and checks every reading and state it reports.
TResultado Comprobar(const TEjemplo& e, std::size_t Pieza) {
    TBasculaParser p;
    p.SetUnidad(u"xx");
    TResultado r;
    const auto fallo = [&](const std::string& que) {
        if (r.fallo.empty())
            r.fallo = que;
    };
    p.OnPeso = [&](TBasculaParser* s, double neto, double, double, bool estable,
                   const String& unidad, const String&) {
        const std::string leido = "read " + Texto(neto) + " " + U8(unidad) +
                                  (estable ? " stable" : "") + (s->EnMovimiento() ? " moving" : "");
        const String documentada = e.unidad.empty() ? String(u"xx") : e.unidad;
        if (e.que != TDocumentado::Peso ||
            std::fabs(neto - e.peso) > 1e-9 * std::max(1.0, std::fabs(e.peso)) ||
            unidad != documentada || (e.estabilidad == 'M' && estable) ||
            (e.estabilidad == 'E' && s->EnMovimiento()))
            fallo(leido);
        else
            ++r.documentadas;
    };
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso estado, const String&) {
        // The reader saying it cannot read the frames says nothing about them.
        if (estado == TEstadoPeso::FormatoNoReconocido)
            return;
        if (e.que != TDocumentado::Estado || (e.estado != "*" && NombreEstado(estado) != e.estado))
            fallo("state " + NombreEstado(estado));
        else
            ++r.documentadas;
    };
    const String flujo = Flujo(e.bytes);
    for (std::size_t i = 0; i < flujo.size(); i += Pieza)
        p.FeedData(flujo.substr(i, Pieza));
    return r;
}

} // namespace

TEST(Barrido, CadaEjemploDaLoDocumentadoONada) {
    const std::vector<TEjemplo> ejemplos = LeerEjemplos();
    ASSERT_GT(ejemplos.size(), 200u);
    std::size_t conLectura = 0;
    for (const TEjemplo& e : ejemplos) {
        for (std::size_t pieza : {std::size_t{1000}, std::size_t{1}, std::size_t{7}}) {
            const TResultado r = Comprobar(e, pieza);
            EXPECT_EQ(r.fallo, "")
                << "line " << e.linea << ": " << e.texto << " (pieces of " << pieza << ")";
            if (pieza == 1000 && r.documentadas > 0)
                ++conLectura;
        }
    }
    // Most of the reference reads as documented: a reader that read nothing at all
    // would pass every check above.
    EXPECT_GT(conLectura, ejemplos.size() / 2);
}
