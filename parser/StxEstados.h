// Toledo-type frames of other makers: <STX>, three status bytes, six digits of weight
// and six of tare, <CR>. Flintec FT-11/12/13 ("<STX>l10  1234   200<CR>(") and FT-111
// (<CR><LF>, then the checksum) sum every byte to zero; Tufner, Vector, Triner and
// T Scale follow Toledo's bits.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX> to the <CR>, excluded. Flintec's: status A with bits 5 and 6 set
// (Toledo's bit 6 is always 0), status C the constant "0", the weight's digits or an
// error message in their place.
bool EsFlintecContinuo(std::u16string_view Trama);

// Cola: what followed the <CR> (the checksum, or <LF> and the checksum). False when
// the frame is no Flintec frame: the others' bits are Toledo's, read as Toledo's.
bool LeerStxEstados(std::u16string_view Trama, std::u16string_view Cola, TLecturaTrama& L);

// Whether Byte, right after the <CR>, is FT-13's checksum of Trama (the byte sum of
// the frame and it is zero): an <LF> there may be that, or FT-111's line feed.
bool CierraFlintec(std::u16string_view Trama, char16_t Byte);
