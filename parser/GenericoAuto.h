// Free-form frames read by words and the first number, with the rules that keep a
// reading right or absent: whole words only, a frame that says it is moving is
// never stable by history, field separators are no decimal points, and words of
// overload, error and non-weight units give their state instead of a number.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

void LeerGenerico(std::u16string_view Trama, TLecturaTrama& L);
