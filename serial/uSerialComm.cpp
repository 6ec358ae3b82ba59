/*
 * Runs one serial port from opening to closing. A device is opened first, possibly on another
 * thread, as a movable object that owns the handle; the port then takes the handle over,
 * configures the line and starts the receive thread, whose batches come back through DoRxData.
 * FConnected and FHandle are atomics that can be read without the lock, while opening, closing,
 * sending and link loss take FLock. The line ends through Close or DoLinkLost, and both clear the
 * flag before releasing the handle.
 */
#include "uSerialComm.h"

#include <limits>
#include <utility>

#include "SerialOs.h"
#include "SerialReadThread.h"
#include "codepage.h"

namespace {

// Naming Windows in the open-failure text would be wrong elsewhere; the number is
// GetLastError there and errno here.
#ifdef _WIN32
constexpr char16_t kOsErrorLabel[] = u"Error Windows";
#else
constexpr char16_t kOsErrorLabel[] = u"Error del sistema";
#endif

} // namespace

TSerialDevice::TSerialDevice(std::shared_ptr<ISerialOs> Os, std::uintptr_t Handle, int Error)
    : FOs(std::move(Os)), FHandle(Handle), FError(Error) {}

// Release leaves the source with the invalid handle, so its destructor does not close the device a
// second time.
TSerialDevice::TSerialDevice(TSerialDevice&& o) noexcept
    : FOs(std::move(o.FOs)), FHandle(o.Release()), FError(o.FError) {}

TSerialDevice& TSerialDevice::operator=(TSerialDevice&& o) noexcept {
    // Without this test, self-assignment would close the very handle it is meant to keep. The old
    // handle is closed before FOs is replaced, because it belongs to the layer that opened it.
    if (this != &o) {
        if (Opened())
            FOs->Close(FHandle);
        FHandle = o.Release();
        FOs = std::move(o.FOs);
        FError = o.FError;
    }
    return *this;
}

TSerialDevice::~TSerialDevice() {
    if (Opened())
        FOs->Close(FHandle);
}

bool TSerialDevice::Opened() const {
    // FOs is null in a default-constructed or moved-from device, so it is tested before the
    // handle.
    return FOs && FHandle != kInvalidOsHandle;
}

std::uintptr_t TSerialDevice::Release() {
    return std::exchange(FHandle, kInvalidOsHandle);
}

TSerialPort::TSerialPort() : TSerialPort(MakeSerialOs()) {}

TSerialPort::TSerialPort(std::shared_ptr<ISerialOs> Os)
    : FOs(std::move(Os)), FHandle(kInvalidOsHandle), FPortName(u"COM1") {}

// Closing a connected port raises OnStatusChange from here, so whatever that handler uses must
// outlive the port.
TSerialPort::~TSerialPort() {
    Close();
}

bool TSerialPort::Connected() const {
    return FConnected.load();
}
const String& TSerialPort::PortName() const {
    return FPortName;
}
// The setters for name, rate, framing and flow control only store the value. The line settings
// reach the device in ConfigurePort, so a change made while the port is open waits for the next
// Open.
void TSerialPort::SetPortName(const String& v) {
    FPortName = v;
}
std::int32_t TSerialPort::BaudRate() const {
    return FBaudRate;
}
void TSerialPort::SetBaudRate(std::int32_t v) {
    FBaudRate = v;
}
std::uint8_t TSerialPort::DataBits() const {
    return FDataBits;
}
void TSerialPort::SetDataBits(std::uint8_t v) {
    FDataBits = v;
}
TParityType TSerialPort::Parity() const {
    return FParity;
}
void TSerialPort::SetParity(TParityType v) {
    FParity = v;
}
TStopBitsType TSerialPort::StopBits() const {
    return FStopBits;
}
void TSerialPort::SetStopBits(TStopBitsType v) {
    FStopBits = v;
}
TFlowControlType TSerialPort::FlowControl() const {
    return FFlowControl;
}
void TSerialPort::SetFlowControl(TFlowControlType v) {
    FFlowControl = v;
}
std::int64_t TSerialPort::TotalBytesReceived() const {
    return FTotalBytesReceived;
}
TDateTime TSerialPort::LastRxTime() const {
    return FLastRxTime;
}

