/*
 * The constructor claims the window's operation slot and records each button's enabled state
 * before disabling it; the destructor restores those states and then releases the slot. When the
 * claim fails, neither touches a button.
 */
#include "OperacionDiagnostico.h"

#include <QPushButton>

#include "frm_MainBascula.h"
#include "uSerialComm.h"

TOperacionDiagnostico::TOperacionDiagnostico(TfrmMainBascula& Ventana)
    : F(Ventana), FActiva(Ventana.IniciarOperacion()) {
    if (!FActiva)
        return;
    for (QWidget* b :
         {F.btnProbarP, F.btnProbarCR, F.btnProbarW, F.btnProbarSI, F.btnEjecutarDiagnostico,
          F.btnTestDiagnostico, F.btnAutoBaud, F.btnEscanearBluetooth, F.btnConectar}) {
        FEstados.emplace_back(b, b->isEnabled());
        b->setEnabled(false);
    }
}

TOperacionDiagnostico::~TOperacionDiagnostico() {
    if (!FActiva)
        return;
    for (auto& [b, activo] : FEstados) {
        // The guarded pointer reads null once its button has been destroyed.
        if (!b)
            continue;
        // The Bluetooth button follows the connection, which the run may have changed.
        if (b == F.btnEscanearBluetooth)
            activo = !F.FSerial->Connected();
        b->setEnabled(activo);
    }
    F.TerminarOperacion();
}
