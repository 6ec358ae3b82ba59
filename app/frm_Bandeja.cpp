// A station that runs out of sight: shown minimised or in the tray alone at
// start, brought back from the tray, and closed for good from there.
#include "Bandeja.h"
#include "Integracion.h"
#include "frm_MainBascula.h"

void TfrmMainBascula::MostrarAlIniciar() {
    const TAjustesIntegracion& a = FIntegracion->Ajustes();
    if (!a.IniciarMinimizado) {
        show();
        return;
    }
    // Without a tray to come back from, the task bar keeps it.
    if (FBandeja->Activa() && TBandeja::Disponible())
        return;
    showMinimized();
}

void TfrmMainBascula::MostrarDesdeBandeja() {
    showNormal();
    raise();
    activateWindow();
}

void TfrmMainBascula::Salir() {
    FSaliendo = true;
    close();
}
