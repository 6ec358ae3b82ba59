// A file written whole or not at all.
#pragma once

#include <QByteArray>
#include <QString>

// Writes Datos to Ruta through a temporary file in the same folder that is renamed
// into place only when complete, so a failed write leaves any existing file as it
// was. On failure Error gets the system's reason and the result is false.
bool GuardarArchivoCompleto(const QString& Ruta, const QByteArray& Datos, QString& Error);
