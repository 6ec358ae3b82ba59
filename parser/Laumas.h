// Laumas (WLIGHT, LCB, TLU): the remote-display string "&N001250L001250\02<CR>" (net,
// then gross) and its "TD" form "&T001250P001250\04<CR>", XOR checksum of the
// characters between "&" and "\"; and the fast string "001250<CR><LF>", six
// characters of gross weight. Neither sends a point unless the indicator is set to.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama without its line end. Rapida: take the bare six characters too (only a
// configured decoder may: they look like any number). Decimales as in the
// indicator's display, for fields without a point; below zero they read nothing.
bool LeerLaumas(std::u16string_view Trama, bool Rapida, int Decimales, TLecturaTrama& L);
