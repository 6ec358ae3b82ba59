// Watches the scale's link for the unattended station: a connected line that
// brings nothing for a while is "sin datos", a port whose device went away is
// "perdida", and a lost port is tried again, every 2 s backing off to 30 s, until
// it opens or the operator disconnects. The window tells it what happens to the
// port and opens the port when asked; it knows nothing of the window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "Lectura.h"

class TVigiaEnlace : public QObject {
  public:
    static constexpr int PrimerIntentoMs = 2000;
    static constexpr int MaxIntentoMs = 30000;

    // What it asks of the window: whether the port's device is there now (cheap,
    // nothing opened), and to try to open the port without waiting for it;
    // FinIntento tells how that went.
    struct TVentana {
        std::function<bool()> Presente;
        std::function<void()> Intentar;
    };

    explicit TVigiaEnlace(TVentana Ventana, QObject* Padre = nullptr);

    // SinDatosSegundos 0 watches no silence. Reconectar takes effect at the next loss.
    void Ajustar(int SinDatosSegundos, bool Reconectar);

    // What happens to the port.
    void Conectado(const QString& Puerto);
    void Desconectado(); // closed on purpose: any reconnecting stops
    void Perdido(const QString& Puerto);
    void Datos(); // a batch arrived; costs a clock reading
    void FinIntento(bool Abierto);
    // A try's turn, as its timer runs it: looks for the device, and asks the
    // window to open it when it is there.
    void Turno();

    TEnlace Estado() const { return FEstado; }
    QString Puerto() const { return FPuerto; }
    // Lost, and trying again (or waiting to).
    bool Reconectando() const { return FEstado == TEnlace::Perdida && FReconectar; }
    bool IntentoEnCurso() const { return FIntentoEnCurso; }
    // Until the next try, in ms: 2 s after a loss, doubling up to 30 s while the
    // device is there but does not open.
    int EsperaIntentoMs() const { return FEsperaMs; }

    std::function<void(TEnlace)> OnEstado;

  private:
    void Poner(TEnlace Estado);
    void VigilarSilencio();

    TVentana FVentana;
    TEnlace FEstado = TEnlace::Desconectado;
    QString FPuerto;
    int FSinDatosMs = 0;
    bool FReconectarAjuste = false;
    bool FReconectar = false; // for the current loss
    QElapsedTimer FUltimoDato;
    QTimer FSilencio; // due when the line would have been silent long enough
    QTimer FIntento;
    int FEsperaMs = PrimerIntentoMs;
    bool FIntentoEnCurso = false;
};
