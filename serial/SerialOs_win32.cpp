// Windows serial lines: the Win32 communications functions on a synchronous handle.
#include <windows.h>

#include "SerialDcb_win32.h"
#include "SerialOs.h"

namespace {

constexpr DWORD kIdleMs = 20;

HANDLE H(TOsHandle h) {
    return reinterpret_cast<HANDLE>(h);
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
        return reinterpret_cast<TOsHandle>(h);
    }

    int LastError() override { return FError; }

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
        ::ClearCommError(H(h), &errors, &stat); // only the queue length matters
        return stat.cbInQue;
    }

    bool Read(TOsHandle h, std::uint8_t* Buffer, std::uint32_t Count,
              std::uint32_t& BytesRead) override {
        DWORD got = 0;
        const BOOL ok = ::ReadFile(H(h), Buffer, Count, &got, nullptr);
        BytesRead = got;
        return ok != FALSE;
    }

    bool Write(TOsHandle h, const std::uint8_t* Data, std::uint32_t Count,
               std::uint32_t& Written) override {
        DWORD done = 0;
        const BOOL ok = ::WriteFile(H(h), Data, Count, &done, nullptr);
        Written = done;
        return ok != FALSE;
    }

    void Close(TOsHandle h) override { ::CloseHandle(H(h)); }

    void IdleWait(TOsHandle) override { ::Sleep(kIdleMs); }

    // The loop looks at its terminate flag after every 20 ms sleep; nothing to wake.
    void WakeIdle(TOsHandle) override {}

    // Every read is handed over as it comes, as the Windows loop always has.
    std::uint32_t BatchWindowMs() override { return 0; }
    void GatherWait(TOsHandle, std::uint32_t) override {}

    void Pause() override { ::Sleep(kIdleMs); }

  private:
    int FError = 0;
};

} // namespace

std::shared_ptr<ISerialOs> MakeSerialOs() {
    return std::make_shared<TWin32SerialOs>();
}
