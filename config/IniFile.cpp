/*
 * Parses INI bytes into a table of lines, finds keys through an index of the named lines, and
 * edits by appending new text. FText holds the raw bytes, FLines the order of the document, FNames
 * the decoded names, and FEntries the ascending positions in FLines of section and key lines.
 * Reads go through FindKey; WriteString tries FindKey first, then InsertionPoint, and builds its
 * lines with NewLine. Each line's byte range must be set before Classify decodes it. Bytes walks
 * FLines to rebuild the file.
 */
#include "IniFile.h"

#include <algorithm>
#include <limits>

#include "codepage.h"

namespace {

constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

// The blanks the Windows profile reader skips around names and values, measured with
// GetPrivateProfileStringW: space, TAB, VT, FF and Ctrl-Z. Other control characters are part
// of the text. NUL, which ends the text for that reader, stays a blank here as before.
constexpr bool EsBlancoDePerfil(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x0B || c == 0x0C || c == 0x1A || c == 0;
}

std::u16string_view TrimView(std::u16string_view s) {
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && EsBlancoDePerfil(s[b]))
        ++b;
    while (e > b && EsBlancoDePerfil(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The value part of a key line: trimmed, one pair of enclosing quotes off, length capped.
String ValueOf(std::u16string_view Line) {
    std::u16string_view v = TrimView(Line.substr(Line.find(u'=') + 1));
    // Quotes come off after trimming, so blanks inside them survive: "  5 " in quotes keeps its
    // spaces. The size test leaves a lone quote character alone, and unlike quotes at the two ends
    // stay.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return String(v.substr(0, TIniFile::MaxValueLength));
}

// Up to 32 bits of hexadecimal; values above 7FFFFFFF wrap to negatives (so $FFFFFFFF is -1),
// as the Windows tools that write such files read them.
bool HexToInt32(std::u16string_view Digits, int& Value) {
    if (Digits.empty())
        return false;
    std::uint64_t acc = 0;
    for (char16_t c : Digits) {
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return false;
        acc = acc * 16 + d;
        // Checked after each digit, so acc never nears the 64-bit limit. Leading zeros do no harm:
        // 00000000FF is 255.
        if (acc > 0xFFFFFFFFu)
            return false;
    }
    // Going through uint32_t keeps the low 32 bits, so FFFFFFFE becomes -2.
    Value = static_cast<int>(static_cast<std::uint32_t>(acc));
    return true;
}

bool ParseInt32(std::u16string_view s, int& Value) {
    if (!s.empty() && s[0] == u'$')
        return HexToInt32(s.substr(1), Value);
    if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X'))
        return HexToInt32(s.substr(2), Value);
    // Parsed wider than int so that 2147483648 is rejected by the range test instead of wrapping
    // in the cast.
    long long v;
    if (!TryStrToInt(s, v) || v < std::numeric_limits<int>::min() ||
        v > std::numeric_limits<int>::max())
        return false;
    Value = static_cast<int>(v);
    return true;
}

} // namespace

TIniFile::TIniFile() = default;

TIniFile::TIniFile(std::span<const std::uint8_t> Bytes) : FText(Bytes.begin(), Bytes.end()) {
    bool eolSeen = false;
    const std::size_t n = FText.size();
    std::size_t lineEnds = 0;
    // A CR LF pair counts twice, which only makes the reservation larger than needed.
    for (std::uint8_t c : FText)
        lineEnds += c == '\n' || c == '\r';
    // Room for the lines a save adds, so they never make the line table move.
    FLines.reserve(lineEnds + 1 + 32);
    std::size_t b = 0;
    while (b < n) {
        std::size_t e = b;
        while (e < n && FText[e] != '\n' && FText[e] != '\r')
            ++e;
        TLine line;
        line.Begin = b;
        line.End = e;
        std::size_t next = e;
        // The pair is tested before the single characters; otherwise CR LF would count as two line
        // ends and add an empty line. A last line without an end keeps TEol::None.
        if (e < n && FText[e] == '\r' && e + 1 < n && FText[e + 1] == '\n') {
            line.Eol = TEol::CrLf;
            next += 2;
        } else if (e < n) {
            line.Eol = FText[e] == '\r' ? TEol::Cr : TEol::Lf;
            next += 1;
        }
        // The first line end found sets the style for new lines, even if later lines differ.
        if (!eolSeen && line.Eol != TEol::None) {
            FEol = line.Eol;
            eolSeen = true;
        }
        Classify(line);
        // FLines.size() is the index this line is about to take, so this must come before the
        // push_back.
        if (line.Kind != TLineKind::Other)
            FEntries.push_back(FLines.size());
        FLines.push_back(line);
        b = next;
    }
}

String TIniFile::Decode(const TLine& Line) const {
    return AnsiToString(std::span(FText.data() + Line.Begin, Line.End - Line.Begin));
}

// Sets Kind, Blank and, for sections and keys, Name. The section test comes first: "[a=b]" is a
// section named "a=b", while "[a=b" has no "]" and becomes a key named "[a". A line such as ";a=1"
// is a key named ";a", so a search for "a" passes it by.
void TIniFile::Classify(TLine& Line) {
    const String s = Decode(Line);
    std::size_t first = 0;
    while (first < s.size() && EsBlancoDePerfil(s[first]))
        ++first;
    Line.Blank = first == s.size();
    std::size_t nameBegin = 0;
    std::size_t nameEnd = 0;
    const std::size_t close = first < s.size() ? s.find(u']', first) : String::npos;
    if (first < s.size() && s[first] == u'[' && close != String::npos) {
        Line.Kind = TLineKind::Section;
        nameBegin = first + 1;
        nameEnd = close;
    } else if (const std::size_t eq = s.find(u'='); eq != String::npos) {
        Line.Kind = TLineKind::Key;
        nameEnd = eq;
    } else {
        Line.Kind = TLineKind::Other;
        return;
    }
    Line.Name = static_cast<std::uint32_t>(FNames.size());
    // Names are only ever appended, so the indices held by other lines stay valid.
    FNames.emplace_back(TrimView(std::u16string_view(s).substr(nameBegin, nameEnd - nameBegin)));
}

std::size_t TIniFile::FindKey(std::u16string_view Section, std::u16string_view Key) const {
    bool inSection = false;
    for (const std::size_t i : FEntries) {
        const TLine& line = FLines[i];
        // Each header turns matching on or off, so keys under a later header of the same name are
        // found too.
        if (line.Kind == TLineKind::Section)
            inSection = SameTextAZ(FNames[line.Name], Section);
        else if (inSection && SameTextAZ(FNames[line.Name], Key))
            return i;
    }
    return NotFound;
}

// After the last non-blank line of the section's first part, so the blank lines that separate
// it from the next section stay where they are.
std::size_t TIniFile::InsertionPoint(std::u16string_view Section) const {
    std::size_t header = NotFound;
    std::size_t next = FLines.size();
    for (const std::size_t i : FEntries) {
        const TLine& line = FLines[i];
        if (line.Kind != TLineKind::Section)
            continue;
        if (header != NotFound) {
            // The first header after the match, whatever its name, ends the section's first part;
            // without one, next stays at the end of the file.
            next = i;
            break;
        }
        if (SameTextAZ(FNames[line.Name], Section))
            header = i;
    }
    if (header == NotFound)
        return NotFound;
    // With the header at 3, keys at 4 and 5, a blank at 6 and the next header at 7, the result is
    // 6. Stopping at header + 1 puts the key right below the header of an empty section.
    while (next > header + 1 && FLines[next - 1].Blank)
        --next;
    return next;
}

bool TIniFile::ReadString(std::u16string_view Section, std::u16string_view Key,
                          String& Value) const {
    const std::size_t i = FindKey(Section, Key);
    if (i == NotFound)
        return false;
    Value = ValueOf(Decode(FLines[i]));
    return true;
}

bool TIniFile::ReadInteger(std::u16string_view Section, std::u16string_view Key, int& Value) const {
    String text;
    return ReadString(Section, Key, text) && ParseInt32(text, Value);
}

bool TIniFile::ReadBool(std::u16string_view Section, std::u16string_view Key, bool& Value) const {
    int v;
    // Text such as "true" is not a number, so it returns false and leaves Value alone.
    if (!ReadInteger(Section, Key, v))
        return false;
    Value = v != 0;
    return true;
}

// Appends the encoded text to FText and returns a line for it, which the caller must place in
// FLines. Existing lines hold offsets, not pointers, so they survive a reallocation of FText.
TIniFile::TLine TIniFile::NewLine(std::u16string_view Content) {
    const std::vector<std::uint8_t> bytes = StringToAnsi(Content);
    TLine line;
    line.Begin = FText.size();
    FText.insert(FText.end(), bytes.begin(), bytes.end());
    line.End = FText.size();
    line.Eol = FEol;
    Classify(line);
    return line;
}

void TIniFile::Insert(std::size_t At, TLine Line) {
    // Only the last line can lack a line end; it needs one once something follows it.
    if (At == FLines.size() && !FLines.empty() && FLines.back().Eol == TEol::None)
        FLines.back().Eol = FEol;
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(At), Line);
    // Entries at or after At move up by one, and At then goes in before them, which keeps the list
    // sorted: {0, 2, 5} with a key inserted at 2 becomes {0, 2, 3, 6}.
    auto e = std::lower_bound(FEntries.begin(), FEntries.end(), At);
    for (auto k = e; k != FEntries.end(); ++k)
        ++*k;
    if (Line.Kind != TLineKind::Other)
        FEntries.insert(e, At);
}

void TIniFile::WriteString(std::u16string_view Section, std::u16string_view Key,
                           std::u16string_view Value) {
    // Without a line break find_first_of gives npos, and substr then takes the whole value.
    const std::u16string_view oneLine = Value.substr(0, Value.find_first_of(u"\r\n"));

    if (const std::size_t i = FindKey(Section, Key); i != NotFound) {
        // The name keeps the spelling found in the file, not the caller's. It is copied because
        // NewLine grows FNames.
        String content = FNames[FLines[i].Name];
        content += u'=';
        content += oneLine;
        // NewLine sets the file's usual line end, so this line's own is saved and put back,
        // including none on a last line. The index does not change, so FEntries needs no update.
        const TEol eol = FLines[i].Eol;
        FLines[i] = NewLine(content);
        FLines[i].Eol = eol;
        return;
    }

    String content(Key);
    content += u'=';
    content += oneLine;

    if (const std::size_t at = InsertionPoint(Section); at != NotFound) {
        Insert(at, NewLine(content));
        return;
    }

    // A blank line sets the new section apart, unless the file is empty or already ends with one.
    if (!FLines.empty() && !FLines.back().Blank)
        Insert(FLines.size(), NewLine(u""));
    String header = u"[";
    header += Section;
    header += u']';
    Insert(FLines.size(), NewLine(header));
    Insert(FLines.size(), NewLine(content));
}

void TIniFile::WriteInteger(std::u16string_view Section, std::u16string_view Key, int Value) {
    WriteString(Section, Key, IntToStr(Value));
}

void TIniFile::WriteBool(std::u16string_view Section, std::u16string_view Key, bool Value) {
    WriteString(Section, Key, Value ? u"1" : u"0");
}

std::vector<std::uint8_t> TIniFile::Bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(FText.size() + FLines.size());
    // Follows FLines rather than FText, where edited lines sit at the end and replaced text
    // remains without a line pointing to it.
    for (const TLine& line : FLines) {
        out.insert(out.end(), FText.begin() + static_cast<std::ptrdiff_t>(line.Begin),
                   FText.begin() + static_cast<std::ptrdiff_t>(line.End));
        if (line.Eol == TEol::CrLf || line.Eol == TEol::Cr)
            out.push_back('\r');
        if (line.Eol == TEol::CrLf || line.Eol == TEol::Lf)
            out.push_back('\n');
    }
    return out;
}
