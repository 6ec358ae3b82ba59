// NCI answers (NCI, Salter Brecknell, Avery Weigh-Tronix, Ohaus Aviator):
// "<LF>  12.34lb<CR><LF>00<CR><ETX>", a weight line and a line of status bytes, or the
// status line alone after S and Z.
#pragma once

#include <string_view>

#include "LecturaTrama.h"

// A line that may be an answer's weight line: the display's contents, unit attached.
bool EsLineaPesoNci(std::u16string_view Linea);
// A line of status bytes (Aviator puts an "S" first).
bool EsLineaEstadoNci(std::u16string_view Linea);

// Peso empty: a status-only answer. Estado empty: the weight line alone.
void LeerNci(std::u16string_view Peso, std::u16string_view Estado, TLecturaTrama& L);
