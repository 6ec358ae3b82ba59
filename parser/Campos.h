// Reading the fields of fixed-layout frames: numbers and unit words.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

constexpr bool EsCifra(char16_t c) {
    return static_cast<unsigned>(c - u'0') < 10;
}

constexpr bool EsLetraAZ(char16_t c) {
    return static_cast<unsigned>((c | 0x20) - u'a') < 26;
}

enum class TClaseUnidad : std::uint8_t { Peso, NoEsPeso, Desconocida };

// A unit word as scales spell it (any case of A-Z): the unit's usual spelling when
// it is a weight unit; piece counts, percent and converter units are no weight.
TClaseUnidad LeerUnidad(std::u16string_view Palabra, std::u16string_view& Unidad);

// A number field: blanks around it, an optional sign (blanks may follow it), digits
// with at most one "." or "," between them. Corchetes lets "[" and "]" mark digits
// the scale has not verified. The position of the digits goes into L (Inicio, Fin,
// Separador relative to Base, Negativo, Cifras) when they are plain.
bool LeerNumero(std::u16string_view Campo, double& Valor, TLecturaTrama* L = nullptr,
                std::size_t Base = 0, bool Corchetes = false);

// Value of Mantisa with Decimales digits after the point, exactly as a layout read
// again from its digits computes it.
double ValorDecimal(unsigned long long Mantisa, std::size_t Decimales, bool Negativo);

// Both ends without blanks (codes 0 to 32).
std::u16string_view Recortar(std::u16string_view s);

// Lays the reading of a weight in L: value, unit class and stability.
// False (and L untouched) when the unit is unknown.
bool PonerPeso(TLecturaTrama& L, double Valor, std::u16string_view Palabra,
               TEstabilidadTrama Estabilidad);
