// Frames that open with a two-letter status header and commas: A&D ("ST,GS,+0012.34kg",
// "ST,+00081.72  g", "WT   +123.45  g"), CAS 18 and 22 bytes (device and lamp bytes),
// Dini Argeo (with the RS-485 instrument code), KERN, Tiger and their clones; also the
// short command answers of these indicators ("ERR04", "01OK", "EC,E1").
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// False when the frame does not open like these; true with L set otherwise (L says
// Nada when the frame is of this kind but cannot be placed).
bool LeerCabeceras(std::u16string_view Trama, TLecturaTrama& L);

// CAS's 10-byte format: eight characters of weight, zero-filled, and nothing else
// ("000013.5"). Only a protocol named for these indicators takes a bare number.
bool LeerCas10(std::u16string_view Trama, TLecturaTrama& L);
