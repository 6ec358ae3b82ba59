// The two things the capture log and the MQTT spool ask of the file system
// beyond QFile: opening a file to append without following a link planted in its
// place, and writing through to the disk. One file per platform.
#pragma once

#include <QFile>
#include <QString>

// Opens Ruta to read and append, creating it, but refuses a symbolic link (or, on
// Windows, any other reparse point) where the file should be: someone who can
// write in the folder must not be able to make us write elsewhere. False with the
// reason in Error.
bool AbrirParaAnadir(QFile& Archivo, const QString& Ruta, QString& Error);

// Down to the disk, not only out of the process: a power cut right after the
// write must find it in the file.
bool SincronizarDisco(QFile& Archivo);
