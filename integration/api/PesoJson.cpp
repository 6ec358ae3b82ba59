#include "PesoJson.h"

#include <QJsonDocument>
#include <algorithm>
#include <charconv>

void TPesoJson::Poner(const TLectura& L) {
    FLectura = L;
    FHecho = false;
}

void TPesoJson::Hacer() {
    FHecho = true;
    FConEdad = false;
    // Made at the reading's own moment, its age is 0: the one place to write the
    // real age into. A string value cannot hold the key: its quotes are escaped.
    const QByteArray j =
        QJsonDocument(LecturaJson(FLectura, FLectura.Hora)).toJson(QJsonDocument::Compact);
    static constexpr QByteArrayView Clave = "\"edad_ms\":0";
    // Without a time of its own the reading's age stays what LecturaJson says, 0.
    const qsizetype i = FLectura.HayPeso && FLectura.Hora.isValid() ? j.indexOf(Clave) : -1;
    if (i < 0) {
        FAntes = j;
        FDespues.clear();
        return;
    }
    FConEdad = true;
    FHoraMs = FLectura.Hora.toMSecsSinceEpoch();
    FAntes = j.first(i + Clave.size() - 1);
    FDespues = j.sliced(i + Clave.size());
}

QByteArray TPesoJson::Cuerpo(qint64 AhoraMs) {
    if (!FHecho)
        Hacer();
    if (!FConEdad)
        return FAntes;
    // A clock set back must not make a reading younger than new.
    const qint64 edad = std::max<qint64>(0, AhoraMs - FHoraMs);
    char cifras[24];
    const auto fin = std::to_chars(cifras, cifras + sizeof cifras, edad).ptr;
    QByteArray r;
    r.reserve(FAntes.size() + (fin - cifras) + FDespues.size());
    r.append(FAntes).append(cifras, fin - cifras).append(FDespues);
    return r;
}
