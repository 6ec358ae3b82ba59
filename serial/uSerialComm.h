// The system's only way onto a serial line: one port, its receive thread, the
// lists of available ports and of paired Bluetooth devices.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "clock.h"
#include "text.h"

enum class TParityType : std::uint8_t { ptNone, ptOdd, ptEven, ptMark, ptSpace };
enum class TStopBitsType : std::uint8_t { sbtOne, sbtOnePointFive, sbtTwo };
enum class TFlowControlType : std::uint8_t { fctNone, fctRtsCts, fctXonXoff };

class TSerialPort;
class ISerialOs; // the OS seam, SerialOs.h

using TRxDataEvent =
    std::function<void(TSerialPort* Sender, const std::vector<std::uint8_t>& Buffer)>;
using TRxStringEvent = std::function<void(TSerialPort* Sender, const String& Text)>;
using TStatusChangeEvent =
    std::function<void(TSerialPort* Sender, bool Connected, const String& Msg)>;
using TErrorEvent = std::function<void(TSerialPort* Sender, const String& ErrorMsg)>;

class TSerialPort {
public:
    TSerialPort();                                  // the platform's serial layer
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
    // Owned by the serial layer's developer; the members above are the contract.
};
