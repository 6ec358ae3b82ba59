// The layout of the last frame the generic decoding read, so the next one like it is
// read from its digits alone.
#pragma once

#include <cstddef>
#include <string_view>

#include "text.h"

// A scale repeats one frame layout and changes only digits. A frame with the same text
// but for its digits (a digit where the kept frame has a digit, everything else equal)
// takes every branch the kept one took: same words, sign and number place.
class TFormaTrama {
  public:
    // What the decoding read besides the number.
    struct TPalabras {
        bool Estable = false;
        bool Movimiento = false; // the frame says so: no history may make it stable
        bool Neto = false;
        std::u16string_view Unidad; // a literal, or empty
    };

    // The weight of Trama when it is laid out like the kept frame, or false.
    bool Releer(std::u16string_view Trama, double& Peso, TPalabras& Palabras);

    // Offers Trama, just read in full, whose number is the digits in [Inicio, Fin) with
    // the separator at Separador (Fin when there is none). It is kept when nothing is,
    // or when the kept layout missed twice running: one odd frame amid a steady stream
    // (a stable mark among moving ones) does not displace the stream's own layout.
    // Numbers that need more than plain digit reading, and long frames, are not kept.
    // True when Trama is now the kept layout.
    bool Guardar(std::u16string_view Trama, std::size_t Inicio, std::size_t Fin,
                 std::size_t Separador, bool Negativo, const TPalabras& Palabras);

  private:
    String FTexto; // empty: nothing kept
    std::size_t FInicio = 0;
    std::size_t FFin = 0;
    std::size_t FSeparador = 0;
    double FDivisor = 1; // ten to the number of decimals
    bool FNegativo = false;
    TPalabras FPalabras;
    int FFallos = 0; // misses since the last hit
};
