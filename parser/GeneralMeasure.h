// General Measure M02 STX frames: "<STX>011@A   70024<CR><LF>", scale (2) and channel
// (1) digits, status bytes "@" and 40h-7Fh (bit 0 stable, 1 overflow, 3 negative),
// six characters of weight without a point, and a check of two decimal digits: the
// last two of the byte sum written in decimal. Its command answers
// ("<STX>011OCZOK38") check the same way.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// Trama from <STX>, without the line end. The weight carries no point: it reads
// nothing, its overflow does.
bool LeerGeneralMeasure(std::u16string_view Trama, TLecturaTrama& L);
