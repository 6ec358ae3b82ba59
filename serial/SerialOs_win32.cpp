// Windows serial lines: the Win32 communications functions on a synchronous handle.
#include <windows.h>

#include <atomic>

#include "SerialDcb_win32.h"
#include "SerialOs.h"

namespace {

constexpr DWORD kIdleMs = 20;

HANDLE H(TOsHandle h) {
    return reinterpret_cast<HANDLE>(h);
}

// What the communications calls answer once the device has gone: a USB adapter
// pulled out (access denied, bad command), its pending calls cancelled, a
// Bluetooth link down under its virtual port, a device no longer ready (Wine's
// answer for a COM port whose pseudo-terminal went).
bool ErrorOfLostDevice(DWORD e) {
    switch (e) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_NOT_READY:
    case ERROR_OPERATION_ABORTED:
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return true;
    default:
        return false;
    }
}

class TWin32SerialOs final : public ISerialOs {
  public:
    TOsHandle Open(const String& PortName) override {
        const std::wstring path = L"\\\\.\\" + std::wstring(PortName.begin(), PortName.end());
        const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            FError = static_cast<int>(::GetLastError());
            return kInvalidOsHandle;
        }
        FLost = false;
        return reinterpret_cast<TOsHandle>(h);
    }

    int LastError() override { return FError.load(); }

    bool GetCommState(TOsHandle h, TCommState& st) override {
        DCB dcb{};
        dcb.DCBlength = sizeof(DCB);
        if (!::GetCommState(H(h), &dcb))
            return false;
        st = CommStateFromDcb(dcb);
        return true;
    }

    bool SetCommState(TOsHandle h, const TCommState& st) override {
        DCB dcb = DcbFromCommState(st);
        return ::SetCommState(H(h), &dcb) != FALSE;
    }

    bool SetTimeouts(TOsHandle h) override {
        // Reads return at once with what is queued; a write gives up after a second.
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = 0;
        t.WriteTotalTimeoutMultiplier = 0;
        t.WriteTotalTimeoutConstant = 1000;
        return ::SetCommTimeouts(H(h), &t) != FALSE;
    }

    void Purge(TOsHandle h) override {
        ::PurgeComm(H(h), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    }

    void SetDTR(TOsHandle h, bool Active) override {
        ::EscapeCommFunction(H(h), Active ? SETDTR : CLRDTR);
    }

    void SetRTS(TOsHandle h, bool Active) override {
        ::EscapeCommFunction(H(h), Active ? SETRTS : CLRRTS);
    }

    bool GetModemStatus(TOsHandle h, std::uint32_t& Bits) override {
        DWORD status = 0;
        if (!::GetCommModemStatus(H(h), &status))
            return false;
        Bits = status;
        return true;
    }

    std::uint32_t BytesWaiting(TOsHandle h) override {
        DWORD errors = 0;
        COMSTAT stat{};
        // Only the queue length matters, and whether the device is still there.
        if (!::ClearCommError(H(h), &errors, &stat))
            Failed();
        return stat.cbInQue;
    }

    bool Read(TOsHandle h, std::uint8_t* Buffer, std::uint32_t Count,
              std::uint32_t& BytesRead) override {
        DWORD got = 0;
        const BOOL ok = ::ReadFile(H(h), Buffer, Count, &got, nullptr);
        if (!ok)
            Failed();
        BytesRead = got;
        return ok != FALSE;
    }

    bool Write(TOsHandle h, const std::uint8_t* Data, std::uint32_t Count,
               std::uint32_t& Written) override {
        DWORD done = 0;
        const BOOL ok = ::WriteFile(H(h), Data, Count, &done, nullptr);
        if (!ok)
            Failed();
        Written = done;
        return ok != FALSE;
    }

    void Close(TOsHandle h) override { ::CloseHandle(H(h)); }

    void IdleWait(TOsHandle) override { ::Sleep(kIdleMs); }
    bool IdleWaitEndsOnData() override { return false; }

    // The loop looks at its terminate flag after every 20 ms sleep; nothing to wake.
    void WakeIdle(TOsHandle) override {}

    // Every read is handed over as it comes, as the Windows loop always has.
    std::uint32_t BatchWindowMs() override { return 0; }
    void GatherWait(TOsHandle, std::uint32_t) override {}

    void Pause() override { ::Sleep(kIdleMs); }

    // One line is open at a time on this object.
    bool DeviceLost(TOsHandle) override { return FLost.load(); }

    bool DevicePresent(const String& PortName) override {
        // The device map's name for COMn exists while the port does. A Bluetooth
        // port stays present while its link is down.
        const std::wstring name(PortName.begin(), PortName.end());
        wchar_t target[512];
        return ::QueryDosDeviceW(name.c_str(), target, sizeof target / sizeof target[0]) != 0;
    }

  private:
    void Failed() {
        if (ErrorOfLostDevice(::GetLastError()))
            FLost = true;
    }

    std::atomic<int> FError{0}; // opens may run on several threads
    std::atomic<bool> FLost{false};
};

} // namespace

std::shared_ptr<ISerialOs> MakeSerialOs() {
    return std::make_shared<TWin32SerialOs>();
}
