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
    std::unique_ptr<TSerialReadThread> FReadThread;
    std::recursive_mutex FLock;
    std::int64_t FTotalBytesReceived = 0;
    TDateTime FLastRxTime = 0;
};
