/*
 * Merges two sources of serial ports into one display list and supplies the number-aware ordering
 * for names. Device-map entries go in first, labelled with their device; a probed port is added
 * only if no earlier line names it. That check reads the port back out of the finished lines, so
 * each must begin with the port name followed by a blank or nothing.
 */
#include "PortList.h"

namespace {

// The port an entry names: its text up to the first blank.
std::u16string_view EntryPort(std::u16string_view Entry) {
    const auto blank = Entry.find(u' ');
    return blank == std::u16string_view::npos ? Entry : Entry.substr(0, blank);
}

bool Holds(const std::vector<String>& AList, std::u16string_view Entry) {
    for (const String& s : AList)
        if (SameTextAZ(s, Entry))
            return true;
    return false;
}

bool HoldsPort(const std::vector<String>& AList, std::u16string_view Port) {
    for (const String& s : AList)
        if (SameTextAZ(EntryPort(s), Port))
            return true;
    return false;
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace

bool IsBluetoothDeviceName(std::u16string_view DeviceName) {
    for (std::u16string_view mark : {u"BthModem", u"BthEnum", u"Bluetooth"})
        if (DeviceName.find(mark) != std::u16string_view::npos)
            return true;
    return false;
}

bool IsBluetoothTarget(std::u16string_view Target) {
    // Uppercasing first lets "BthEnum" match too; the device-name test above compares letters as
    // they are.
    return UpperAZ(Target).find(u"BTHENUM") != String::npos;
}

void AssemblePortList(const std::vector<TDeviceMapEntry>& Map,
                      const std::vector<TProbedPort>& Probed, std::vector<String>& AList) {
    AList.clear();
    for (const TDeviceMapEntry& e : Map) {
        const String entry = IsBluetoothDeviceName(e.DeviceName)
                                 ? e.PortName + u" [Bluetooth SPP]"
                                 : e.PortName + u" [" + e.DeviceName + u"]";
        // Whole lines are compared, so one port under two different device names keeps both lines.
        if (!Holds(AList, entry))
            AList.push_back(entry);
    }
    for (const TProbedPort& p : Probed) {
        // Here the port alone decides: a probed "COM3" is dropped when "COM3 [x]" is already
        // listed.
        if (HoldsPort(AList, p.PortName))
            continue;
        AList.push_back(IsBluetoothTarget(p.Target) ? p.PortName + u" [Bluetooth SPP]"
                                                    : p.PortName);
    }
    if (AList.empty())
        AList.push_back(u"COM1");
}

bool NaturalLess(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ie = i;
            std::size_t je = j;
            while (ie < a.size() && IsDigit(a[ie]))
                ++ie;
            while (je < b.size() && IsDigit(b[je]))
                ++je;
            // Compare the runs as numbers without converting: skip leading
            // zeros, then the longer run is larger, else digit by digit.
            std::size_t is = i;
            std::size_t js = j;
            // Stops before the last digit, so "000" still leaves "0" to compare.
            while (is + 1 < ie && a[is] == u'0')
                ++is;
            while (js + 1 < je && b[js] == u'0')
                ++js;
            // For ttyS2 and ttyS10 the runs are 1 and 2 digits long, so ttyS2 comes first.
            if (ie - is != je - js)
                return ie - is < je - js;
            const auto ra = a.substr(is, ie - is);
            const auto rb = b.substr(js, je - js);
            if (ra != rb)
                return ra < rb;
            // Equal values: fewer leading zeros first, so the order stays strict.
            if (ie - i != je - j)
                return ie - i < je - j;
            // The runs are identical, leading zeros included; go on behind them.
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // One name ran out with all before it equal: the shorter remainder sorts first, and identical
    // names give false, as std::sort requires.
    return a.size() - i < b.size() - j;
}
