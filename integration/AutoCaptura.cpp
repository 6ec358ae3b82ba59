#include "AutoCaptura.h"

void TAutoCaptura::SetActiva(bool Activa) {
    // Switched on with a load already on the scale, that load is captured once it settles.
    if (Activa != FActiva)
        FCapturada = false;
    FActiva = Activa;
}

bool TAutoCaptura::Lectura(double Neto, bool Estable) {
    if (!FActiva)
        return false;
    if (Neto < FMinimo) {
        FCapturada = false;
        return false;
    }
    if (FCapturada || !Estable)
        return false;
    FCapturada = true;
    return true;
}
