// Frame texts of the makers' own formats (Flintec, Condec, Bilanciai, Pavone, Laumas,
// Digi-Star, Shimadzu, Marques), apart from the families of frames.cpp.
#pragma once

#include <string>

#include "frames.h"

namespace vscale {

// The frame with its own framing; empty when the family sends nothing for this
// reading (Marques: only stable weights above zero).
std::string MakerFrame(FrameFormat f, const Reading& r);
bool MakerHas(FrameFormat f, Condition c);

} // namespace vscale
