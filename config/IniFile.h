// An INI document held in memory: parsed from the bytes of a file, read and edited key by key,
// and turned back into bytes. No file access here, so tests and fuzzers feed it bytes directly.
//
// Reading follows the Windows profile rules:
// - a line ends at LF, CR LF or a lone CR; the last line may lack its line end;
// - blanks are space, TAB, VT, FF, Ctrl-Z (and NUL), as the Windows reader skips them; other
//   control characters are text;
// - "[name]" (blanks before "[" allowed, the name runs to the first "]" and is trimmed, the
//   rest of the line is ignored) opens a section; a line with "=" is a key, its name being the
//   trimmed text before the first "="; any other line (comments, junk, a key without "=") is kept
//   but never matches;
// - section and key names compare ignoring the case of A-Z;
// - the first matching key wins: the first key of that name in any section of that name, so a
//   section split in two parts is one section and a duplicate key further down is shadowed;
// - keys before the first section belong to no section and are never found;
// - a value is the text after the "=", trimmed, without one pair of enclosing ' or " quotes,
//   at most MaxValueLength characters.
//
// Writing replaces the first matching key's line, or adds the key after the last non-blank line
// of the section's first part, or appends the section at the end. Every other line keeps its
// bytes and its line end; written lines use the line end the file already uses (CR LF for a
// new file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "text.h"

class TIniFile {
  public:
    static constexpr std::size_t MaxValueLength = 2047;

    TIniFile();
    explicit TIniFile(std::span<const std::uint8_t> Bytes);

    // False, and Value untouched, when the key is missing.
    bool ReadString(std::u16string_view Section, std::u16string_view Key, String& Value) const;
    // Decimal with an optional sign, or hexadecimal after "$", "0x" or "0X". False, and Value
    // untouched, when the key is missing or its value is empty or not such a 32-bit number.
    bool ReadInteger(std::u16string_view Section, std::u16string_view Key, int& Value) const;
    // An integer; anything but 0 is true.
    bool ReadBool(std::u16string_view Section, std::u16string_view Key, bool& Value) const;

    // A value never spans lines: only the text before its first CR or LF is written, which is
    // also what a reader would get back, and nothing after it can turn into keys or sections.
    void WriteString(std::u16string_view Section, std::u16string_view Key,
                     std::u16string_view Value);
    void WriteInteger(std::u16string_view Section, std::u16string_view Key, int Value);
    void WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value);

    std::vector<std::uint8_t> Bytes() const;

  private:
    enum class TLineKind : std::uint8_t { Other, Section, Key };
    enum class TEol : std::uint8_t { None, Lf, Cr, CrLf };

    // A line is a byte range of FText plus its line end; edited and added lines append their
    // bytes to FText, so untouched lines are written back exactly as read.
    struct TLine {
        std::size_t Begin = 0;
        std::size_t End = 0;
        TEol Eol = TEol::None;
        TLineKind Kind = TLineKind::Other;
        bool Blank = false;     // nothing but blanks
        std::uint32_t Name = 0; // index into FNames for sections and keys
    };

    std::vector<std::uint8_t> FText;
    std::vector<TLine> FLines;
    std::vector<String> FNames;
    // Indices of the section and key lines, in order: lookups skip comments and junk, so even
    // a large file of noise costs one pass to parse and little after it.
    std::vector<std::size_t> FEntries;
    TEol FEol = TEol::CrLf; // line end of the lines this object writes

    void Classify(TLine& Line);
    TLine NewLine(std::u16string_view Content);
    std::size_t FindKey(std::u16string_view Section, std::u16string_view Key) const;
    std::size_t InsertionPoint(std::u16string_view Section) const;
    void Insert(std::size_t At, TLine Line);
    String Decode(const TLine& Line) const;
};
