// Zero, tare, terminal commands, polling, simulator and saving the settings.
#include "frm_MainBascula.h"

// filled by the operator-commands / diagnostics work
void TfrmMainBascula::btnCeroClick() {}
void TfrmMainBascula::btnTaraClick() {}
void TfrmMainBascula::btnBorrarTaraClick() {}
void TfrmMainBascula::btnEnviarComandoClick() {}
void TfrmMainBascula::btnLimpiarTerminalClick() {}
void TfrmMainBascula::tmrPollingTimer() {}
void TfrmMainBascula::chkSimuladorClick() {}
void TfrmMainBascula::tmrSimuladorTimer() {}
void TfrmMainBascula::btnGuardarAjustesClick() {}
