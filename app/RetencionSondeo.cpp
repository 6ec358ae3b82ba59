/*
 * A failed write holds polling for PausaMs from FDesde; success clears all state, and received
 * data can lift the hold early.
 */
#include "RetencionSondeo.h"

void TRetencionSondeo::Reiniciar() {
    *this = TRetencionSondeo();
}

bool TRetencionSondeo::PuedeEnviar(std::uint32_t Ahora) const {
    // Unsigned difference: a tick counter that wraps meanwhile changes nothing.
    return !FRetenido || static_cast<std::uint32_t>(Ahora - FDesde) >= PausaMs;
}

bool TRetencionSondeo::Enviado(bool Ok, std::uint32_t Ahora) {
    if (Ok) {
        Reiniciar();
        return false;
    }
    // Data had lifted the hold before this failure, so data cannot lift it again until a reset.
    if (FReanudadoPorDatos)
        FReanudarConDatos = false;
    FReanudadoPorDatos = false;
    FRetenido = true;
    FDesde = Ahora;
    const bool avisar = !FAvisado;
    FAvisado = true;
    return avisar;
}

void TRetencionSondeo::DatosRecibidos() {
    if (!FRetenido || !FReanudarConDatos)
        return;
    FRetenido = false;
    FReanudadoPorDatos = true;
}
