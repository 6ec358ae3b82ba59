// Number reading shared by the decoders; the public entry is LeerDecimal.
#pragma once

#include <string_view>

// LeerDecimal over a view, so decoders can read straight from the frame.
bool LeerDecimalVista(std::u16string_view Texto, char16_t Separador, double& Valor);

// Value of the digits Entero, then Fraccion, times ten to Exponente, negated when asked.
// Both views hold digits 0-9 only. False when the value lies beyond a double's range.
bool ConvertirDecimal(std::u16string_view Entero, std::u16string_view Fraccion,
                      long long Exponente, bool Negativo, double& Valor);
