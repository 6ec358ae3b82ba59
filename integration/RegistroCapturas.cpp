#include "RegistroCapturas.h"

#include <QDir>
#include <QFile>

#include "FormatoCsv.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Down to the disk, not only out of the process: a power cut right after the
// capture must find the row in the file.
bool SincronizarDisco(QFile& f) {
#ifdef Q_OS_WIN
    return _commit(f.handle()) == 0;
#else
    return fsync(f.handle()) == 0;
#endif
}

} // namespace

void TRegistroCapturas::SetCarpeta(const QString& Carpeta) {
    FCarpeta = Carpeta.trimmed();
}

QString TRegistroCapturas::NombreArchivo(const QDate& Dia) {
    return QStringLiteral("pesadas_%1.csv").arg(Dia.toString(u"yyyyMMdd"));
}

bool TRegistroCapturas::Agregar(const QDate& Dia, const QStringList& Celdas, QString& Error) {
    if (FCarpeta.isEmpty())
        return true;
    QFile f(QDir(FCarpeta).filePath(NombreArchivo(Dia)));
    // Unbuffered: a short write (a full disk) is seen here, not lost in a buffer.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered)) {
        Error = f.errorString();
        return false;
    }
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
