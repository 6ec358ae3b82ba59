/*
 * Holds keyed notices in one vector and builds the visible line from its last element, so giving a
 * key a new text also moves it to the newest place.
 */
#include "LineaAvisos.h"

#include <algorithm>

bool TLineaAvisos::Poner(const QString& Clave, const QString& Texto) {
    const QString antes = this->Texto();
    std::erase_if(FAvisos, [&](const auto& a) { return a.first == Clave; });
    if (!Texto.isEmpty())
        FAvisos.emplace_back(Clave, Texto);
    return this->Texto() != antes;
}

QString TLineaAvisos::Texto() const {
    if (FAvisos.empty())
        return {};
    // More than one at a time is rare; the rest are counted, not hidden.
    if (FAvisos.size() == 1)
        return FAvisos.back().second;
    // Two notices read "(y 1 aviso más en el terminal)", three read "(y 2 avisos más en el
    // terminal)".
    return FAvisos.back().second + QStringLiteral(" (y %1 aviso%2 más en el terminal)")
                                       .arg(FAvisos.size() - 1)
                                       .arg(FAvisos.size() > 2 ? QStringLiteral("s") : QString());
}
