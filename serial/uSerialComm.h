// The system's only way onto a serial line: one port, its receive thread, the
// lists of available ports and of paired Bluetooth devices.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "clock.h"
#include "text.h"

enum class TParityType : std::uint8_t { ptNone, ptOdd, ptEven, ptMark, ptSpace };
enum class TStopBitsType : std::uint8_t { sbtOne, sbtOnePointFive, sbtTwo };
enum class TFlowControlType : std::uint8_t { fctNone, fctRtsCts, fctXonXoff };

class TSerialPort;
class ISerialOs; // the OS seam, SerialOs.h
class TSerialReadThread;

using TRxDataEvent =
    std::function<void(TSerialPort* Sender, const std::vector<std::uint8_t>& Buffer)>;
using TRxStringEvent = std::function<void(TSerialPort* Sender, const String& Text)>;
using TStatusChangeEvent =
    std::function<void(TSerialPort* Sender, bool Connected, const String& Msg)>;
using TErrorEvent = std::function<void(TSerialPort* Sender, const String& ErrorMsg)>;
using TLinkLostEvent = std::function<void(TSerialPort* Sender, const String& Msg)>;

// A device opened ahead of its port's Open(TSerialDevice), on a thread that may
// wait for it. Closed when destroyed, unless it was handed to the port.
class TSerialDevice {
  public:
    TSerialDevice() = default;
    TSerialDevice(TSerialDevice&& o) noexcept;
    TSerialDevice& operator=(TSerialDevice&& o) noexcept;
    ~TSerialDevice();

    bool Opened() const;
    int OsError() const { return FError; } // why it did not open

  private:
    friend class TSerialPort;
    TSerialDevice(std::shared_ptr<ISerialOs> Os, std::uintptr_t Handle, int Error);
    std::uintptr_t Release();

    std::shared_ptr<ISerialOs> FOs;
    std::uintptr_t FHandle = ~std::uintptr_t{0};
    int FError = 0;
};

class TSerialPort {
  public:
    TSerialPort();                                       // the platform's serial layer
    explicit TSerialPort(std::shared_ptr<ISerialOs> Os); // tests substitute a fake
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    TRxDataEvent OnRxData;
    TRxStringEvent OnRxString;
    TStatusChangeEvent OnStatusChange;
    TErrorEvent OnError;
    // The device went away under an open port (unplugged, its link dropped), as
    // opposed to a line that is merely quiet. Bound before Open, it makes the port
    // close itself when that happens and then raise this, on the main thread,
    // instead of the status event. Unbound, the port stays open on the dead device
    // until it is closed. Its handler must not open or close the port: it runs
    // inside the receive thread's hand-over, as the receive events do.
    TLinkLostEvent OnLinkLost;

    bool Connected() const;
    const String& PortName() const;
    void SetPortName(const String& v);
    std::int32_t BaudRate() const;
    void SetBaudRate(std::int32_t v);
    std::uint8_t DataBits() const;
    void SetDataBits(std::uint8_t v);
    TParityType Parity() const;
    void SetParity(TParityType v);
    TStopBitsType StopBits() const;
    void SetStopBits(TStopBitsType v);
    TFlowControlType FlowControl() const;
    void SetFlowControl(TFlowControlType v);
    std::int64_t TotalBytesReceived() const;
    TDateTime LastRxTime() const;

    bool Open();
    // Open in two halves, for a caller that must not wait on a slow device (a
    // Bluetooth port can take seconds to answer): OpenDevice opens the named device
    // on the calling thread, which may be any, and raises nothing; Open(Device)
    // goes on from there on the main thread exactly as Open does, events included.
    TSerialDevice OpenDevice(const String& Name) const;
    // OpenDevice as a call that holds what it needs but not the port, for a thread
    // that may outlive it.
    std::function<TSerialDevice()> DeviceOpener(const String& Name) const;
    bool Open(TSerialDevice Device);
    // Whether a device by that name exists now, without opening it.
    bool DevicePresent(const String& Name) const;
    void Close();
    bool SendString(const String& S);
    bool SendBytes(std::span<const std::uint8_t> B);
    void ResetStats();
    bool GetModemStatus(bool& ACTS, bool& ADSR, bool& ARing, bool& ARLSD);
    void SetLineDTR(bool Active);
    void SetLineRTS(bool Active);

    static void GetAvailablePorts(std::vector<String>& AList);
    static void GetPairedBluetoothDevices(std::vector<String>& AList);

  private:
    friend class TSerialReadThread;

    bool ConfigurePort();
    bool ConfigureTimeouts();
    void DoRxData(const std::vector<std::uint8_t>& Data);
    void DoStatusChange(bool Connected, const String& Msg);
    void DoError(const String& ErrorMsg);
    void DoLinkLost();
    void ReleaseHandle();

    std::shared_ptr<ISerialOs> FOs;
    // Handle and connected flag are read by the receive thread without the lock.
    std::atomic<std::uintptr_t> FHandle;
    String FPortName;
    std::int32_t FBaudRate = 9600;
    std::uint8_t FDataBits = 8;
    TParityType FParity = TParityType::ptNone;
    TStopBitsType FStopBits = TStopBitsType::sbtOne;
    TFlowControlType FFlowControl = TFlowControlType::fctNone;
    std::atomic<bool> FConnected{false};
    // Set at Open: whether the receive thread reports a lost device.
    std::atomic<bool> FWatchLink{false};
    // Ends on its own when the device is lost; waited for at the next Open or Close.
    std::unique_ptr<TSerialReadThread> FReadThread;
    std::recursive_mutex FLock;
    std::int64_t FTotalBytesReceived = 0;
    TDateTime FLastRxTime = 0;
};
