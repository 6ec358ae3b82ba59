// The ANSI code page: the one codec for bytes on the line and the settings file.
// Windows uses the system's ANSI code page; elsewhere Windows-1252 stands for it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text.h"

String AnsiToString(std::span<const std::uint8_t> bytes);
void AnsiToString(std::span<const std::uint8_t> bytes, String& out);

// Characters the code page lacks become its default character ("?").
std::vector<std::uint8_t> StringToAnsi(std::u16string_view s);
