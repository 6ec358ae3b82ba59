// Condec-type frames (Transcell, Rice Lake Counterpart, IDS, Tufner T900B): <STX>,
// polarity (blank, "-", "^" overload, "]" under range), the weight in 7 or 8
// characters, unit letter, G/N, status (blank, M motion, O over or under, I invalid),
// <CR> [<LF>]; and the demand answer "<STX>   125.50 LB GR".
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX>, without the line end. False when it is not laid out so.
bool LeerCondec(std::u16string_view Trama, TLecturaTrama& L);
