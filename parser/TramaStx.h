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

// The same indicators' lines without <STX>, ended by <CR><LF>: Rinstrum format 5 and
// C530 format F ("   12.34KG ": sign, weight (7), unit letter, G/N, blank, M or O)
// and Avery Weigh-Tronix (" g+001234 lb": g/n, sign, digits, blank, unit). Their
// letters are read as these makers define them, so only their protocol takes them.
bool LeerLineaCodigos(std::u16string_view Trama, TLecturaTrama& L);

// The one-letter unit codes of Rice Lake's and Condec's streams (L, K, T, G, O): the
// letter G is grams there.
bool UnidadLetra(char16_t c, std::u16string_view& u);
