// Reads random bytes as a settings file, reads every key the settings use, writes
// them back and reads the result again: what was written must read back. Every text read
// also goes through the escapes of the request command and back.
#include <cstdint>
#include <cstdlib>

#include "IniFile.h"
#include "escapes.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

struct Key {
    const char16_t* Section;
    const char16_t* Name;
};

constexpr Key kTexts[] = {{u"Comunicacion", u"Port"},
                          {u"Comunicacion", u"BluetoothDeviceName"},
                          {u"Bascula", u"PollingCommand"},
                          {u"Bascula", u"Unidad"}};
constexpr Key kInts[] = {{u"Comunicacion", u"BaudRate"},     {u"Comunicacion", u"DataBits"},
                         {u"Comunicacion", u"Parity"},       {u"Comunicacion", u"StopBits"},
                         {u"Comunicacion", u"FlowControl"},  {u"Bascula", u"Protocolo"},
                         {u"Bascula", u"PollingIntervalMs"}, {u"Bascula", u"Decimales"}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TIniFile ini({data, size});
    String texts[std::size(kTexts)];
    int ints[std::size(kInts)] = {};
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        ini.ReadString(kTexts[i].Section, kTexts[i].Name, texts[i]);
        Check(texts[i].size() <= TIniFile::MaxValueLength);
        // The request command is stored escaped: any text must come back from its escapes.
        Check(DesescaparControles(EscaparControles(texts[i])) == texts[i]);
    }
    for (std::size_t i = 0; i < std::size(kInts); ++i)
        ini.ReadInteger(kInts[i].Section, kInts[i].Name, ints[i]);

    for (std::size_t i = 0; i < std::size(kTexts); ++i)
        ini.WriteString(kTexts[i].Section, kTexts[i].Name, texts[i]);
    for (std::size_t i = 0; i < std::size(kInts); ++i)
        ini.WriteInteger(kInts[i].Section, kInts[i].Name, ints[i]);

    const TIniFile again(ini.Bytes());
    for (std::size_t i = 0; i < std::size(kInts); ++i) {
        int v = ints[i] ^ 1;
        Check(again.ReadInteger(kInts[i].Section, kInts[i].Name, v));
        Check(v == ints[i]);
    }
    for (std::size_t i = 0; i < std::size(kTexts); ++i) {
        String v;
        Check(again.ReadString(kTexts[i].Section, kTexts[i].Name, v));
        // A text read back is trimmed and unquoted, so compare the stable form.
        String w;
        TIniFile once;
        once.WriteString(u"S", u"K", texts[i]);
        TIniFile(once.Bytes()).ReadString(u"S", u"K", w);
        Check(v == w);
    }
    return 0;
}
