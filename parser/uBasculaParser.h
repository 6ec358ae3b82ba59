// Turns text received from a scale indicator into weight readings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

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
    // ... implementation detail, owned by the parser's developer.
    TProtocoloBascula FProtocolo = TProtocoloBascula::pbAuto;
    double FTaraManual = 0;
    double FUltimoPesoBruto = 0;
    double FUltimoPesoNeto = 0;
    bool FEstable = false;
    String FUnidad = u"kg";
    int FDecimales = 3;
    String FBuffer;
    std::array<double, 10> FHistorialPesos{};
    std::array<TDateTime, 10> FHistorialTiempos{};
    int FHistorialCount = 0;
};
