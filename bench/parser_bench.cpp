// Throughput of TBasculaParser::FeedData on long streams of typical frames, fed in
// pieces of 1 to 64 characters as a serial line delivers them. Bytes are counted one
// per character, as they arrive on the line.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "uBasculaParser.h"

// Counts heap allocations, to show that steady reception allocates nothing.
// A replaced operator new has to be global; nothing else in this program is.
static std::size_t gAsignaciones = 0;

void* operator new(std::size_t n) {
    ++gAsignaciones;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete" // both sides are malloc/free here
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct TFlujo {
    std::vector<String> piezas;
    std::size_t caracteres = 0;
    std::size_t tramas = 0;
};

// The families the automatic reading recognises, each with a stream of its frames.
enum TFamilia : int {
    kPorProtocolo, // the protocol's own frames below
    kToledo,
    kSics,
    kSbi,
    kNci,
    kSma,
    kRadwag,
    kStx,
    kLibre, // free-form frames no family claims: read by words
    kCabeceras,
    kLibreEnteras, // free-form frames whose layout changes every frame: each read in full
    kFamilias
};

// Toledo's checksum: the seven low bits of everything up to the <CR> plus it are zero.
char16_t SumaToledo(const String& t) {
    unsigned s = 0;
    for (char16_t c : t)
        s += c & 0x7F;
    return static_cast<char16_t>((0x80 - (s & 0x7F)) & 0x7F);
}

String Familia(int familia, int i, double w) {
    char b[64];
    const bool estable = i % 4 == 0;
    switch (familia) {
    case kToledo: {
        std::snprintf(b, sizeof b, "\x02,%c %06d000000\r", estable ? '0' : '8',
                      static_cast<int>(w * 100 + 0.5));
        String t = FromAscii(b);
        return t + SumaToledo(t);
    }
    case kSics:
        std::snprintf(b, sizeof b, "S %c %10.2f kg\r\n", estable ? 'S' : 'D', w);
        break;
    case kSbi:
        std::snprintf(b, sizeof b, "+ %8.2f %s\r\n", w, estable ? "kg " : "   ");
        break;
    case kNci:
        std::snprintf(b, sizeof b, "\n%8.2fkg\r\n%s\r\x03", w, estable ? "00" : "10");
        break;
    case kSma:
        std::snprintf(b, sizeof b, "\n 1G%c %10.3fkg \r", estable ? ' ' : 'M', w);
        break;
    case kRadwag:
        std::snprintf(b, sizeof b, "SI %c  %9.3f kg \r\n", estable ? ' ' : '?', w);
        break;
    case kStx:
        std::snprintf(b, sizeof b, "\x02 %7.2f%c\x03", w, estable ? 'G' : 'M');
        break;
    case kCabeceras:
        std::snprintf(b, sizeof b, "%s,GS,+%8.3fkg\r\n", estable ? "ST" : "US", w);
        break;
    case kLibreEnteras:
        std::snprintf(b, sizeof b, "%*.3f kg %s\r\n", 8 + i % 5, w, estable ? " " : "?");
        break;
    default:
        std::snprintf(b, sizeof b, "%12.3f kg %s\r\n", w, estable ? " " : "?");
        break;
    }
    return FromAscii(b);
}

// Frames a scale of each kind sends, with a weight that wanders a little. The generic
// ones mark every fourth frame stable, so their layout changes often, unless
// unaForma keeps them all moving, as a scale settling down sends them.
String Trama(TProtocoloBascula protocolo, int i, bool unaForma, int familia) {
    char peso[32];
    const double w = 12.45 + 0.005 * ((i / 6) % 7);
    if (familia != kPorProtocolo)
        return Familia(familia, i, w);
    String t;
    switch (protocolo) {
    case TProtocoloBascula::pbAuto:
    case TProtocoloBascula::pbContinuoCRLF:
        std::snprintf(peso, sizeof peso, "%s,GS,+%8.3fkg", i % 4 == 0 && !unaForma ? "ST" : "US",
                      w);
        t = FromAscii(peso);
        break;
    case TProtocoloBascula::pbZelmoraModo0:
    case TProtocoloBascula::pbZelmoraModo1:
        std::snprintf(peso, sizeof peso, "= %06.2f", w);
        t = FromAscii(peso);
        break;
    case TProtocoloBascula::pbZelmoraModo2:
        std::snprintf(peso, sizeof peso, "A   %05d", static_cast<int>(w * 100));
        t = u"\x02" + FromAscii(peso) + u"\x03";
        break;
    case TProtocoloBascula::pbZelmoraModo3:
        std::snprintf(peso, sizeof peso, "ST  %07.2fkg", w);
        t = FromAscii(peso);
        break;
    default:
        std::snprintf(peso, sizeof peso, "%08.3fkg", w);
        t = FromAscii(peso);
        break;
    }
    return t + u"\r\n";
}

TFlujo Flujo(TProtocoloBascula protocolo, bool unaForma = false, int familia = kPorProtocolo) {
    String todo;
    TFlujo f;
    for (int i = 0; i < 4000; ++i) {
        todo += Trama(protocolo, i, unaForma, familia);
        ++f.tramas;
    }
    std::uint32_t semilla = 2024;
    for (std::size_t i = 0; i < todo.size();) {
        semilla = semilla * 1103515245u + 12345u;
        const std::size_t n = 1 + (semilla >> 16) % 64;
        f.piezas.push_back(todo.substr(i, n));
        i += f.piezas.back().size();
    }
    f.caracteres = todo.size();
    return f;
}

void BM_FeedData(benchmark::State& state) {
    const auto protocolo = static_cast<TProtocoloBascula>(state.range(0));
    const bool conCrudo = state.range(1) != 0;
    const int familia = static_cast<int>(state.range(3));
    const TFlujo flujo = Flujo(protocolo, state.range(2) != 0, familia);

    TBasculaParser p;
    p.SetProtocolo(protocolo);
    double suma = 0;
    std::size_t lecturas = 0;
    p.OnPeso = [&](TBasculaParser*, double neto, double, double, bool, const String&,
                   const String&) {
        suma += neto;
        ++lecturas;
    };
    // Every family's frames must read, in the automatic reading, as weights.
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso, const String&) {
        state.SkipWithError("a frame read as a state");
    };
    std::size_t hex = 0;
    if (conCrudo)
        p.OnRawData = [&](TBasculaParser*, const String&, const String& h) { hex += h.size(); };

    for (const String& pieza : flujo.piezas) // warm-up: scratch text reaches its size
        p.FeedData(pieza);
    lecturas = 0;
    const std::size_t antes = gAsignaciones;
    for (auto _ : state) {
        for (const String& pieza : flujo.piezas)
            p.FeedData(pieza);
        benchmark::DoNotOptimize(suma);
    }
    const double asignaciones = static_cast<double>(gAsignaciones - antes);
    const double iteraciones = static_cast<double>(state.iterations());
    if (lecturas != flujo.tramas * state.iterations())
        state.SkipWithError("a frame was lost");

    state.SetBytesProcessed(static_cast<std::int64_t>(flujo.caracteres * state.iterations()));
    state.counters["ns_per_frame"] =
        benchmark::Counter(iteraciones * static_cast<double>(flujo.tramas) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        asignaciones / (iteraciones * static_cast<double>(flujo.tramas));
    benchmark::DoNotOptimize(hex);
}

// The generic decoding written the direct way (buffer erase, substrings, an
// upper-case copy, a text of digits), as the yardstick for the figures above.
struct TDirecto {
    String buffer;
    String unidad = u"kg";
    double suma = 0;
    std::size_t hex = 0;
    bool conCrudo = false;

    void Alimentar(const String& d) {
        if (conCrudo)
            hex += HexRender(d).size();
        buffer += d;
        for (;;) {
            const auto p = buffer.find_first_of(u"\r\n");
            if (p == String::npos) {
                if (buffer.size() > 64) {
                    Trama(buffer);
                    buffer.clear();
                }
                return;
            }
            const String t = buffer.substr(0, p);
            buffer.erase(0, p + 1);
            if (!buffer.empty() && (buffer[0] == u'\r' || buffer[0] == u'\n'))
                buffer.erase(0, 1);
            if (!Trim(t).empty())
                Trama(t);
        }
    }

    void Trama(const String& t) {
        const String up = UpperAZ(t);
        bool estable = up.find(u"ST") != String::npos || up.find(u"OK") != String::npos;
        if (up.find(u"KG") != String::npos)
            unidad = u"kg";
        else if (up.find(u"G") != String::npos)
            unidad = u"g";
        String cifras;
        bool empezado = false;
        for (std::size_t i = 0; i < t.size(); ++i) {
            const char16_t c = t[i];
            if (c >= u'0' && c <= u'9') {
                cifras += c;
                empezado = true;
            } else if ((c == u'.' || c == u',') &&
                       (empezado || (i + 1 < t.size() && t[i + 1] >= u'0' && t[i + 1] <= u'9'))) {
                cifras += u'.';
                empezado = true;
            } else if (empezado) {
                break;
            }
        }
        double v = 0;
        if (!cifras.empty() && LeerDecimal(cifras, u'.', v))
            suma += v + (estable ? 1 : 0);
    }
};

void BM_DirectoGenerico(benchmark::State& state) {
    const TFlujo flujo = Flujo(TProtocoloBascula::pbAuto);
    TDirecto d;
    d.conCrudo = state.range(0) != 0;
    for (const String& pieza : flujo.piezas)
        d.Alimentar(pieza);
    const std::size_t antes = gAsignaciones;
    for (auto _ : state) {
        for (const String& pieza : flujo.piezas)
            d.Alimentar(pieza);
        benchmark::DoNotOptimize(d.suma);
    }
    const double iteraciones = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(flujo.caracteres * state.iterations()));
    state.counters["ns_per_frame"] =
        benchmark::Counter(iteraciones * static_cast<double>(flujo.tramas) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(gAsignaciones - antes) /
                                         (iteraciones * static_cast<double>(flujo.tramas));
}

void Argumentos(benchmark::internal::Benchmark* b) {
    b->ArgNames({"protocol", "raw_handler", "one_layout", "family"});
    for (int protocolo : {0, 1, 2, 3, 4, 5, 6})
        for (int crudo : {0, 1})
            b->Args({protocolo, crudo, 0, kPorProtocolo});
    b->Args({0, 0, 1, kPorProtocolo});
    b->Args({1, 0, 1, kPorProtocolo});
    // Each family through the automatic reading.
    for (int familia = kToledo; familia < kFamilias; ++familia)
        b->Args({0, 0, 0, familia});
    // Each family through its own protocol.
    using P = TProtocoloBascula;
    const std::pair<P, int> propios[] = {{P::pbToledoContinuo, kToledo},
                                         {P::pbCabecerasComas, kCabeceras},
                                         {P::pbMtSics, kSics},
                                         {P::pbSartoriusSbi, kSbi},
                                         {P::pbNci, kNci},
                                         {P::pbSma, kSma},
                                         {P::pbStxCodigos, kStx}};
    for (const auto& [protocolo, familia] : propios)
        b->Args({static_cast<int>(protocolo), 0, 0, familia});
}

} // namespace

BENCHMARK(BM_FeedData)->Apply(Argumentos);
BENCHMARK(BM_DirectoGenerico)->ArgName("raw_handler")->Arg(0)->Arg(1);
