// METTLER TOLEDO's MT-SICS answers ("S S     100.00 g", "S D ...", "S I", "S +", "S -"),
// also spoken by Ohaus and KERN, with the other short answers of that command set.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

bool LeerSics(std::u16string_view Trama, TLecturaTrama& L);
