// Bilanciai and B-Tek strings that open with "$": Cb ("$101250<CR>": a status digit,
// 0 stable, 1 unstable, 3 invalid, then five digits of net weight without a point; the
// Idea string opens with "@" when a key was pressed) and the extended (ESTESA) string
// ("$  +12.340    +2.000 kg 0210<CR><LF>": net, tare, unit, four hex status digits).
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama without its line end. Decimales: of the Cb weight, which carries none; below
// zero, a Cb weight reads nothing (its states still do).
bool LeerBilanciai(std::u16string_view Trama, int Decimales, TLecturaTrama& L);

// B-Tek DD700's answer to <SOH>nnXW<CR>: "<STX> 0012.34 kg", sign or blank, seven
// characters, blank, unit.
bool LeerBilanciaiXW(std::u16string_view Trama, TLecturaTrama& L);
