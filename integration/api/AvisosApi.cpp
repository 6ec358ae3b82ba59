/*
 * Limits the lines of each kind by remembering when one last went out.
 */
#include "AvisosApi.h"

void TAvisosApi::Aviso(const QString& Clase, const QString& Texto, qint64 AhoraMs) {
    auto it = FClases.find(Clase);
    // Omitted lines leave Ultimo alone: of lines at 0, 400 and 1000 ms, the third goes out and
    // reports one omitted.
    if (it != FClases.end() && AhoraMs - it->Ultimo < IntervaloAvisosMs) {
        ++it->Omitidos;
        return;
    }
    QString linea = QStringLiteral("[API] ") + Texto;
    if (it != FClases.end() && it->Omitidos > 0)
        linea += QStringLiteral(" (y %1 más omitidas)").arg(it->Omitidos);
    FClases[Clase] = TEstado{AhoraMs, 0};
    if (FLinea)
        FLinea(linea);
}

void TAvisosApi::Siempre(const QString& Texto) {
    if (FLinea)
        FLinea(QStringLiteral("[API] ") + Texto);
}
