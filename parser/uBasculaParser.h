// Turns text received from a scale indicator into weight readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "FormaTrama.h"
#include "LecturaTrama.h"
#include "TramaStx.h"
#include "VigiaFormato.h"
#include "clock.h"
#include "text.h"

enum class TProtocoloBascula : std::uint8_t {
    pbAuto,
    pbContinuoCRLF,
    pbZelmoraModo0,
    pbZelmoraModo1,
    pbZelmoraModo2,
    pbZelmoraModo3,
    pbZelmoraModo4,
    // One documented family each, read by its own fields and nothing else.
    pbToledoContinuo,
    pbCabecerasComas,
    pbMtSics,
    pbSartoriusSbi,
    pbNci,
    pbSma,
    pbStxCodigos,
};

// Whether P names one family's protocol.
constexpr bool EsProtocoloDeFamilia(TProtocoloBascula P) {
    return P >= TProtocoloBascula::pbToledoContinuo && P <= TProtocoloBascula::pbStxCodigos;
}

class TBasculaParser;

using TPesoEvent =
    std::function<void(TBasculaParser* Sender, double PesoNeto, double PesoBruto, double Tara,
                       bool Estable, const String& Unidad, const String& TramaOriginal)>;
// A frame whose scale says its display holds no weight (overload, under zero, error,
// a count or a tare shown): the last weight stays, and this tells why it is not current.
using TEstadoEvent =
    std::function<void(TBasculaParser* Sender, TEstadoPeso Estado, const String& TramaOriginal)>;
using TRawDataEvent =
    std::function<void(TBasculaParser* Sender, const String& RawStr, const String& RawHex)>;

// The number syntax every decoder shares.
bool LeerDecimal(const String& Texto, char16_t Separador, double& Valor);

class TBasculaParser {
  public:
    TBasculaParser();

    TPesoEvent OnPeso;
    TRawDataEvent OnRawData;
    TEstadoEvent OnEstado;

    TProtocoloBascula Protocolo() const { return FProtocolo; }
    void SetProtocolo(TProtocoloBascula v) { FProtocolo = v; }
    double TaraManual() const { return FTaraManual; }
    void SetTaraManual(double v) {
        FTaraManual = v;
        FUltimaTara = v + FTaraTrama;
    }
    double UltimoPesoBruto() const { return FUltimoPesoBruto; }
    double UltimoPesoNeto() const { return FUltimoPesoNeto; }
    bool Estable() const { return FEstable; }
    // What the scale last said: a weight (Peso), or the state its display is in.
    TEstadoPeso Estado() const { return FEstado; }
    // The last reading's frame said the scale was moving (not merely unsettled by
    // the history of weights).
    bool EnMovimiento() const { return FEnMovimiento; }
    // The tare shown with the last reading: the window's, or the scale's own when the
    // scale took the tare and its frames carry it.
    double UltimaTara() const { return FUltimaTara; }
    // The scale took the window's tare and holds it: clearing the window's tare leaves
    // the scale's, which only the scale can clear.
    bool TaraEnBascula() const { return FTaraEnBascula; }
    const String& Unidad() const { return FUnidad; }
    void SetUnidad(const String& v) { FUnidad = v; }
    int Decimales() const { return FDecimales; }
    void SetDecimales(int v) { FDecimales = v; }
    // Whether the raw-data event carries the hex rendering; without it RawHex is
    // empty. Rendering costs as much as cutting the text, so a window that shows no
    // hex turns it off.
    bool ConHex() const { return FConHex; }
    void SetConHex(bool v) { FConHex = v; }

    void Reset();
    void FeedData(const String& Data);
    void HacerTara();
    void BorrarTara();
    void PonerCero();

    // Frames cut and handed to the decoder since the parser was made, and frames the
    // families' framing refused (a Toledo checksum that fails).
    unsigned long Tramas() const { return FTramas; }
    unsigned long TramasRechazadas() const { return FTramasRechazadas; }
    // Under a family's protocol: frames laid out as that family's, whether or not they
    // carry a weight or a state ("S I", an NCI "?").
    unsigned long TramasDeLaFamilia() const { return FTramasDeLaFamilia; }

    // Read-only views for tests and fuzzers.
    const String& Buffer() const { return FBuffer; }
    int HistorialCount() const { return FHistorialCount; }
    // The weights the stability judges, newest first.
    const std::array<double, 10>& HistorialPesos() const;

