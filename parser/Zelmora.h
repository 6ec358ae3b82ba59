// The five fixed-layout Zelmora decoders: the gross weight of a frame, or false.
#pragma once

#include <string_view>

// Modo is 0 to 4. The frame is read as cut, untrimmed; numbers use a comma (or a
// point, which these scales send interchangeably).
bool LeerZelmora(int Modo, std::u16string_view Trama, double& Peso);
