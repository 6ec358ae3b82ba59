// Which family a scale's frames belong to: each family's protocol reads the same text,
// and the one that finds the most frames laid out as its own names the format.
#pragma once

#include <array>

#include "Familia.h"
#include "uBasculaParser.h"

class TJuezFamilia {
  public:
    struct TVeredicto {
        bool Reconocida = false; // some family read a weight or a state in its frames
        TProtocoloBascula Protocolo = TProtocoloBascula::pbAuto;
        unsigned long Leidas = 0; // frames laid out as that family's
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
    // What was received is a family's answers that carry no reading (NCI's "?" to a
    // request it does not know, SICS's "S I"): the scale spoke, but gave no weight.
    bool SinLectura() const;
    TVeredicto Veredicto() const;

  private:
    static constexpr std::size_t kN = kProtocolosDeFamilia.size();
    std::array<TBasculaParser, kN> FLectores;
    // What each had counted at the last Reiniciar: frames cut, and frames of its family.
    std::array<unsigned long, kN> FBase{};
    std::array<unsigned long, kN> FBaseFamilia{};
    // Weights and states each has read since the last Reiniciar.
    std::array<unsigned long, kN> FLecturas{};
};
