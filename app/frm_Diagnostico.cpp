// Command probes, the automatic test, the baud-rate scan and the Bluetooth listing.
#include "frm_MainBascula.h"

// filled by the operator-commands / diagnostics work
void TfrmMainBascula::EsperarDatos(std::int64_t, std::uint32_t) {}
void TfrmMainBascula::ProbarComando(const String&, const String&) {}
void TfrmMainBascula::btnProbarPClick() {}
void TfrmMainBascula::btnProbarCRClick() {}
void TfrmMainBascula::btnProbarWClick() {}
void TfrmMainBascula::btnProbarSIClick() {}
void TfrmMainBascula::EjecutarTestComunicacion() {}
void TfrmMainBascula::btnEjecutarDiagnosticoClick() {}
void TfrmMainBascula::btnTestDiagnosticoClick() {}
void TfrmMainBascula::btnAutoBaudClick() {}
void TfrmMainBascula::btnEscanearBluetoothClick() {}
