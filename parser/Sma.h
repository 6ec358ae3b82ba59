// SMA (Scale Manufacturers Association) answers: "<LF>srnmf" + a 10-character weight
// + a 3-character unit + "<CR>": status, range, gross/net/tare, motion, reserved.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama without its <LF> and <CR>.
bool LeerSma(std::u16string_view Trama, TLecturaTrama& L);
