/*
 * Appends each capture to one CSV file per day, opening, writing and syncing that file within the
 * call, so nothing but the folder name is kept between rows.
 */
#include "RegistroCapturas.h"

#include <QDir>
#include <QFile>

#include "ArchivoDisco.h"
#include "FormatoCsv.h"

void TRegistroCapturas::SetCarpeta(const QString& Carpeta) {
    FCarpeta = Carpeta.trimmed();
}

QString TRegistroCapturas::NombreArchivo(const QDate& Dia) {
    return QStringLiteral("pesadas_%1.csv").arg(Dia.toString(u"yyyyMMdd"));
}

bool TRegistroCapturas::Agregar(const QDate& Dia, const QStringList& Celdas, QString& Error) {
    // With no folder the log is off: that counts as success and leaves Error untouched.
    if (FCarpeta.isEmpty())
        return true;
    QFile f;
    if (!AbrirParaAnadir(f, QDir(FCarpeta).filePath(NombreArchivo(Dia)), Error))
        return false;
    QByteArray datos;
    // A file that a crash left empty still gets its header.
    if (f.size() == 0)
        datos = CabeceraCsv();
    datos += FilaCsv(Celdas);
    if (f.write(datos) != datos.size() || !SincronizarDisco(f)) {
        Error = f.errorString();
        return false;
    }
    return true;
}
