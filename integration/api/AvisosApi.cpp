#include "AvisosApi.h"

void TAvisosApi::Aviso(const QString& Clase, const QString& Texto, qint64 AhoraMs) {
    auto it = Clases_.find(Clase);
    if (it != Clases_.end() && AhoraMs - it->Ultimo < IntervaloAvisosMs) {
        ++it->Omitidos;
        return;
    }
    QString linea = QStringLiteral("[API] ") + Texto;
    if (it != Clases_.end() && it->Omitidos > 0)
        linea += QStringLiteral(" (y %1 más omitidas)").arg(it->Omitidos);
    Clases_[Clase] = TEstado{AhoraMs, 0};
    if (Linea_)
        Linea_(linea);
}

void TAvisosApi::Siempre(const QString& Texto) {
    if (Linea_)
        Linea_(QStringLiteral("[API] ") + Texto);
}
