/*
 * Plays the scale at the far end of the line and records what the window asks of the serial layer.
 * The factories differ only in the rule they hand to one shared thread loop, which reads the line,
 * collects unanswered bytes and asks that rule whether to reply. The spy forwards calls to the
 * platform layer, keeping a copy of the line settings and optionally replacing the modem bits.
 * Received bytes, the reply rule and the settings copy cross threads, so each is held under a
 * lock.
 */
#include "DiagTest.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#ifndef _WIN32
#include <termios.h>
#endif

#include "uSerialComm.h"

std::unique_ptr<TBasculaPty> TBasculaPty::Continua(TPty& Pty, QByteArray Trama) {
    return std::unique_ptr<TBasculaPty>(new TBasculaPty(Pty, true, {}, std::move(Trama)));
}

std::unique_ptr<TBasculaPty> TBasculaPty::APeticion(TPty& Pty, TContesta Contesta,
                                                    QByteArray Trama) {
    return std::unique_ptr<TBasculaPty>(
        new TBasculaPty(Pty, false, std::move(Contesta), std::move(Trama)));
}

std::unique_ptr<TBasculaPty> TBasculaPty::SoloW(TPty& Pty) {
    // Searching all the pending bytes lets a request split over two reads, "W" then "\r\n", still
    // match.
    return APeticion(Pty, [](const QByteArray& p) { return p.contains("W\r\n"); });
}

std::unique_ptr<TBasculaPty> TBasculaPty::Responde(TPty& Pty, TResponde Responde) {
    auto b = APeticion(Pty, {}, {});
    // The thread is already running here, so the rule is set under the lock; bytes read before
    // that stay pending for it.
    std::lock_guard<std::mutex> g(b->FLock);
    b->FResponde = std::move(Responde);
    return b;
}

std::unique_ptr<TBasculaPty> TBasculaPty::Nci(TPty& Pty) {
    return Responde(Pty, [](const QByteArray& p) -> std::optional<QByteArray> {
        if (!p.endsWith('\r') && !p.endsWith('\n'))
            return std::nullopt;
        const QByteArray orden = p.trimmed();
        // If "W\r\n" arrives as "W\r" and then "\n", the first part gets the weight and the
        // leftover "\n" trims to nothing; the empty answer discards it without sending "?".
        if (orden.isEmpty())
            return QByteArray();
        if (orden == "W")
            return QByteArray("\n  1.234kg\r\n00\r\x03");
        return QByteArray("\n?\r\x03");
    });
}

// FHilo is the last member declared, so the thread starts only once everything Bucle uses is
// built.
TBasculaPty::TBasculaPty(TPty& Pty, bool Continua, TContesta Contesta, QByteArray Trama)
    : FPty(Pty), FTrama(std::move(Trama)), FContinua(Continua), FContesta(std::move(Contesta)),
      FHilo([this] { Bucle(); }) {}

TBasculaPty::~TBasculaPty() {
    // The loop sees the flag on its next pass; the TPty must outlive this object because the
    // thread uses it until the join.
    FParar = true;
    FHilo.join();
}

QByteArray TBasculaPty::Recibido() const {
    std::lock_guard<std::mutex> g(FLock);
    return FRecibido;
}

void TBasculaPty::Bucle() {
    QByteArray pendiente;
    QElapsedTimer desdeTrama;
    desdeTrama.start();
    // Whatever the line does not take is lost, as on a real line with no reader.
    const auto escribir = [this] { FPty.EscribirAhora(FTrama.constData(), FTrama.size()); };
    while (!FParar) {
        char buf[512];
        const qint64 n = FPty.LeerAhora(buf, sizeof buf);
        if (n > 0) {
            {
                std::lock_guard<std::mutex> g(FLock);
                FRecibido.append(buf, n);
            }
            pendiente.append(buf, n);
            TResponde responde;
            {
                std::lock_guard<std::mutex> g(FLock);
                // Copied so that the rule runs without the lock, leaving Recibido free to be
                // called meanwhile.
                responde = FResponde;
            }
            if (responde) {
                if (const std::optional<QByteArray> r = responde(pendiente)) {
                    pendiente.clear();
                    FPty.EscribirAhora(r->constData(), r->size());
                }
            } else if (FContesta && FContesta(pendiente)) {
                pendiente.clear();
                escribir();
            }
        } else {
            QThread::msleep(10);
        }
        // Tested on every pass, so incoming bytes do not hold back the periodic frame.
        if (FContinua && desdeTrama.elapsed() >= 50) {
            desdeTrama.restart();
            escribir();
        }
    }
}

int VelocidadVista(const TPty& Pty) {
#ifdef _WIN32
    // The far end is another port of a pty pair: the window's speed never reaches it.
    (void)Pty;
    return 0;
#else
    termios t{};
    if (::tcgetattr(Pty.Master(), &t) != 0)
        return 0;
    switch (cfgetospeed(&t)) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B115200:
        return 115200;
    default:
        return 0;
    }
#endif
}

TOsEspia::TOsEspia() : FOs(MakeSerialOs()) {}

TCommState TOsEspia::Estado() const {
    std::lock_guard<std::mutex> g(FLock);
    return FEstado;
}

bool TOsEspia::SetCommState(TOsHandle h, const TCommState& st) {
    {
        std::lock_guard<std::mutex> g(FLock);
        // Stored before forwarding, so settings the device refuses show up in Estado too.
        FEstado = st;
    }
    return FOs->SetCommState(h, st);
}

bool TOsEspia::GetModemStatus(TOsHandle h, std::uint32_t& Bits) {
    if (!FModem)
        return FOs->GetModemStatus(h, Bits);
    Bits = *FModem;
    return true;
}

QStringList Lineas(const QPlainTextEdit* Memo) {
    // Splitting an empty text would give one empty line instead of none.
    if (Memo->document()->isEmpty())
        return {};
    return Memo->toPlainText().split(u'\n');
}

void Conectar(TfrmMainBascula& f) {
    f.btnConectarClick();
    // On failure QVERIFY2 returns from this helper only; the calling test carries on.
    QVERIFY2(f.FSerial->Connected(), "the port did not open");
}

QList<bool> EstadoBotones(const TfrmMainBascula& f) {
    QList<bool> r;
    for (const QWidget* b :
         {f.btnProbarP, f.btnProbarCR, f.btnProbarW, f.btnProbarSI, f.btnEjecutarDiagnostico,
          f.btnTestDiagnostico, f.btnAutoBaud, f.btnEscanearBluetooth, f.btnConectar})
        r << b->isEnabled();
    return r;
}
