// The control characters scale frames are built with, named once for every decoder.
#pragma once

inline constexpr char16_t kSTX = 2;
inline constexpr char16_t kETX = 3;
inline constexpr char16_t kEOT = 4;
inline constexpr char16_t kLF = 10;
inline constexpr char16_t kCR = 13;
