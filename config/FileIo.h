// The file operations the settings file needs; one implementation per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

enum class TReadResult { Ok, Missing, TooLarge, Failed };

// Reads the whole file when it is a regular file of at most MaxBytes; never reads more than
// MaxBytes + 1 bytes. On Failed, Error holds the system's text (UTF-8).
TReadResult ReadFileBytes(const std::filesystem::path& Path, std::size_t MaxBytes,
                          std::vector<std::uint8_t>& Bytes, std::string& Error);

// Writes Bytes to a new file in Path's folder, flushes it to the disk and renames it over Path,
// so Path holds either all of its old bytes or all of the new ones. A write-protected Path is
// refused. On failure nothing is left behind and Error holds the system's text (UTF-8).
bool ReplaceFileBytes(const std::filesystem::path& Path, std::span<const std::uint8_t> Bytes,
                      std::string& Error);

// The full path of the running executable; empty when the system cannot tell.
std::filesystem::path ExecutablePath();
