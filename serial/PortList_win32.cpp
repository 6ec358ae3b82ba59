// Windows port discovery: the registry's serial device map, then a probe of
// the DOS device names COM1 to COM64.
#include <windows.h>

#include <string>

#include "PortList.h"
#include "uSerialComm.h"

namespace {

String FromWide(const wchar_t* s, std::size_t n) {
    return String(reinterpret_cast<const char16_t*>(s), n);
}

// Values whose data is not text name no port and are passed over.
void ReadDeviceMap(std::vector<TDeviceMapEntry>& Map) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return;
    DWORD count = 0;
    DWORD maxName = 0;
    DWORD maxData = 0;
    if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &maxName, &maxData, nullptr, nullptr) == ERROR_SUCCESS) {
        std::vector<wchar_t> name(maxName + 1);
        std::vector<wchar_t> data(maxData / sizeof(wchar_t) + 1);
        for (DWORD i = 0; i < count; ++i) {
            DWORD nameLen = static_cast<DWORD>(name.size());
            DWORD dataLen = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
            DWORD type = 0;
            if (RegEnumValueW(key, i, name.data(), &nameLen, nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &dataLen) != ERROR_SUCCESS)
                continue;
            if (type != REG_SZ && type != REG_EXPAND_SZ)
                continue;
            // Registry text need not end in a null; stop at the first one if it does.
            std::size_t len = dataLen / sizeof(wchar_t);
            data[len] = L'\0';
            len = wcslen(data.data());
            Map.push_back({FromWide(name.data(), nameLen), FromWide(data.data(), len)});
        }
    }
    RegCloseKey(key);
}

void ProbeComNames(std::vector<TProbedPort>& Probed) {
    for (int n = 1; n <= 64; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        wchar_t target[256] = {};
        if (QueryDosDeviceW(name.c_str(), target, 255) == 0)
            continue;
        Probed.push_back({FromWide(name.data(), name.size()), FromWide(target, wcslen(target))});
    }
}

} // namespace

void TSerialPort::GetAvailablePorts(std::vector<String>& AList) {
    std::vector<TDeviceMapEntry> map;
    std::vector<TProbedPort> probed;
    ReadDeviceMap(map);
    ProbeComNames(probed);
    AssemblePortList(map, probed, AList);
}
