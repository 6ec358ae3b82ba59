// Paired devices from the Win32 Bluetooth API: the first radio, then the
// authenticated and remembered devices it knows, without an inquiry. The API is
// loaded when first asked for, so the program starts on a Windows without it.
#include <windows.h>

#include <bluetoothapis.h>

#include "Bluetooth.h"

namespace {

// The six calls the listing makes, from bthprops.cpl (or, on newer systems, the
// BluetoothApis.dll it forwards to).
struct TBluetoothApi {
    decltype(&::BluetoothFindFirstRadio) FindFirstRadio = nullptr;
    decltype(&::BluetoothFindRadioClose) FindRadioClose = nullptr;
    decltype(&::BluetoothFindFirstDevice) FindFirstDevice = nullptr;
    decltype(&::BluetoothFindNextDevice) FindNextDevice = nullptr;
    decltype(&::BluetoothFindDeviceClose) FindDeviceClose = nullptr;
    DWORD LoadError = ERROR_SUCCESS;
};

template <typename F> bool Resolve(HMODULE dll, const char* name, F& f) {
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
    return f != nullptr;
}

TBluetoothApi LoadApi() {
    TBluetoothApi api;
    HMODULE dll = nullptr;
    for (const wchar_t* name : {L"bthprops.cpl", L"BluetoothApis.dll"}) {
        dll = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (dll)
            break;
    }
    if (!dll) {
        api.LoadError = GetLastError();
        return api;
    }
    if (!Resolve(dll, "BluetoothFindFirstRadio", api.FindFirstRadio) ||
        !Resolve(dll, "BluetoothFindRadioClose", api.FindRadioClose) ||
        !Resolve(dll, "BluetoothFindFirstDevice", api.FindFirstDevice) ||
        !Resolve(dll, "BluetoothFindNextDevice", api.FindNextDevice) ||
        !Resolve(dll, "BluetoothFindDeviceClose", api.FindDeviceClose)) {
        api.LoadError = GetLastError();
        api.FindFirstRadio = nullptr;
    }
    // The library stays loaded for the life of the process, like an import would.
    return api;
}

const TBluetoothApi& Api() {
    static const TBluetoothApi api = LoadApi();
    return api;
}

String FromWide(const wchar_t* s, std::size_t n) {
    return String(reinterpret_cast<const char16_t*>(s), n);
}

// The system's message for an error code, without its closing line break.
String ErrorText(DWORD code) {
    wchar_t* buf = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    String text = n != 0 ? Trim(FromWide(buf, n)) : String();
    if (buf)
        LocalFree(buf);
    return text.empty() ? u"Error " + IntToStr(code) : text;
}

String AddressText(const BLUETOOTH_ADDRESS& a) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    String s;
    for (int i = 5; i >= 0; --i) {
        s.push_back(digits[a.rgBytes[i] >> 4]);
        s.push_back(digits[a.rgBytes[i] & 0xF]);
        if (i > 0)
            s.push_back(u':');
    }
    return s;
}

TBluetoothDevice DeviceOf(const BLUETOOTH_DEVICE_INFO& info) {
    std::size_t n = 0;
    while (n < BLUETOOTH_MAX_NAME_SIZE && info.szName[n] != L'\0')
        ++n;
    return {FromWide(info.szName, n), AddressText(info.Address)};
}

void ListDevices(const TBluetoothApi& api, HANDLE radio, TBluetoothListing& listing) {
    BLUETOOTH_DEVICE_SEARCH_PARAMS search{};
    search.dwSize = sizeof(search);
    search.fReturnAuthenticated = TRUE;
    search.fReturnRemembered = TRUE;
    search.fReturnUnknown = FALSE;
    search.fReturnConnected = FALSE;
    search.fIssueInquiry = FALSE;
    search.cTimeoutMultiplier = 0;
    search.hRadio = radio;
    BLUETOOTH_DEVICE_INFO info{};
    info.dwSize = sizeof(info);
    HBLUETOOTH_DEVICE_FIND find = api.FindFirstDevice(&search, &info);
    if (!find) {
        // No device at all is an empty list, not a failure.
        const DWORD e = GetLastError();
        if (e != ERROR_NO_MORE_ITEMS)
            listing.Error = ErrorText(e);
        return;
    }
    do {
        listing.Devices.push_back(DeviceOf(info));
        info = {};
        info.dwSize = sizeof(info);
    } while (api.FindNextDevice(find, &info));
    const DWORD e = GetLastError();
    if (e != ERROR_NO_MORE_ITEMS)
        listing.Error = ErrorText(e);
    api.FindDeviceClose(find);
}

} // namespace

TBluetoothListing ListPairedBluetoothDevices() {
    TBluetoothListing listing;
    const TBluetoothApi& api = Api();
    if (!api.FindFirstRadio) {
        listing.Error = ErrorText(api.LoadError);
        return listing;
    }
    BLUETOOTH_FIND_RADIO_PARAMS params{};
    params.dwSize = sizeof(params);
    HANDLE radio = nullptr;
    HBLUETOOTH_RADIO_FIND find = api.FindFirstRadio(&params, &radio);
    if (!find) {
        // No radio (ERROR_NO_MORE_ITEMS) means no adapter or Bluetooth off.
        listing.Error = ErrorText(GetLastError());
        return listing;
    }
    api.FindRadioClose(find);
    ListDevices(api, radio, listing);
    CloseHandle(radio);
    return listing;
}
