#include "Lectura.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The value the display shows, as a JSON number: 12.450000001 must not leak out.
QJsonValue Redondeado(double Valor, int Decimales) {
    const double escala = EscalaDecimales(Decimales);
    return std::round(Valor * escala) / escala;
}

// Local time with its offset spelled out ("+01:00", "+00:00"): Qt writes "Z" for a
// zero offset, which reads as "this is UTC" rather than "the PC's clock said so".
// A UTC stamp is written as the PC's local time.
QString HoraIso(const QDateTime& Stamp) {
    const QDateTime Hora = Stamp.timeSpec() == Qt::UTC ? Stamp.toLocalTime() : Stamp;
    const int offset = Hora.offsetFromUtc();
    const int minutos = std::abs(offset) / 60;
    return Hora.toString(u"yyyy-MM-ddTHH:mm:ss.zzz") + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutos / 60, 2, 10, QChar(u'0'))
               .arg(minutos % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString TextoEnlace(TEnlace E) {
    switch (E) {
    case TEnlace::Conectado:
        return QStringLiteral("conectado");
    case TEnlace::SinDatos:
        return QStringLiteral("sin_datos");
    case TEnlace::Perdida:
        return QStringLiteral("perdida");
    case TEnlace::Desconectado:
        break;
    }
    return QStringLiteral("desconectado");
}

QJsonObject LecturaJson(const TLectura& L, const QDateTime& Ahora) {
    QJsonObject o;
    const QJsonValue nulo(QJsonValue::Null);
    // A weight the scale no longer shows is no number for other programs either.
    const bool pesos = L.HayPeso && L.Estado == TEstadoLectura::Normal;
    o[u"neto"] = pesos ? Redondeado(L.Neto, L.Decimales) : nulo;
    o[u"bruto"] = pesos ? Redondeado(L.Bruto, L.Decimales) : nulo;
    o[u"tara"] = pesos ? Redondeado(L.Tara, L.Decimales) : nulo;
    o[u"unidad"] = L.Unidad;
    o[u"estable"] = pesos && L.Estable;
    o[u"estado"] = NombreEstado(L.Estado);
    o[u"trama"] = L.Trama;
    o[u"hora"] = L.HayPeso ? QJsonValue(HoraIso(L.Hora)) : nulo;
    o[u"conectado"] = L.Conectado;
    o[u"puerto"] = L.Puerto;
    o[u"conexion"] = TextoEnlace(L.Enlace);
    // A clock set back must not make a reading younger than new.
    o[u"edad_ms"] = L.HayPeso ? QJsonValue(std::max<qint64>(0, L.Hora.msecsTo(Ahora))) : nulo;
    return o;
}

QString NombreEstado(TEstadoLectura Estado) {
    switch (Estado) {
    case TEstadoLectura::Sobrecarga:
        return QStringLiteral("sobrecarga");
    case TEstadoLectura::BajoCero:
        return QStringLiteral("bajo_cero");
    case TEstadoLectura::Error:
        return QStringLiteral("error");
    case TEstadoLectura::NoEsPeso:
        return QStringLiteral("no_es_peso");
    case TEstadoLectura::FormatoNoReconocido:
        return QStringLiteral("formato_no_reconocido");
    case TEstadoLectura::Normal:
        break;
    }
    return QStringLiteral("normal");
}

QString MotivoSinCaptura(const TLectura& L) {
    switch (L.Estado) {
    case TEstadoLectura::Sobrecarga:
        return QString::fromUtf8("La báscula indica sobrecarga.");
    case TEstadoLectura::BajoCero:
        return QString::fromUtf8("La báscula indica peso bajo cero.");
    case TEstadoLectura::Error:
        return QString::fromUtf8("La báscula indica un error.");
    case TEstadoLectura::NoEsPeso:
        return QString::fromUtf8("La báscula no muestra un peso.");
    case TEstadoLectura::FormatoNoReconocido:
        return QString::fromUtf8("Las tramas recibidas no se pueden leer con seguridad.");
    case TEstadoLectura::Normal:
        break;
    }
    if (!L.HayPeso)
        return QString::fromUtf8("Aún no se ha recibido ningún peso.");
    if (!L.Estable)
        return QString::fromUtf8("El peso no está estable.");
    return {};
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
    const QString estabilidad = C.Estable ? QStringLiteral("Estable") : QStringLiteral("Inestable");
    o[u"estabilidad"] = estabilidad;
    // The key's old name, kept for one release: "estado" of a reading is its display state.
    o[u"estado"] = estabilidad;
    return o;
}

double EscalaDecimales(int Decimales) {
    static constexpr double kEscalas[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    return Decimales >= 0 && Decimales < 7 ? kEscalas[Decimales] : std::pow(10.0, Decimales);
}
