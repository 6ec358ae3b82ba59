#include "uBasculaParser.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "BuscarControl.h"
#include "Control.h"
#include "Zelmora.h"

// Readings after the window's tare during which a scale that took its T shows it.
// At the 5 to 10 frames a second indicators stream, that is several seconds.
static constexpr int kVigilanciaTara = 30;

namespace {

// Text that never ends a line is decoded once the buffer passes this many characters.
constexpr std::size_t kMaxSinFinDeLinea = 64;

// Scratch text grown by one huge input is given back instead of kept for good.
constexpr std::size_t kCapacidadRetenida = 16 * 1024;

constexpr bool EsFinDeLinea(char16_t c) {
    return c == kCR || c == kLF;
}

std::size_t BuscarFinDeLinea(std::u16string_view s, std::size_t desde) {
    return buscar_control::Buscar(s, desde, [](char16_t c) { return EsFinDeLinea(c); });
}

bool EsEnBlanco(std::u16string_view s) {
    for (char16_t c : s)
        if (!EsBlanco(c))
            return false;
    return true;
}

// A unit is a few characters: compared in place, as the library's general comparison
// costs more than the characters themselves.
bool MismaUnidad(const String& a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

inline void Liberar(String& s) {
    if (s.capacity() > kCapacidadRetenida)
        String().swap(s);
}

} // namespace

TBasculaParser::TBasculaParser() = default;

void TBasculaParser::Reset() {
    FBuffer.clear();
    FLineaEnEspera = false;
    FPendiente = {};
    ++FGeneracion;
    FUltimoPesoBruto = 0;
    FUltimoPesoNeto = 0;
    FEstable = false;
    FHistorialCount = 0;
    FPrevio = 0;
    FIgualAuto.Olvidar();
    FEstado = TEstadoPeso::Peso;
    FEnMovimiento = false;
    FVigiaFormato.Olvidar();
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
    // Any text inside the parser: one range test instead of one per member.
    const auto p = reinterpret_cast<std::uintptr_t>(&S);
    const auto yo = reinterpret_cast<std::uintptr_t>(this);
    return p - yo < sizeof(TBasculaParser);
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
    FLineaEnEspera = false; // this buffer may hold any text but line ends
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
        // Completed in the buffer, which then becomes the frame text the handlers
        // get: what was buffered is not copied again.
        FBuffer.append(Datos.substr(0, p));
        FTrama.swap(FBuffer);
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
    static constexpr TMarco kSinMarco; // built once, not per frame
    ProcesarTrama(Trama, kSinMarco);
}

void TBasculaParser::ProcesarTrama(std::u16string_view Trama, const TMarco& Marco) {
    if (EsEnBlanco(Trama))
        return;
    // Laid out as an XK3190 "W" line whose checksum fails (the cutting refuses the
    // <STX> frames, the automatic reading the lines it does not read by their layout).
    if (EsProtocoloXk3190(FProtocolo) && FallaSumaXk3190Linea(Trama)) {
        ++FTramasRechazadas;
        return;
    }

    ++FTramas;
    TLecturaTrama l;
    l.Clase = TLecturaTrama::TClase::Peso;
    bool sinHistorial = false;
    switch (FProtocolo) {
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
        if (!EsProtocoloDeFamilia(FProtocolo)) {
            // A protocol number no decoder knows (a hand-edited settings file): the
            // frame still counts as a reading, of nothing, and the history is not fed.
            sinHistorial = true;
            l.Estabilidad = TEstabilidadTrama::Estable;
            break;
        }
        [[fallthrough]]; // a family's protocol: read as the automatic reading is
    case TProtocoloBascula::pbAuto:
        l.Clase = TLecturaTrama::TClase::Nada;
        if (FProtocolo == TProtocoloBascula::pbAuto) {
            LeerAuto(Trama, Marco, l);
            if (l.Clase == TLecturaTrama::TClase::Nada) {
                if (!l.Dudosa)
                    FVigiaFormato.Neutra();
                else if (FVigiaFormato.Dudosa(FTramas, TVigiaFormato::TReloj::now()))
                    l.PonerEstado(TEstadoPeso::FormatoNoReconocido);
            }
        } else if (LeerFamilia(Trama, Marco, l))
            ++FTramasDeLaFamilia;
        if (l.Clase == TLecturaTrama::TClase::Estado) {
            FEstado = l.Estado;
            if (OnEstado) {
                if (Trama.data() != FTrama.data() || Trama.size() != FTrama.size())
                    FTrama.assign(Trama);
                OnEstado(this, FEstado, FTrama);
            }
            return;
        }
        if (l.Clase != TLecturaTrama::TClase::Peso) {
            if (l.Clase == TLecturaTrama::TClase::Rechazada) {
                // Refused as the Toledo checksum refuses: counted apart, neither as a
                // frame nor as one of the family's.
                --FTramas;
                ++FTramasRechazadas;
                if (FProtocolo != TProtocoloBascula::pbAuto)
                    --FTramasDeLaFamilia;
            }
            return;
        }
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
        (!FNetoAntesDeTara || std::fabs(L.Peso) <= 2 * Paso())) {
        FTaraEnBascula = true;
        FTaraBascula = FTaraManual;
    }
    if (!L.Neto && FVigilaTara == 0)
        FTaraEnBascula = false; // the scale's own tare is gone
    if (FTaraEnBascula || FVigilaTara > 0)
        FVigilaTara = FTaraEnBascula ? 0 : FVigilaTara - 1;

    double historia;
    if (L.Neto && FTaraEnBascula) {
        FUltimaTara = L.ConTara ? L.Tara : FTaraBascula;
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
    if (!L.Unidad.empty() && !MismaUnidad(FUnidad, L.Unidad))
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
    if (FHistorialCount < kSlots)
        ++FHistorialCount;
    FCabeza = (FCabeza + 1) % kAnillo;
    FAnilloPesos[FCabeza] = Peso;
    FAnilloTiempos[FCabeza] = AhoraGrueso();

    if (FHistorialCount < 4)
        return false;
    // The last four weights, written out: a loop of three costs as much again.
    const double w1 = FAnilloPesos[(FCabeza - 1) % kAnillo];
    const double w2 = FAnilloPesos[(FCabeza - 2) % kAnillo];
    const double w3 = FAnilloPesos[(FCabeza - 3) % kAnillo];
    double mayor = w1 > Peso ? w1 : Peso;
    double menor = w1 < Peso ? w1 : Peso;
    mayor = w2 > mayor ? w2 : mayor;
    menor = w2 < menor ? w2 : menor;
    mayor = w3 > mayor ? w3 : mayor;
    menor = w3 < menor ? w3 : menor;
    return mayor - menor <= 2 * Paso();
}

const std::array<double, 10>& TBasculaParser::HistorialPesos() const {
    for (std::size_t i = 0; i < FHistorialPesos.size(); ++i)
        FHistorialPesos[i] = FAnilloPesos[(FCabeza - i) % kAnillo];
    return FHistorialPesos;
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
    FVigilaTara = 0;
    if (FTaraEnBascula) {
        // Nothing is sent to the scale, which goes on holding its tare: its net and
        // that tare are what it weighs. After a reset cleared the weights they are
        // told as they now stand, gross less tare.
        FUltimoPesoNeto = FUltimoPesoBruto - FUltimaTara;
        if (OnPeso)
            OnPeso(this, FUltimoPesoNeto, FUltimoPesoBruto, FUltimaTara, FEstable, FUnidad,
                   u"TARA BORRADA");
        return;
    }
    FUltimoPesoNeto = FUltimaBase;
    FUltimaTara = FTaraTrama;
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