bool TSerialPort::ConfigurePort() {
    // No driver takes a negative rate; refusing it here keeps it off the line.
    if (FBaudRate < 0)
        return false;
    // The device's current state is read first and the settings are laid over it, so what
    // ApplyLineSettings leaves alone keeps the driver's value.
    const TOsHandle h = FHandle.load();
    TCommState st;
    if (!FOs->GetCommState(h, st))
        return false;
    ApplyLineSettings(st, FBaudRate, FDataBits, FParity, FStopBits, FFlowControl);
    return FOs->SetCommState(h, st);
}

bool TSerialPort::ConfigureTimeouts() {
    return FOs->SetTimeouts(FHandle.load());
}

void TSerialPort::ReleaseHandle() {
    // The exchange lets one caller at most obtain a given handle, so a second call finds the
    // invalid value and closes nothing.
    const TOsHandle h = FHandle.exchange(kInvalidOsHandle);
    if (h != kInvalidOsHandle)
        FOs->Close(h);
}

TSerialDevice TSerialPort::OpenDevice(const String& Name) const {
    return DeviceOpener(Name)();
}

std::function<TSerialDevice()> TSerialPort::DeviceOpener(const String& Name) const {
    // The layer is captured as a shared pointer and the name by value, so the call works after the
    // port is gone. The error is read right after the failed Open, before another call can replace
    // it.
    return [os = FOs, Name] {
        const TOsHandle h = os->Open(Name);
        return TSerialDevice(os, h, h == kInvalidOsHandle ? os->LastError() : 0);
    };
}

bool TSerialPort::DevicePresent(const String& Name) const {
    return FOs->DevicePresent(Name);
}

bool TSerialPort::Open() {
    // The old line is closed before the device is opened, so reopening the same name does not find
    // it still held by this port.
    if (FConnected.load())
        Close();
    return Open(OpenDevice(FPortName));
}

bool TSerialPort::Open(TSerialDevice Device) {
    if (FConnected.load())
        Close();
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // The thread of a line lost earlier has ended, or is about to.
    FReadThread.reset();

    if (!Device.Opened()) {
        DoError(u"No se pudo abrir el puerto " + FPortName + u" (" + kOsErrorLabel + u": " +
                IntToStr(Device.OsError()) +
                u"). Comprueba que el dispositivo Bluetooth esté vinculado y encendido.");
        return false;
    }
    // From here the port owns the handle and Device will not close it, so each failure path below
    // must call ReleaseHandle.
    const TOsHandle h = Device.Release();
    FHandle.store(h);

    if (!ConfigurePort()) {
        DoError(u"Error al configurar parámetros de comunicación en " + FPortName + u".");
        ReleaseHandle();
        return false;
    }
    if (!ConfigureTimeouts()) {
        DoError(u"Error al configurar timeouts en " + FPortName + u".");
        ReleaseHandle();
        return false;
    }

    // The purge and the counter reset come before the receive thread exists, so neither can
    // discard or miscount a batch it has read.
    FOs->Purge(h);
    FOs->SetDTR(h, true);
    FOs->SetRTS(h, true);
    ResetStats();

    // Before the thread starts: it ends at once when it finds the port closed.
    FWatchLink.store(static_cast<bool>(OnLinkLost));
    FConnected.store(true);
    FReadThread = std::make_unique<TSerialReadThread>(this);
    FReadThread->Start();

    // This event is raised with FLock held. The lock is recursive, so a handler may call SendBytes
    // on this same thread.
    DoStatusChange(true, u"Conectado a " + FPortName + u" a " + IntToStr(FBaudRate) + u" baudios.");
    return true;
}