  private:
    TProtocoloBascula FProtocolo = TProtocoloBascula::pbAuto;
    double FTaraManual = 0;
    double FUltimoPesoBruto = 0;
    double FUltimoPesoNeto = 0;
    bool FEstable = false;
    String FUnidad = u"kg";
    int FDecimales = 3;
    bool FConHex = true;
    String FBuffer;
    // The history is a ring, the newest weight at FCabeza: each frame writes one slot
    // instead of shifting ten. Beside each weight, when it was stored, as the wall
    // clock's last tick: nothing reads them, so they cost a memory read per frame and
    // no conversion.
    static constexpr std::size_t kAnillo = 16; // a power of two past 10: the index wraps by a mask
    std::array<double, kAnillo> FAnilloPesos{};
    std::array<std::chrono::system_clock::time_point, kAnillo> FAnilloTiempos{};
    std::size_t FCabeza = 0;
    int FHistorialCount = 0;
    mutable std::array<double, 10> FHistorialPesos{}; // HistorialPesos() lays the ring out here

    // Scratch text reused from call to call, so steady reception allocates nothing.
    String FTrama;
    String FHex;
    // Text of the running FeedData not yet cut; a handler that feeds or resets the
    // parser takes it over, and the running call then stops.
    std::u16string_view FPendiente;
    unsigned FGeneracion = 0;

    // How a frame was cut out of the stream, for the automatic reading.
    struct TMarco {
        TFinTrama Fin = TFinTrama::Otro;
        bool TrasFinDeLinea = false; // it began right after a line end
        bool Nci = false;            // an NCI answer: its two lines below
        bool Toledo = false;         // laid out as a Toledo frame (EsToledo holds)
        std::u16string_view PesoNci, EstadoNci;
    };

    void Cortar(std::u16string_view Datos);
    // The automatic reading cuts by the framing of the families it knows.
    void CortarAuto(std::u16string_view Datos);
    void ProcesarTrama(std::u16string_view Trama);
    void ProcesarTrama(std::u16string_view Trama, const TMarco& Marco);
    void LeerAuto(std::u16string_view Trama, const TMarco& Marco, TLecturaTrama& L);
    // The selected family's decoder alone, without recognition. Whether the frame is
    // one of the family's, weight or not.
    bool LeerFamilia(std::u16string_view Trama, const TMarco& Marco, TLecturaTrama& L) const;
    void Guardar(const TLecturaTrama& L, std::u16string_view Trama);
    double Paso() const;
    // Neto: the frame says its weight is net, the scale having taken a tare itself.
    bool ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                         std::u16string_view& Unidad, bool& Neto);
    TFormaTrama FFormaGenerica;
    // Two layouts: indicators alternate a stable and a moving header.
    TFormaTrama FFormaAuto[2];
    String FTrabajo;      // the buffer and the new text, while a record spans both
    char16_t FPrevio = 0; // the character before the buffer (0: none since Reset)
    // The automatic reading left in the buffer the start of a plain line, without any
    // framing character: the new text only has to be searched for its end.
    bool FLineaEnEspera = false;

    unsigned long FTramas = 0;
    unsigned long FTramasRechazadas = 0;
    unsigned long FTramasDeLaFamilia = 0;
    TEstadoPeso FEstado = TEstadoPeso::Peso;
    bool FEnMovimiento = false;
    TVigiaFormato FVigiaFormato; // frames the automatic reading cannot place
    // The window's tare and a scale that tares itself: the weight the window's tare
    // applies to, whether the scale took the window's T (its net frames then already
    // lack that tare), how many readings after a tare the change is watched for, and
    // whether the readings just before it came from net frames.
    double FUltimaBase = 0;
    double FUltimaTara = 0;
    double FTaraTrama = 0;
    bool FUltimoNeto = false;
    bool FTaraEnBascula = false;
    double FTaraBascula = 0; // the window's tare the scale took, while it holds it
    int FVigilaTara = 0;
    bool FNetoAntesDeTara = false;
    bool CalcularEstabilidad(double Peso);
    bool EsDato(const String& S) const;
    // Frames are cut by the framing of the families (STX, NCI answers, Toledo checksum).
    bool CortaPorFamilias() const {
        return FProtocolo == TProtocoloBascula::pbAuto || EsProtocoloDeFamilia(FProtocolo);
    }
    static void ConvertirAHex(std::u16string_view S, String& Hex);
};
