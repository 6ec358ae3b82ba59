// Turns text received from a scale indicator into weight readings.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "FormaTrama.h"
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
};

class TBasculaParser;

using TPesoEvent =
    std::function<void(TBasculaParser* Sender, double PesoNeto, double PesoBruto, double Tara,
                       bool Estable, const String& Unidad, const String& TramaOriginal)>;
using TRawDataEvent =
    std::function<void(TBasculaParser* Sender, const String& RawStr, const String& RawHex)>;

// The number syntax every decoder shares.
bool LeerDecimal(const String& Texto, char16_t Separador, double& Valor);

class TBasculaParser {
  public:
    TBasculaParser();

    TPesoEvent OnPeso;
    TRawDataEvent OnRawData;

    TProtocoloBascula Protocolo() const { return FProtocolo; }
    void SetProtocolo(TProtocoloBascula v) { FProtocolo = v; }
    double TaraManual() const { return FTaraManual; }
    void SetTaraManual(double v) { FTaraManual = v; }
    double UltimoPesoBruto() const { return FUltimoPesoBruto; }
    double UltimoPesoNeto() const { return FUltimoPesoNeto; }
    bool Estable() const { return FEstable; }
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

    // Read-only views for tests and fuzzers.
    const String& Buffer() const { return FBuffer; }
    int HistorialCount() const { return FHistorialCount; }
    const std::array<double, 10>& HistorialPesos() const { return FHistorialPesos; }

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
    std::array<double, 10> FHistorialPesos{};
    // When each weight was stored, as the wall clock's last tick: nothing reads them,
    // so they cost a memory read per frame and no conversion.
    std::array<std::chrono::system_clock::time_point, 10> FHistorialTiempos{};
    int FHistorialCount = 0;

    // Scratch text reused from call to call, so steady reception allocates nothing.
    String FTrama;
    String FHex;
    // Text of the running FeedData not yet cut; a handler that feeds or resets the
    // parser takes it over, and the running call then stops.
    std::u16string_view FPendiente;
    unsigned FGeneracion = 0;

    void Cortar(std::u16string_view Datos);
    void ProcesarTrama(std::u16string_view Trama);
    // Neto: the frame says its weight is net, the scale having taken a tare itself.
    bool ParsearGenerico(std::u16string_view Trama, double& Peso, bool& Estable,
                         std::u16string_view& Unidad, bool& Neto);
    TFormaTrama FFormaGenerica;
    bool CalcularEstabilidad(double Peso);
    bool EsDato(const String& S) const;
    static void ConvertirAHex(std::u16string_view S, String& Hex);
};
