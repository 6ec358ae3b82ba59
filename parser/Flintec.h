// Flintec FT-10 (and Baykon) addressed protocol: "01IS+000123.4", address (absent for
// 00), command letter, status letter, sign and eight characters of weight, two hex
// characters of checksum when enabled; and its fast continuous "<STX>S+000123.4".
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama: the line without its end. False when it is not laid out as these answers;
// without an address, only forms no other family's short answers share ("ES", "EL").
bool LeerFlintec(std::u16string_view Trama, TLecturaTrama& L);
