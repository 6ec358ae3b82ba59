#include "Lectura.h"

#include <QJsonValue>
#include <cmath>

namespace {

// The value the display shows, as a JSON number: 12.450000001 must not leak out.
QJsonValue Redondeado(double Valor, int Decimales) {
    const double escala = std::pow(10.0, Decimales);
    return std::round(Valor * escala) / escala;
}

} // namespace

QJsonObject LecturaJson(const TLectura& L) {
    QJsonObject o;
    const QJsonValue nulo(QJsonValue::Null);
    o[u"neto"] = L.HayPeso ? Redondeado(L.Neto, L.Decimales) : nulo;
    o[u"bruto"] = L.HayPeso ? Redondeado(L.Bruto, L.Decimales) : nulo;
    o[u"tara"] = L.HayPeso ? Redondeado(L.Tara, L.Decimales) : nulo;
    o[u"unidad"] = L.Unidad;
    o[u"estable"] = L.Estable;
    o[u"trama"] = L.Trama;
    o[u"hora"] =
        L.HayPeso
            ? QJsonValue(L.Hora.toOffsetFromUtc(L.Hora.offsetFromUtc()).toString(Qt::ISODateWithMs))
            : nulo;
    o[u"conectado"] = L.Conectado;
    o[u"puerto"] = L.Puerto;
    return o;
}

QJsonObject CapturaJson(const TCaptura& C) {
    QJsonObject o;
    o[u"numero"] = C.Numero;
    o[u"fecha"] = C.Momento.date().toString(u"yyyy-MM-dd");
    o[u"hora"] = C.Momento.time().toString(u"HH:mm:ss");
    o[u"neto"] = Redondeado(C.Neto, C.Decimales);
    o[u"tara"] = Redondeado(C.Tara, C.Decimales);
    o[u"bruto"] = Redondeado(C.Bruto, C.Decimales);
    o[u"unidad"] = C.Unidad;
    o[u"estable"] = C.Estable;
    o[u"estado"] = C.Estable ? QStringLiteral("Estable") : QStringLiteral("Inestable");
    return o;
}
