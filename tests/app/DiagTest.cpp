#include "DiagTest.h"

#include <QPushButton>
#include <QThread>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "uSerialComm.h"

std::unique_ptr<TBasculaPty> TBasculaPty::Continua(TPty& Pty) {
    return std::unique_ptr<TBasculaPty>(new TBasculaPty(Pty, true, {}));
}

std::unique_ptr<TBasculaPty> TBasculaPty::APeticion(TPty& Pty, TContesta Contesta) {
    return std::unique_ptr<TBasculaPty>(new TBasculaPty(Pty, false, std::move(Contesta)));
}

std::unique_ptr<TBasculaPty> TBasculaPty::SoloW(TPty& Pty) {
    return APeticion(Pty, [](const QByteArray& p) { return p.contains("W\r\n"); });
}

TBasculaPty::TBasculaPty(TPty& Pty, bool Continua, TContesta Contesta)
    : FMaster(Pty.Master()), FContinua(Continua), FContesta(std::move(Contesta)),
      FHilo([this] { Bucle(); }) {}

TBasculaPty::~TBasculaPty() {
    FParar = true;
    FHilo.join();
}

QByteArray TBasculaPty::Recibido() const {
    std::lock_guard<std::mutex> g(FLock);
    return FRecibido;
}

void TBasculaPty::Bucle() {
    QByteArray pendiente;
    int desdeTrama = 0;
    const auto escribir = [this] {
        // Whatever the kernel does not take is lost, as on a real line with no reader.
        [[maybe_unused]] const ssize_t n =
            ::write(FMaster, kTramaBascula.constData(), static_cast<size_t>(kTramaBascula.size()));
    };
    while (!FParar) {
        pollfd p{FMaster, POLLIN, 0};
        const int r = ::poll(&p, 1, 10);
        if (r > 0 && (p.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n > 0) {
                {
                    std::lock_guard<std::mutex> g(FLock);
                    FRecibido.append(buf, n);
                }
                pendiente.append(buf, n);
                if (FContesta && FContesta(pendiente)) {
                    pendiente.clear();
                    escribir();
                }
            }
        } else if (r > 0) {
            // Nobody holds the slave open: the master reports a hang-up at once.
            QThread::msleep(10);
            desdeTrama += 10;
        }
        desdeTrama += 10;
        if (FContinua && desdeTrama >= 50) {
            desdeTrama = 0;
            escribir();
        }
    }
}

int VelocidadVista(const TPty& Pty) {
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
}

TOsEspia::TOsEspia() : FOs(MakeSerialOs()) {}

TCommState TOsEspia::Estado() const {
    std::lock_guard<std::mutex> g(FLock);
    return FEstado;
}

bool TOsEspia::SetCommState(TOsHandle h, const TCommState& st) {
    {
        std::lock_guard<std::mutex> g(FLock);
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
    if (Memo->document()->isEmpty())
        return {};
    return Memo->toPlainText().split(u'\n');
}

void Conectar(TfrmMainBascula& f) {
    f.btnConectarClick();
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
