// The POSIX mapping of the DCB-shaped line settings onto termios, kept pure so it
// can be checked without a device.
#pragma once

#include <termios.h>

#include "SerialOs.h"

// Raw mode with the settings of st. Returns false for what termios cannot say
// (byte size outside 5..8, unknown parity or stop bits, a rate that is not
// positive). customBaud is set when the rate has no Bnnn constant: the caller
// then sets it with termios2/BOTHER.
bool BuildTermios(termios& t, const TCommState& st, bool& customBaud);

// The Bnnn constant of a standard rate, or 0 when there is none.
speed_t StandardSpeed(std::int32_t baud);

// Sets a rate with no Bnnn constant (Linux termios2/BOTHER); false where unsupported.
bool SetCustomBaud(int fd, std::int32_t baud);
