// Control characters written as C-style escapes, so a text that needs them (a request
// command such as "P\r\n") fits on one line: in the polling box and in the settings file.
#pragma once

#include <string_view>

#include "text.h"

// "\r", "\n", "\t", "\\" for CR, LF, TAB and the backslash itself; any other control
// character (and DEL) as "\xHH". Everything else unchanged.
String EscaparControles(std::u16string_view Texto);

// One character as "\xHH" (its low byte): for a character that must not stand as itself.
String EscaparHex(char16_t c);

// The inverse of EscaparControles. A backslash that starts no known escape is taken
// literally, so text typed (or stored) without escapes in mind keeps its meaning.
String DesescaparControles(std::u16string_view Texto);
