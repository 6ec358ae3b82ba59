// Hands-free capture: a load is captured once, when it has settled at or above the
// minimum, and the next capture waits until the load has been taken off.
#pragma once

class TAutoCaptura {
  public:
    void SetActiva(bool Activa);
    bool Activa() const { return FActiva; }
    void SetMinimo(double Minimo) { FMinimo = Minimo; }
    double Minimo() const { return FMinimo; }

    // One displayed reading; true when it is the one to capture.
    bool Lectura(double Neto, bool Estable);

  private:
    bool FActiva = false;
    double FMinimo = 0;
    bool FCapturada = false; // this load was captured; waits for the weight to fall below
};
