// Pavone Sistemi (MCT 1302, JBX8, DAT11, DAT 200): <STX>, an address byte (+80h) in
// addressed protocols, a status byte 30h-3Fh (bit 1 stable), eight characters of
// weight with the point, <ETX>, an XOR checksum in two hex characters, <EOT>.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX> to the last weight character: laid out as these frames.
bool EsPavone(std::u16string_view Trama);

// Cola: the two checksum characters. The XOR runs from <STX> on most models and
// from the byte after it on DAT11: either is taken.
bool LeerPavone(std::u16string_view Trama, std::u16string_view Cola, TLecturaTrama& L);
