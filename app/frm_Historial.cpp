// Capture history, clipboard and CSV export.
#include "frm_MainBascula.h"

// filled by the operator-commands / diagnostics work
void TfrmMainBascula::btnCapturarClick() {}
void TfrmMainBascula::btnCopiarClick() {}
void TfrmMainBascula::btnExportarCSVClick() {}
void TfrmMainBascula::btnLimpiarHistorialClick() {}
