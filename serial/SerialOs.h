// The one seam between the serial port and the operating system. Each platform
// file (SerialOs_posix.cpp, SerialOs_win32.cpp) implements it; tests substitute a
// fake to show what a real line cannot (modem lines, failing reads and writes).
#pragma once

#include <cstdint>
#include <memory>

#include "text.h"
#include "uSerialComm.h"

using TOsHandle = std::uintptr_t;
inline constexpr TOsHandle kInvalidOsHandle = ~TOsHandle{0}; // INVALID_HANDLE_VALUE

// Line settings in the shape of the Windows DCB: the port replaces the switch
// word and keeps the driver's limits and special characters.
struct TCommState {
    std::int32_t BaudRate = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;   // NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY
    std::uint8_t StopBits = 0; // ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS

    bool fBinary = false;
    bool fParity = false;
    bool fOutxCtsFlow = false;
    bool fOutxDsrFlow = false;
    std::uint8_t fDtrControl = 0; // DTR_CONTROL_DISABLE
    bool fDsrSensitivity = false;
    bool fTXContinueOnXoff = false;
    bool fOutX = false;
    bool fInX = false;
    bool fErrorChar = false;
    bool fNull = false;
    std::uint8_t fRtsControl = 0; // RTS_CONTROL_DISABLE
    bool fAbortOnError = false;

    // The driver's own values, written back as read.
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;

    bool operator==(const TCommState&) const = default;
};

inline constexpr std::uint8_t kRtsControlHandshake = 2; // RTS_CONTROL_HANDSHAKE

// Modem status bits as GetCommModemStatus reports them.
inline constexpr std::uint32_t kMsCtsOn = 0x10;
inline constexpr std::uint32_t kMsDsrOn = 0x20;
inline constexpr std::uint32_t kMsRingOn = 0x40;
inline constexpr std::uint32_t kMsRlsdOn = 0x80;

// Replaces the switch word and sets rate, size, parity and stop bits; the
// driver's limits and characters in st stay as they are.
void ApplyLineSettings(TCommState& st, std::int32_t BaudRate, std::uint8_t DataBits,
                       TParityType Parity, TStopBitsType StopBits, TFlowControlType Flow);

class ISerialOs {
  public:
    virtual ~ISerialOs() = default;

    // Exclusive, synchronous, existing device only; kInvalidOsHandle on failure,
    // and then LastError() tells why. Any thread may open; it may take seconds
    // (a Bluetooth port making its link).
    virtual TOsHandle Open(const String& PortName) = 0;
    virtual int LastError() = 0;
    virtual bool GetCommState(TOsHandle h, TCommState& st) = 0;
    virtual bool SetCommState(TOsHandle h, const TCommState& st) = 0;
    // Reads return at once with what is queued; a write gives up after 1000 ms.
    virtual bool SetTimeouts(TOsHandle h) = 0;
    virtual void Purge(TOsHandle h) = 0;
    virtual void SetDTR(TOsHandle h, bool Active) = 0;
    virtual void SetRTS(TOsHandle h, bool Active) = 0;
    virtual bool GetModemStatus(TOsHandle h, std::uint32_t& Bits) = 0;
    // Bytes in the driver's receive queue; 0 when the query fails.
    virtual std::uint32_t BytesWaiting(TOsHandle h) = 0;
    virtual bool Read(TOsHandle h, std::uint8_t* Buffer, std::uint32_t Count,
                      std::uint32_t& BytesRead) = 0;
    virtual bool Write(TOsHandle h, const std::uint8_t* Data, std::uint32_t Count,
                       std::uint32_t& Written) = 0;
    virtual void Close(TOsHandle h) = 0;
    // The receive loop's pause when nothing is queued, ended early by arriving data
    // or by WakeIdle; never shorter than about 20 ms when the device is gone. Where
    // the OS can block until either happens (POSIX) it waits as long as that takes;
    // elsewhere it sleeps 20 ms.
    virtual void IdleWait(TOsHandle h) = 0;
    // Whether IdleWait blocks until data arrives or WakeIdle (POSIX), rather than
    // sleeping a fixed turn.
    virtual bool IdleWaitEndsOnData() = 0;
    // Ends IdleWait and GatherWait at once, now and for the rest of the handle's
    // life: the port calls it only to stop its receive thread. Any thread may call it.
    virtual void WakeIdle(TOsHandle h) = 0;
    // How long the receive loop may hold bytes to join them with those that follow,
    // counted from its previous hand-over; 0 hands every read over as it comes.
    virtual std::uint32_t BatchWindowMs() = 0;
    // Sleeps up to Ms while a batch gathers; only WakeIdle ends it early.
    virtual void GatherWait(TOsHandle h, std::uint32_t Ms) = 0;
    // A plain 20 ms pause, for a read that keeps failing.
    virtual void Pause() = 0;
    // Whether what h has answered so far means its device is gone (unplugged, its
    // link dropped), as opposed to a line that is merely quiet. Any thread may ask.
    virtual bool DeviceLost(TOsHandle h) = 0;
    // Whether a device by that name exists now; nothing is opened. Cheap enough to
    // ask every few seconds, on any thread.
    virtual bool DevicePresent(const String& PortName) = 0;
};

// The platform's implementation.
std::shared_ptr<ISerialOs> MakeSerialOs();
