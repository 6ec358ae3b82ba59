// When polling writes into a line that takes nothing, each write blocks the
// window until it gives up. This keeps such writes rare: after one fails,
// polling holds back and tries again once every PausaMs, until a write goes
// through or the scale sends something. It keeps no clock of its own: the
// caller passes a 32-bit millisecond tick (TickMs), so tests set the time.
#pragma once

#include <cstdint>

class TRetencionSondeo {
  public:
    static constexpr std::uint32_t PausaMs = 5000;

    // A new polling run: nothing held, nothing said.
    void Reiniciar();
    // Whether this tick may write.
    bool PuedeEnviar(std::uint32_t Ahora) const;
    // The outcome of the write this tick made. True when polling has just begun
    // to hold back and the operator has not been told yet.
    bool Enviado(bool Ok, std::uint32_t Ahora);
    // The scale sent something: polling writes again at the next tick. Only once
    // per hold when that write fails as well, since a line can carry data in and
    // still take nothing out (flow control held against a streaming scale).
    void DatosRecibidos();

    bool Retenido() const { return FRetenido; }

  private:
    bool FRetenido = false;
    bool FAvisado = false;
    bool FReanudarConDatos = true;
    bool FReanudadoPorDatos = false;
    std::uint32_t FDesde = 0;
};
