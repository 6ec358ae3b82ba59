// Toledo continuous output: <STX>, status words A, B and C, six weight digits and six
// tare digits (the short form has no tare), <CR>, and a checksum when the indicator
// is set to send one.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama: from <STX> to the last digit, without the <CR>. Whether it is laid out as
// a Toledo frame.
bool EsToledo(std::u16string_view Trama);

// Whether Suma checks Trama (as EsToledo takes it): the seven low bits of the sum of
// every character up to the <CR> included, plus the checksum, are zero.
bool SumaToledo(std::u16string_view Trama, char16_t Suma);

// The frame's reading from its status words: implied decimals, sign, net, motion,
// out of range, unit. False when it is no Toledo frame.
bool LeerToledo(std::u16string_view Trama, TLecturaTrama& L);

// LeerToledo of a frame EsToledo has already accepted, as the cutting has.
void LeerCamposToledo(std::u16string_view Trama, TLecturaTrama& L);

// The weight six digits (blanks as leading zeros) stand for under the display format
// of status word A's bits 2-0 (dummy zeros, or where the point stands).
double ValorToledo(std::u16string_view Cifras, unsigned FormatoA, bool Negativo);
