// Number reading shared by the decoders; the public entry is LeerDecimal.
#pragma once

#include <string_view>

// Exact powers of ten: a mantissa up to 2^53 times or over one of these is one
// correctly rounded operation, so the common short numbers need nothing more.
inline constexpr double kPotenciasDeDiez[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// LeerDecimal over a view, so decoders can read straight from the frame.
bool LeerDecimalVista(std::u16string_view Texto, char16_t Separador, double& Valor);

// Value of the digits Entero, then Fraccion, times ten to Exponente, negated when asked.
// Both views hold digits 0-9 only. False when the value lies beyond a double's range.
bool ConvertirDecimal(std::u16string_view Entero, std::u16string_view Fraccion, long long Exponente,
                      bool Negativo, double& Valor);
