// Which family a scale's frames belong to: each family's protocol reads the same text,
// and the one that reads the most frames names the format.
#pragma once

#include <array>

#include "Familia.h"
#include "uBasculaParser.h"

class TJuezFamilia {
  public:
    struct TVeredicto {
        bool Reconocida = false; // some family read at least one frame
        TProtocoloBascula Protocolo = TProtocoloBascula::pbAuto;
        unsigned long Leidas = 0; // frames that family read
        unsigned long Tramas = 0; // frames received
    };

    TJuezFamilia();
    TJuezFamilia(const TJuezFamilia&) = delete;
    TJuezFamilia& operator=(const TJuezFamilia&) = delete;

    // Forgets what was received: the next text is judged alone.
    void Reiniciar();
    void Recibir(const String& Texto);
    // Frames received since the last Reiniciar.
    unsigned long Tramas() const;
    TVeredicto Veredicto() const;

  private:
    static constexpr std::size_t kN = kProtocolosDeFamilia.size();
    std::array<TBasculaParser, kN> FLectores;
    std::array<unsigned long, kN> FLeidas{};
    std::array<unsigned long, kN> FBase{}; // frames each had cut at the last Reiniciar
};
