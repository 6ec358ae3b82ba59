// Digi-Star scoreboard output, once a second: "<STX>- 142.5<CR>", six display
// positions (five in several printed examples) plus a point. The first may be "$"
// (the Lock On method holds a weight); a "-" in the last position marks motion and in
// the one before it an active TR command: both replace a digit.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX>, without the <CR>. False when it is not laid out so.
bool LeerDigiStar(std::u16string_view Trama, TLecturaTrama& L);
