// Opens a port's device on a thread of its own and hands it back on the window's
// thread: a Bluetooth port can take seconds to answer, and the window must not
// wait for it. One opening at a time.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <future>

#include "uSerialComm.h"

class TAperturaDiferida : public QObject {
  public:
    explicit TAperturaDiferida(QObject* Padre = nullptr);
    ~TAperturaDiferida() override; // an opening under way is abandoned, as Cancelar

    // Opens the device Nombre names with Puerto's OS layer. Fin runs on this
    // object's thread with the device, opened or not; never inside Iniciar.
    void Iniciar(const TSerialPort& Puerto, const String& Nombre,
                 std::function<void(TSerialDevice)> Fin);
    // Fin will not run; a device that opens after all is closed on its thread.
    void Cancelar();
    bool EnCurso() const { return FResultado.valid(); }

  private:
    void Mirar();

    std::future<TSerialDevice> FResultado;
    std::function<void(TSerialDevice)> FFin;
    QTimer FReloj; // looks for the outcome; a thread cannot safely call into a QObject that may go
};
