// The [XK3190] section of the settings file: what the XK3190 protocols are told about
// the indicator, since its frames cannot say it. The rest of the file is kept as it is.
#pragma once

#include <filesystem>

#include "Xk3190.h"

// Keys found in the file take its values, each kept within what an indicator offers;
// the rest keep theirs. A missing or unreadable file changes nothing.
void CargarOpcionesXk3190(const std::filesystem::path& Archivo, TOpcionesXk3190& O);

// Writes the section's keys, keeping every other line; throws EConfigWriteError like
// the other settings when the file cannot be written.
void GuardarOpcionesXk3190(const std::filesystem::path& Archivo, const TOpcionesXk3190& O);
