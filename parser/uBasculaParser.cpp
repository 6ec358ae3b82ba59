#include "uBasculaParser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Zelmora.h"

// Readings after the window's tare during which a scale that took its T shows it.
// At the 5 to 10 frames a second indicators stream, that is several seconds.
static constexpr int kVigilanciaTara = 30;

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;

// Text that never ends a line is decoded once the buffer passes this many characters.
constexpr std::size_t kMaxSinFinDeLinea = 64;

// Scratch text grown by one huge input is given back instead of kept for good.
constexpr std::size_t kCapacidadRetenida = 16 * 1024;

constexpr bool EsFinDeLinea(char16_t c) {
    return c == kCR || c == kLF;
}

constexpr std::uint64_t kUnos = 0x0001000100010001ULL;
constexpr std::uint64_t kAltos = 0x8000800080008000ULL;

// Lanes of x (four 16-bit characters) below c, as the top bit of each lane. Exact for
// the lowest such lane, which is all a search needs.
constexpr std::uint64_t LanesMenores(std::uint64_t x, std::uint64_t c) {
    return (x - c * kUnos) & ~x & kAltos;
}

constexpr std::uint64_t LanesIguales(std::uint64_t x, std::uint64_t c) {
    return LanesMenores(x ^ (c * kUnos), 1);
}

// Four characters at a time. Frame text is nearly all printable, so one test for codes
// below 14 passes most blocks; a block that has one finds its line end from the
// lanes' bits.
std::size_t BuscarFinDeLinea(std::u16string_view s, std::size_t desde) {
    const std::size_t n = s.size();
    std::size_t i = desde;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t x;
        std::memcpy(&x, s.data() + i, sizeof x);
        if (LanesMenores(x, 14) == 0)
            continue;
        if constexpr (std::endian::native == std::endian::little) {
            const std::uint64_t fines = LanesIguales(x, kCR) | LanesIguales(x, kLF);
            if (fines != 0)
                return i + static_cast<std::size_t>(std::countr_zero(fines)) / 16;
        } else {
            for (std::size_t k = i; k < i + 4; ++k)
                if (EsFinDeLinea(s[k]))
                    return k;
        }
    }
    for (; i < n; ++i)
        if (EsFinDeLinea(s[i]))
            return i;
    return std::u16string_view::npos;
}

bool EsEnBlanco(std::u16string_view s) {
    for (char16_t c : s)
        if (!EsBlanco(c))
            return false;
    return true;
}

void Liberar(String& s) {
    if (s.capacity() > kCapacidadRetenida)
        String().swap(s);
}

} // namespace

TBasculaParser::TBasculaParser() = default;

void TBasculaParser::Reset() {
    FBuffer.clear();
    FPendiente = {};
    ++FGeneracion;
    FUltimoPesoBruto = 0;
    FUltimoPesoNeto = 0;
    FEstable = false;
    FHistorialCount = 0;
    FPrevio = 0;
    FEstado = TEstadoPeso::Peso;
    FEnMovimiento = false;
    FUltimaBase = 0;
    FUltimaTara = FTaraManual;
    FTaraTrama = 0;
    FVigilaTara = 0;
}

void TBasculaParser::ConvertirAHex(std::u16string_view S, String& Hex) {
    Hex.clear();
    AppendHexRender(S, Hex);
}

bool TBasculaParser::EsDato(const String& S) const {
    return &S == &FBuffer || &S == &FTrama || &S == &FHex || &S == &FUnidad || &S == &FTrabajo;
}

void TBasculaParser::FeedData(const String& Data) {
    if (Data.empty())
        return;
    if (EsDato(Data)) {
        // A handler may hand back the parser's own text, which the cutting rewrites.
        const String copia(Data);
        FeedData(copia);
        return;
    }
    if (OnRawData) {
        if (FConHex)
            ConvertirAHex(Data, FHex);
        else
            FHex.clear();
        OnRawData(this, Data, FHex);
        Liberar(FHex);
    }
    ++FGeneracion;
    if (!FPendiente.empty()) {
        // Called from a handler of a FeedData still cutting: its uncut text comes first.
        String todo;
        todo.reserve(FBuffer.size() + FPendiente.size() + Data.size());
        todo.append(FBuffer).append(FPendiente).append(Data);
        FBuffer.clear();
        FPendiente = {};
        if (CortaPorFamilias())
            CortarAuto(todo);
        else
            Cortar(todo);
    } else if (CortaPorFamilias()) {
        CortarAuto(Data);
    } else {
        Cortar(Data);
    }
    Liberar(FTrama);
    Liberar(FTrabajo);
}

