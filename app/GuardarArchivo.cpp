#include "GuardarArchivo.h"

#include <QSaveFile>

bool GuardarArchivoCompleto(const QString& Ruta, const QByteArray& Datos, QString& Error) {
    QSaveFile f(Ruta);
    // Unbuffered, so every write reports what reached the file: through the buffer a
    // short write (a full disk, a size limit) could end in a committed, truncated file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        Error = f.errorString();
        return false;
    }
    qint64 hecho = 0;
    while (hecho < Datos.size()) {
        const qint64 n = f.write(Datos.constData() + hecho, Datos.size() - hecho);
        if (n <= 0) {
            Error = f.errorString();
            f.cancelWriting();
            return false;
        }
        hecho += n;
    }
    if (!f.commit()) {
        Error = f.errorString();
        return false;
    }
    return true;
}