void TSerialPort::Close() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FConnected.load()) {
        // A lost line's thread, ended or about to: nothing to report.
        FReadThread.reset();
        return;
    }
    // The thread sees the flag at its next turn; the handle is closed only after
    // it has ended, so it never uses a closed one.
    FConnected.store(false);
    // While it waits on the main thread, WaitFor may run a pending hand-over with FLock held. The
    // recursive lock lets DoLinkLost in, and it returns at once because FConnected is already
    // false.
    if (FReadThread) {
        FReadThread->Terminate();
        FReadThread->WaitFor();
        FReadThread.reset();
    }
    ReleaseHandle();
    DoStatusChange(false, u"Desconectado de " + FPortName + u".");
}

// An empty string gives false, since SendBytes refuses an empty span.
bool TSerialPort::SendString(const String& S) {
    return SendBytes(StringToAnsi(S));
}

bool TSerialPort::SendBytes(std::span<const std::uint8_t> B) {
    if (!FConnected.load() || FHandle.load() == kInvalidOsHandle || B.empty())
        return false;
    // The layer takes a 32-bit count: 4294967296 bytes would be cut to 0 by the cast below.
    if (B.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    std::lock_guard<std::recursive_mutex> guard(FLock);
    const auto count = static_cast<std::uint32_t>(B.size());
    std::uint32_t written = 0;
    const bool ok = FOs->Write(FHandle.load(), B.data(), count, written);
    // A short write counts as failure: with 6 of 10 bytes written the result is false, and sending
    // the whole again would repeat those 6.
    return ok && written == count;
}

void TSerialPort::ResetStats() {
    FTotalBytesReceived = 0;
    FLastRxTime = 0;
}

bool TSerialPort::GetModemStatus(bool& ACTS, bool& ADSR, bool& ARing, bool& ARLSD) {
    // Cleared first, so the outputs are false whenever the call fails.
    ACTS = ADSR = ARing = ARLSD = false;
    const TOsHandle h = FHandle.load();
    std::uint32_t bits = 0;
    if (h == kInvalidOsHandle || !FConnected.load() || !FOs->GetModemStatus(h, bits))
        return false;
    ACTS = (bits & kMsCtsOn) != 0;
    ADSR = (bits & kMsDsrOn) != 0;
    ARing = (bits & kMsRingOn) != 0;
    ARLSD = (bits & kMsRlsdOn) != 0;
    return true;
}

void TSerialPort::SetLineDTR(bool Active) {
    const TOsHandle h = FHandle.load();
    if (h != kInvalidOsHandle && FConnected.load())
        FOs->SetDTR(h, Active);
}

void TSerialPort::SetLineRTS(bool Active) {
    const TOsHandle h = FHandle.load();
    if (h != kInvalidOsHandle && FConnected.load())
        FOs->SetRTS(h, Active);
}

void TSerialPort::DoRxData(const std::vector<std::uint8_t>& Data) {
    // The counters are updated before the handlers run, so a handler that reads them sees this
    // batch included.
    FTotalBytesReceived += static_cast<std::int64_t>(Data.size());
    FLastRxTime = NowLocal();
    if (OnRxData)
        OnRxData(this, Data);
    if (OnRxString)
        OnRxString(this, AnsiToString(Data));
}

void TSerialPort::DoStatusChange(bool Connected, const String& Msg) {
    if (OnStatusChange)
        OnStatusChange(this, Connected, Msg);
}

void TSerialPort::DoLinkLost() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    // A Close already under way says it its own way.
    if (!FConnected.load())
        return;
    // The receive thread waits for this hand-over and then ends without touching
    // the handle again, so it is closed now: a USB adapter that comes back finds
    // its node free, under the same name.
    FConnected.store(false);
    // FReadThread is left in place: its thread is blocked until this function returns, so waiting
    // for it here would never end. The next Open or Close disposes of it.
    ReleaseHandle();
    if (OnLinkLost)
        OnLinkLost(this, u"Se perdió la conexión con " + FPortName + u".");
}

void TSerialPort::DoError(const String& ErrorMsg) {
    if (OnError)
        OnError(this, ErrorMsg);
}