// Cuts Datos, appended to the buffer, into frames. The buffer never holds a line end
// and at most 64 characters, so only the first frame can begin in it; the rest are
// decoded straight from Datos and the unfinished tail is copied back at the end.
void TBasculaParser::Cortar(std::u16string_view Datos) {
    const unsigned generacion = FGeneracion;
    std::size_t pos = 0;
    std::size_t p = BuscarFinDeLinea(Datos, 0);

    if (!FBuffer.empty()) {
        if (p == std::u16string_view::npos) {
            if (FBuffer.size() + Datos.size() <= kMaxSinFinDeLinea) {
                FBuffer.append(Datos);
                return;
            }
            p = Datos.size();
        }
        FTrama.assign(FBuffer).append(Datos.substr(0, p));
        FBuffer.clear();
        pos = p < Datos.size() ? p + 1 : p;
        if (pos < Datos.size() && EsFinDeLinea(Datos[pos]))
            ++pos;
        FPendiente = Datos.substr(pos);
        ProcesarTrama(FTrama);
        if (generacion != FGeneracion)
            return;
        if (p == Datos.size()) {
            FPendiente = {};
            return;
        }
        p = BuscarFinDeLinea(Datos, pos);
    }

    while (p != std::u16string_view::npos) {
        const std::u16string_view trama = Datos.substr(pos, p - pos);
        pos = p + 1;
        if (pos < Datos.size() && EsFinDeLinea(Datos[pos]))
            ++pos;
        FPendiente = Datos.substr(pos);
        ProcesarTrama(trama);
        if (generacion != FGeneracion)
            return;
        p = BuscarFinDeLinea(Datos, pos);
    }

    FPendiente = {};
    const std::u16string_view resto = Datos.substr(pos);
    if (resto.size() > kMaxSinFinDeLinea) {
        ProcesarTrama(resto);
    } else {
        FBuffer.assign(resto);
    }
}

void TBasculaParser::ProcesarTrama(std::u16string_view Trama) {
    ProcesarTrama(Trama, TMarco());
}

void TBasculaParser::ProcesarTrama(std::u16string_view Trama, const TMarco& Marco) {
    if (EsEnBlanco(Trama))
        return;

    ++FTramas;
    TLecturaTrama l;
    l.Clase = TLecturaTrama::TClase::Peso;
    bool sinHistorial = false;
    switch (FProtocolo) {
    case TProtocoloBascula::pbAuto:
    case TProtocoloBascula::pbToledoContinuo:
    case TProtocoloBascula::pbCabecerasComas:
    case TProtocoloBascula::pbMtSics:
    case TProtocoloBascula::pbSartoriusSbi:
    case TProtocoloBascula::pbNci:
    case TProtocoloBascula::pbSma:
    case TProtocoloBascula::pbStxCodigos:
        l.Clase = TLecturaTrama::TClase::Nada;
        if (FProtocolo == TProtocoloBascula::pbAuto)
            LeerAuto(Trama, Marco, l);
        else if (LeerFamilia(Trama, Marco, l))
            ++FTramasDeLaFamilia;
        if (l.Clase == TLecturaTrama::TClase::Estado) {
            FEstado = l.Estado;
            if (OnEstado) {
                FTrama.assign(Trama);
                OnEstado(this, FEstado, FTrama);
            }
            return;
        }
        if (l.Clase == TLecturaTrama::TClase::Nada)
            return;
        break;
    case TProtocoloBascula::pbContinuoCRLF: {
        bool estable = false;
        if (!ParsearGenerico(Trama, l.Peso, estable, l.Unidad, l.Neto))
            return;
        l.Estabilidad = estable ? TEstabilidadTrama::Estable : TEstabilidadTrama::Historial;
        break;
    }
    case TProtocoloBascula::pbZelmoraModo0:
    case TProtocoloBascula::pbZelmoraModo1:
    case TProtocoloBascula::pbZelmoraModo2:
    case TProtocoloBascula::pbZelmoraModo3:
    case TProtocoloBascula::pbZelmoraModo4:
        if (!LeerZelmora(static_cast<int>(FProtocolo) -
                             static_cast<int>(TProtocoloBascula::pbZelmoraModo0),
                         Trama, l.Peso))
            return;
        break;
    default:
        // A protocol number no decoder knows (a hand-edited settings file): the frame
        // still counts as a reading, of nothing, and the history is not fed.
        sinHistorial = true;
        l.Estabilidad = TEstabilidadTrama::Estable;
        break;
    }
    Guardar(l, Trama);
    if (sinHistorial)
        FEstable = false;
    if (OnPeso) {
        if (Trama.data() != FTrama.data() || Trama.size() != FTrama.size())
            FTrama.assign(Trama);
        OnPeso(this, FUltimoPesoNeto, FUltimoPesoBruto, FUltimaTara, FEstable, FUnidad, FTrama);
    }
}

