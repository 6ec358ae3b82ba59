#include "AperturaDiferida.h"

#include <thread>
#include <utility>

namespace {

// Often enough that a device that opens is read at once, and nothing while idle.
constexpr int MirarCadaMs = 50;

} // namespace

TAperturaDiferida::TAperturaDiferida(QObject* Padre) : QObject(Padre) {
    FReloj.setInterval(MirarCadaMs);
    connect(&FReloj, &QTimer::timeout, this, &TAperturaDiferida::Mirar);
}

TAperturaDiferida::~TAperturaDiferida() {
    Cancelar();
}

void TAperturaDiferida::Iniciar(const TSerialPort& Puerto, const String& Nombre,
                                std::function<void(TSerialDevice)> Fin) {
    Cancelar();
    std::promise<TSerialDevice> promesa;
    FResultado = promesa.get_future();
    FFin = std::move(Fin);
    // The thread owns its promise and holds the port's OS layer, not the port:
    // abandoned, the device it opens is closed with the shared state once nobody
    // holds the future.
    std::thread([abrir = Puerto.DeviceOpener(Nombre), p = std::move(promesa)]() mutable {
        p.set_value(abrir());
    }).detach();
    FReloj.start();
}

void TAperturaDiferida::Cancelar() {
    FReloj.stop();
    FFin = nullptr;
    FResultado = {};
}

void TAperturaDiferida::Mirar() {
    if (!FResultado.valid() ||
        FResultado.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    FReloj.stop();
    TSerialDevice device = FResultado.get();
    FResultado = {};
    if (auto fin = std::exchange(FFin, nullptr))
        fin(std::move(device));
}
