// The keyboard output: the weight typed into the program that has the focus, on
// the hot key, on each hands-free capture, or when the scale prints (a reading
// after a silence). The integration feeds it the readings it gets from the window;
// only a stable weight is typed, one typing at a time, keystroke by keystroke at
// the chosen pace.
#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "AjustesTeclado.h"
#include "Lectura.h"
#include "SalidaTeclado.h"

class TTeclado : public QObject {
  public:
    // How long the hot key waits for a moving weight to settle, and the silence
    // that makes a reading a print of the scale's.
    static constexpr int EsperaEstableMs = 3000;
    static constexpr int SilencioImpresionMs = 1000;

    // What the window lends: what F5 does, why it would refuse a command now (""
    // when it would not), its terminal.
    struct TVentana {
        std::function<void()> Capturar;
        std::function<QString()> Rechazo;
        std::function<void(const QString&)> Linea;
    };

    explicit TTeclado(TVentana Ventana, QObject* Padre = nullptr);
    ~TTeclado() override;

    // Takes or lets go of the hot key as the settings say.
    void Ajustar(const TAjustesTeclado& A);
    // For the page: what the output does now, or why it cannot.
    QString Estado() const { return FEstado; }
    std::function<void()> OnEstado;

    // Every displayed reading, with the link's state filled in.
    void Lectura(const TLectura& L);
    // A hands-free capture of this reading.
    void Captura(const TLectura& L);
    void Conexion(TEnlace Enlace);
    // The hot key, as the system reports it.
    void TeclaPulsada();

    bool Tecleando() const { return FTecleando; }
    // After each typing that reached its end: the keystrokes sent.
    std::function<void(const QString& Teclas)> OnTecleado;

  private:
    QString MotivoOrden() const;
    void NoTecleado(const QString& Motivo, bool Pitar);
    void Teclear(const TLectura& L);
    void Paso();
    void FinEspera();
    void PonerEstado(QString Texto);

    TVentana FVentana;
    TAjustesTeclado FAjustes;
    // Made when first switched on: off, the output costs no connection to the system.
    std::unique_ptr<TSalidaTeclado> FSalida;
    QString FEstado;
    QString FTeclaTomada; // "" when none is held
    TLectura FUltima;
    QDateTime FHoraTecleada; // the reading typed last: a capture of it is not typed again
    QElapsedTimer FSilencio; // since the last received reading or the connection
    QTimer FEspera;          // the hot key waiting for a moving weight
    // The typing under way.
    QTimer FPausa;
    bool FTecleando = false;
    QString FTeclas;
    qsizetype FPos = 0;
    TSalidaTeclado::TDestino FDestino;
    QString FLinea;
};