// Stores a weight reading. The window's tare applies to net frames as to gross ones,
// unless the scale took the window's T: its frames then turn from gross to net, or
// its net falls to about zero, right after the tare. Then the scale holds the tare,
// the frame's weight is the net, and the tare is the one the frame carries, or the
// window's.
void TBasculaParser::Guardar(const TLecturaTrama& L, std::u16string_view) {
    if (L.Neto && !FTaraEnBascula && FVigilaTara > 0 &&
        (!FNetoAntesDeTara || std::fabs(L.Peso) <= 2 * Paso()))
        FTaraEnBascula = true;
    if (!L.Neto && FVigilaTara == 0)
        FTaraEnBascula = false; // the scale's own tare is gone
    if (FTaraEnBascula || FVigilaTara > 0)
        FVigilaTara = FTaraEnBascula ? 0 : FVigilaTara - 1;

    double historia;
    if (L.Neto && FTaraEnBascula) {
        FUltimaTara = L.ConTara ? L.Tara : FTaraManual;
        FTaraTrama = 0;
        FUltimoPesoNeto = L.Peso;
        FUltimoPesoBruto = L.Peso + FUltimaTara;
        FUltimaBase = FUltimoPesoBruto;
        historia = FUltimoPesoBruto;
    } else {
        // A scale tared on its keypad: what it sends with its net is its own tare.
        FTaraTrama = L.Neto && L.ConTara ? L.Tara : 0;
        FUltimaBase = L.Peso;
        FUltimoPesoBruto = L.Peso + FTaraTrama;
        FUltimoPesoNeto = L.Peso - FTaraManual;
        FUltimaTara = FTaraManual + FTaraTrama;
        historia = L.Peso;
    }
    FUltimoNeto = L.Neto;
    switch (L.Estabilidad) {
    case TEstabilidadTrama::Estable:
        FEstable = true;
        break;
    case TEstabilidadTrama::Historial:
        FEstable = CalcularEstabilidad(historia);
        break;
    case TEstabilidadTrama::Movimiento:
        // Moving by its own word: fed to the history, never stable by it.
        CalcularEstabilidad(historia);
        FEstable = false;
        break;
    }
    FEnMovimiento = L.Estabilidad == TEstabilidadTrama::Movimiento;
    FEstado = TEstadoPeso::Peso;
    if (!L.Unidad.empty() && FUnidad != L.Unidad)
        FUnidad.assign(L.Unidad);
}

double TBasculaParser::Paso() const {
    // Ten to the minus decimals, never below 0.001; the table keeps the usual steps
    // identical on every C library.
    static constexpr double kPasos[] = {1, 0.1, 0.01, 0.001};
    return FDecimales >= 3   ? kPasos[3]
           : FDecimales >= 0 ? kPasos[FDecimales]
                             : std::pow(10.0, -static_cast<double>(FDecimales));
}

bool TBasculaParser::CalcularEstabilidad(double Peso) {
    const int kSlots = static_cast<int>(FHistorialPesos.size());
    const double paso = Paso();

    if (FHistorialCount < kSlots)
        ++FHistorialCount;
    // Shifted through a copy: two separate blocks move as a few register loads and
    // stores, where one overlapping block is a memmove call per array.
    const std::array<double, 10> pesos = FHistorialPesos;
    const auto tiempos = FHistorialTiempos;
    std::copy(pesos.begin(), pesos.end() - 1, FHistorialPesos.begin() + 1);
    std::copy(tiempos.begin(), tiempos.end() - 1, FHistorialTiempos.begin() + 1);
    FHistorialPesos[0] = Peso;
    FHistorialTiempos[0] = AhoraGrueso();

    if (FHistorialCount < 4)
        return false;
    double mayor = FHistorialPesos[0];
    double menor = FHistorialPesos[0];
    for (int i = 1; i < 4; ++i) {
        mayor = FHistorialPesos[i] > mayor ? FHistorialPesos[i] : mayor;
        menor = FHistorialPesos[i] < menor ? FHistorialPesos[i] : menor;
    }
    return mayor - menor <= 2 * paso;
}

void TBasculaParser::HacerTara() {
    // The weight the window's tare applies to: the gross, or the net of a scale that
    // tares itself and keeps that tare.
    FTaraManual = FUltimaBase;
    FUltimoPesoNeto = FUltimaBase - FTaraManual;
    FUltimaTara = FTaraManual + FTaraTrama;
    FNetoAntesDeTara = FUltimoNeto;
    FTaraEnBascula = false;
    FVigilaTara = kVigilanciaTara;
    if (OnPeso)
        OnPeso(this, FUltimoPesoNeto, FUltimoPesoBruto, FUltimaTara, FEstable, FUnidad,
               u"TARA MANUAL");
}

void TBasculaParser::BorrarTara() {
    FTaraManual = 0;
    FUltimoPesoNeto = FUltimaBase;
    FUltimaTara = FTaraTrama;
    FTaraEnBascula = false;
    FVigilaTara = 0;
    if (OnPeso)
        OnPeso(this, FUltimoPesoNeto, FUltimoPesoBruto, FUltimaTara, FEstable, FUnidad,
               u"TARA BORRADA");
}

void TBasculaParser::PonerCero() {
    FTaraManual = 0;
    FUltimoPesoBruto = 0;
    FUltimoPesoNeto = 0;
    FUltimaBase = 0;
    FUltimaTara = 0;
    FTaraTrama = 0;
    FTaraEnBascula = false;
    FVigilaTara = 0;
    FEstable = true;
    if (OnPeso)
        OnPeso(this, FUltimoPesoNeto, FUltimoPesoBruto, FTaraManual, FEstable, FUnidad,
               u"PUESTA A CERO");
}
