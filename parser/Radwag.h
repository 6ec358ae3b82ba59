// Radwag (and KERN PLJ/PES) lines: a stability marker ("?" moving, "^" above the
// range, "v" below it), sign, mass and unit at fixed places; the same line after the
// command it answers ("S", "SI", "SU", "SUI") or the platform it comes from ("P2").
#pragma once

#include <string_view>

#include "LecturaTrama.h"

bool LeerRadwag(std::u16string_view Trama, TLecturaTrama& L);
