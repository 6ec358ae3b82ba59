// What the diagnostics tests share: a scale on the far end of a pty that answers
// by a script, and an OS layer that lets the real one work while showing what a
// pty cannot (the character format asked for, modem lines, a port that will not open).
#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "AppTest.h"
#include "SerialOs.h"

// The frame every scripted scale sends.
inline const QByteArray kTramaBascula = QByteArrayLiteral("ST,GS,+  1.234kg\r\n");

// A scale on the master side of a pty, run by its own thread as a real one would be.
class TBasculaPty {
  public:
    // Whether the bytes received since the last answer deserve one.
    using TContesta = std::function<bool(const QByteArray& Pendiente)>;

    // Sends a frame every 50 ms, whatever it receives.
    static std::unique_ptr<TBasculaPty> Continua(TPty& Pty, QByteArray Trama = kTramaBascula);
    // Answers one frame when Contesta says so; never answers when it is empty.
    static std::unique_ptr<TBasculaPty> APeticion(TPty& Pty, TContesta Contesta,
                                                  QByteArray Trama = kTramaBascula);
    // A scale that answers "W\r\n" only.
    static std::unique_ptr<TBasculaPty> SoloW(TPty& Pty);
    // What to send for the bytes received since the last answer: nothing yet (wait for
    // more), or this answer, which may be empty (the request is taken, not answered).
    using TResponde = std::function<std::optional<QByteArray>(const QByteArray& Pendiente)>;
    static std::unique_ptr<TBasculaPty> Responde(TPty& Pty, TResponde Responde);
    // An NCI indicator: its weight and status to W, "?" to any other request but a lone CR.
    static std::unique_ptr<TBasculaPty> Nci(TPty& Pty);

    ~TBasculaPty();
    // Everything the window sent so far.
    QByteArray Recibido() const;

  private:
    TBasculaPty(TPty& Pty, bool Continua, TContesta Contesta, QByteArray Trama);
    void Bucle();

    TPty& FPty;
    const QByteArray FTrama;
    bool FContinua;
    TContesta FContesta;
    TResponde FResponde;
    mutable std::mutex FLock;
    QByteArray FRecibido;
    std::atomic<bool> FParar{false};
    std::thread FHilo;
};

// The speed the window set on the slave, as the master sees it (0 when unknown).
int VelocidadVista(const TPty& Pty);
// Whether VelocidadVista can tell: a pty's master can; Wine's COM2, the other end of
// a pty pair from the window's COM1, cannot.
constexpr bool VelocidadVisible() {
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

// The platform's serial layer with a window onto it.
class TOsEspia : public ISerialOs {
  public:
    TOsEspia();
    // The line settings last written; BaudRate 0 before any.
    TCommState Estado() const;
    // Modem bits to report instead of asking the device (a pty has none).
    void SetModem(std::optional<std::uint32_t> Bits) { FModem = Bits; }

    TOsHandle Open(const String& PortName) override { return FOs->Open(PortName); }
    int LastError() override { return FOs->LastError(); }
    bool GetCommState(TOsHandle h, TCommState& st) override { return FOs->GetCommState(h, st); }
    bool SetCommState(TOsHandle h, const TCommState& st) override;
    bool SetTimeouts(TOsHandle h) override { return FOs->SetTimeouts(h); }
    void Purge(TOsHandle h) override { FOs->Purge(h); }
    void SetDTR(TOsHandle h, bool a) override { FOs->SetDTR(h, a); }
    void SetRTS(TOsHandle h, bool a) override { FOs->SetRTS(h, a); }
    bool GetModemStatus(TOsHandle h, std::uint32_t& Bits) override;
    std::uint32_t BytesWaiting(TOsHandle h) override { return FOs->BytesWaiting(h); }
    bool Read(TOsHandle h, std::uint8_t* b, std::uint32_t n, std::uint32_t& r) override {
        return FOs->Read(h, b, n, r);
    }
    bool Write(TOsHandle h, const std::uint8_t* d, std::uint32_t n, std::uint32_t& w) override {
        return FOs->Write(h, d, n, w);
    }
    void Close(TOsHandle h) override { FOs->Close(h); }
    void IdleWait(TOsHandle h) override { FOs->IdleWait(h); }
    bool IdleWaitEndsOnData() override { return FOs->IdleWaitEndsOnData(); }
    void WakeIdle(TOsHandle h) override { FOs->WakeIdle(h); }
    std::uint32_t BatchWindowMs() override { return FOs->BatchWindowMs(); }
    void GatherWait(TOsHandle h, std::uint32_t ms) override { FOs->GatherWait(h, ms); }
    void Pause() override { FOs->Pause(); }
    bool DeviceLost(TOsHandle h) override { return FOs->DeviceLost(h); }
    bool DevicePresent(const String& n) override { return FOs->DevicePresent(n); }

  private:
    std::shared_ptr<ISerialOs> FOs;
    mutable std::mutex FLock;
    TCommState FEstado;
    std::optional<std::uint32_t> FModem;
};

// The lines of a memo; none for an empty one.
QStringList Lineas(const QPlainTextEdit* Memo);
// Opens the window's port with the button; fails the test when it stays closed.
void Conectar(TfrmMainBascula& f);
// The diagnostics buttons and the connect button with their enabled state.
QList<bool> EstadoBotones(const TfrmMainBascula& f);
