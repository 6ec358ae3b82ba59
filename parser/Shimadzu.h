// Laboratory balances: Shinko Denshi VIBRA ("+00123.4 G S": polarity, 7 or 8
// characters, unit in 2, " S" stable, " U" not, " E" error) and Shimadzu's standard
// format ("-  186.65g ": blank or "-", the value right-justified in 8 characters, or
// 9 on AP-W and AUW, a unit of 1 to 3 letters, an optional "S"/"U" before it all;
// overload "OL" in the value's place). CAS CUX and CBL send Shimadzu's.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama without its line end. False when it is laid out as neither.
bool LeerShinkoShimadzu(std::u16string_view Trama, TLecturaTrama& L);
