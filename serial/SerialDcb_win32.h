// The DCB-shaped line settings to and from the Windows DCB, kept pure so the
// exact switches can be checked without a device.
#pragma once

#include <windows.h>

#include "SerialOs.h"

TCommState CommStateFromDcb(const DCB& dcb);

// A whole DCB: the switch word is built afresh from st, nothing of an older one
// survives; the limits and characters are st's (the driver's, as read).
DCB DcbFromCommState(const TCommState& st);
