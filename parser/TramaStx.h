// Streams framed by <STX> (or by <CR> ... <ETX>) with one-letter or short codes:
// Rinstrum formats 1 to 3, Rice Lake RLWS, Cardinal, Gram PC0, Brecknell's STX
// format, Brecknell 8213's invalid answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "LecturaTrama.h"

// What ended a frame when it was cut.
enum class TFinTrama : std::uint8_t { CR, LF, ETX, Otro };

// Trama: from <STX> (included) to its end character (excluded); for Cardinal, the
// text between <CR> and <ETX>.
bool LeerTramaStx(std::u16string_view Trama, TFinTrama Fin, TLecturaTrama& L);
