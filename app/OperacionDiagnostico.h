// One diagnostic at a time. The probes, the test and the scans run the window's
// events while they wait, so the operator could start another one or close the
// window from inside them; this guard prevents both for the length of a run.
#pragma once

#include <QPointer>
#include <QWidget>
#include <utility>
#include <vector>

class TfrmMainBascula;

class TOperacionDiagnostico {
  public:
    // Takes the window's operation slot when it is free and disables the buttons
    // that start a diagnostic or change the connection.
    explicit TOperacionDiagnostico(TfrmMainBascula& Ventana);
    // Gives the buttons back their state and ends the operation, closing the
    // window now if a close was asked for meanwhile. Runs on every way out,
    // exceptions included.
    ~TOperacionDiagnostico();
    TOperacionDiagnostico(const TOperacionDiagnostico&) = delete;
    TOperacionDiagnostico& operator=(const TOperacionDiagnostico&) = delete;

    // False when another operation was running: the caller must do nothing.
    bool Activa() const { return FActiva; }

  private:
    TfrmMainBascula& F;
    bool FActiva;
    std::vector<std::pair<QPointer<QWidget>, bool>> FEstados;
};
