// Frames of digits without a point, the decimals set on the indicator: Marques
// BM1000 "MOBBA" ("<STX>000001250<ETX>", nine digits, sent only when the weight is
// stable and above zero) and Prix Prt5 ("<STX>01250<ETX>", five digits of a stable
// weight, or all "I" unstable, all "N" negative, all "S" over range).
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX>, without the <ETX>. Decimales below zero: the weight reads nothing.
bool LeerMobba(std::u16string_view Trama, int Decimales, TLecturaTrama& L);
bool LeerPrix(std::u16string_view Trama, int Decimales, TLecturaTrama& L);
