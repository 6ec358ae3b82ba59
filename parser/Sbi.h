// Sartorius SBI lines: 16 characters (sign, weight, unit; no unit while the balance
// is not stable) or 22 with a 6-character ID code first ("G#", "N", "Stat", ...).
#pragma once

#include <string_view>

#include "LecturaTrama.h"

bool LeerSbi(std::u16string_view Trama, TLecturaTrama& L);
