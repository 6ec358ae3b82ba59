/*
 * Adds or removes the program's start entry; removal goes ahead only when the entry leads to this
 * program or to a missing file.
 */
#include "ArranqueSistema.h"

#include <QFileInfo>

TArranqueSistema::TArranqueSistema(QString Programa) : FPrograma(std::move(Programa)) {}

bool TArranqueSistema::MismoPrograma(const QString& Ruta) const {
    if (Ruta.isEmpty())
        return false;
    const QFileInfo a(Ruta), b(FPrograma);
    // Missing files have an empty canonical path, so without exists() two of them would match.
    return a == b || (a.exists() && a.canonicalFilePath() == b.canonicalFilePath());
}

bool TArranqueSistema::Aplicar(bool Activo, QString& Error) const {
    const QString destino = Destino();
    if (Activo)
        return destino == FPrograma || Escribir(Error);
    if (destino.isEmpty() || !(MismoPrograma(destino) || !QFileInfo::exists(destino)))
        return true;
    return Quitar(Error);
}
