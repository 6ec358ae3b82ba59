// What the end-to-end tests share: the virtual scale as a separate process, and the
// window wired to the pseudo-terminal it prints.
#pragma once

#include <QAbstractButton>
#include <QProcess>
#include <QStringList>
#include <memory>

#include "AppTest.h"

// The vscale program on the far end of its own pseudo-terminal. It runs from the
// constructor to the destructor; Puerto() is empty when it did not start.
class TVscale {
  public:
    // Arguments beyond the fixed ones: a seed and no drift, so a settled weight is exact.
    explicit TVscale(const QStringList& Argumentos);
    ~TVscale();
    TVscale(const TVscale&) = delete;
    TVscale& operator=(const TVscale&) = delete;

    // The pseudo-terminal's path, the first line the program prints.
    QString Puerto() const { return FPuerto; }
    // Why it did not start, for the test's message.
    QString Fallo() const { return FFallo; }
    // One operator line on its standard input ("load 7.5", "unload"...).
    bool Orden(const QByteArray& Linea);

  private:
    QProcess FProceso;
    QString FPuerto;
    QString FFallo;
};

// The scale, then a window whose port list holds only the scale's port: destroyed
// in the other order, so the window lets go of the port before the scale goes.
struct TBanco {
    explicit TBanco(const QStringList& Argumentos);
    bool Listo() const { return F != nullptr; }

    TVscale Escala;
    TEntorno E;
    std::unique_ptr<TfrmMainBascula> F;
};

// Shows the window, brings the button's page to the front and clicks it, as the
// operator would. Returns once the button's handler has run.
void Pulsar(TfrmMainBascula& f, QAbstractButton* b);

// The weight display shows Peso as a settled reading.
bool MuestraEstable(const TfrmMainBascula& f, const QString& Peso);

// The last frame label ends with this frame (a batch may carry frames before it).
bool UltimaTramaEs(const TfrmMainBascula& f, const QString& Trama);

// Long enough for a loaded two-core machine; conditions end the waits early.
inline constexpr int kEsperaMs = 10000;
