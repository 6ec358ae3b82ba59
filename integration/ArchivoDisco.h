// What the capture log, the MQTT spool and the other files of ours ask of the file
// system beyond QFile: opening without following a link planted in the file's
// place, without hanging on a FIFO, and only ever a regular file; and writing
// through to the disk. One file per platform.
#pragma once

#include <QFile>
#include <QString>

// Opens Ruta to read and append, creating it. Refuses a symbolic link (or, on
// Windows, any other reparse point) where the file should be, so that someone
// who can write in the folder cannot make us write elsewhere, and anything that
// is not a regular file (a FIFO, a device, a folder), which the open never waits
// on. False with the reason in Error.
bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error);

// Opens an existing file to read, with the same refusals. A file that is not
// there is no error: false with Existe false and Error empty.
bool AbrirParaLeer(QFile& Archivo, const QString& Ruta, bool& Existe, QString& Error);

// Down to the disk, not only out of the process: a power cut right after the
// write must find it in the file.
bool SincronizarDisco(QFile& Archivo);

// Writes all of Datos to a file opened by AbrirParaAnadir and then down to the
// disk; false with the system's reason (a full disk, say) when any of it fails.
// What a failed write left at the end is the caller's to cut off.
bool EscribirEnDisco(QFile& Archivo, const QByteArray& Datos, QString& Error);
