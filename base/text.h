// Text helpers shared by every layer. Text is UTF-16 (String); bytes are uint8_t.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using String = std::u16string;

// Codes 0..32 count as blanks: spaces and every control character.
constexpr bool EsBlanco(char16_t c) {
    return c <= 32;
}

// Removes every character with a code from 0 to 32 from both ends.
String Trim(std::u16string_view s);

// Upper-cases the letters a-z only; accented letters and everything else stay.
String UpperAZ(std::u16string_view s);

// True when a and b are equal ignoring the case of A-Z only.
bool SameTextAZ(std::u16string_view a, std::u16string_view b);

// Each code in upper-case hex, at least two digits, separated by single spaces.
String HexRender(std::u16string_view s);
void AppendHexRender(std::u16string_view s, String& out);

// Decimal rendering of an integer, "-" for negatives, no grouping.
String IntToStr(long long v);

// Parses an optional sign and decimal digits filling the whole text. No blanks allowed; a
// value beyond the range of long long is not a number.
bool TryStrToInt(std::u16string_view s, long long& v);

// ASCII / UTF-8 bridges for literals, file names and tests.
String FromAscii(std::string_view s);
String FromUtf8(std::string_view s);
std::string ToUtf8(std::u16string_view s);
