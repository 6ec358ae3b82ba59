// Follows the frames a client sends by their headers alone, so that each can be
// charged and the fragments of a message counted. Beast does the real reading and
// refuses what breaks the rules; this only has to keep pace with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

struct TTramaWs {
    std::uint8_t Codigo = 0; // 0 continuation, 1 text, 2 binary, 8 and up control
    bool Fin = false;
    bool Control() const { return Codigo >= 8; }
};

class TCuentaTramas {
  public:
    // Calls CadaTrama for each header completed in these bytes, in order.
    void Leer(const char* Datos, std::size_t N,
              const std::function<void(const TTramaWs&)>& CadaTrama);

  private:
    std::array<std::uint8_t, 14> FCabecera{}; // the header read so far
    std::size_t FEnCabecera = 0;
    std::uint64_t FResto = 0; // payload bytes of the current frame still to come
};
