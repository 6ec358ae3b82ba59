/*
 * Builds the text to type for a scale reading and, separately, the Spanish reason for typing
 * nothing. TeclasDeLectura joins number, unit and extra keys without looking at the reading's
 * state, so whether it may be typed has to be asked of MotivoSinTeclear. No state is kept between
 * calls.
 */
#include "TextoTeclado.h"

#include <cmath>

QString PesoTecleado(double Neto, int Decimales, QChar Separador) {
    const int d = std::max(0, Decimales);
    const double escala = EscalaDecimales(d);
    // Rounding works on the magnitude, so halves go away from zero on both sides and the sign is
    // left for later.
    double v = std::round(std::abs(Neto) * escala) / escala;
    // NaN, infinity or an overflowing product would print as letters; it becomes 0, which also
    // drops the sign.
    if (!std::isfinite(v))
        v = 0;
    QString r = QString::number(v, 'f', d);
    if (d > 0)
        r.replace(u'.', Separador);
    // Tests the rounded v: -0.004 with two decimals gives "0.00", not "-0.00".
    if (Neto < 0 && v != 0)
        r.prepend(u'-');
    return r;
}

QString UnidadTecleable(const QString& Unidad) {
    static const char16_t* const kUnidades[] = {u"kg", u"g",  u"mg",  u"t",   u"tn", u"ton",
                                                u"lb", u"oz", u"ozt", u"dwt", u"ct", u"N"};
    // The match is exact, case included: "KG" gives an empty string.
    for (const char16_t* u : kUnidades)
        if (Unidad == QString::fromUtf16(u))
            return Unidad;
    return {};
}

QString TeclasDeLectura(const TLectura& L, const TAjustesTeclado& A, QChar Regional) {
    const QChar separador = A.Separador == TSeparadorTeclado::Punto  ? QChar(u'.')
                            : A.Separador == TSeparadorTeclado::Coma ? QChar(u',')
                                                                     : Regional;
    const auto extra = [](TTeclaExtra t) {
        return t == TTeclaExtra::Enter ? QStringLiteral("\n")
               : t == TTeclaExtra::Tab ? QStringLiteral("\t")
                                       : QString();
    };
    QString r = extra(A.Antes) + PesoTecleado(L.Neto, L.Decimales, separador);
    // An unlisted unit leaves the number alone, without a trailing space.
    if (const QString u = UnidadTecleable(L.Unidad); A.ConUnidad && !u.isEmpty())
        r += u' ' + u;
    return r + extra(A.Despues);
}

QString MotivoSinTeclear(const TLectura& L) {
    // The link comes first, so a lost one is the reason given even if HayPeso is still set.
    if (L.Enlace == TEnlace::Perdida)
        return QString::fromUtf8("se perdió la conexión con la báscula.");
    if (L.Enlace == TEnlace::SinDatos)
        return QString::fromUtf8("la báscula no envía datos.");
    if (!L.HayPeso)
        return QString::fromUtf8("aún no se ha recibido ningún peso.");
    switch (L.Estado) {
    case TEstadoLectura::Normal:
        return L.Estable ? QString() : QString::fromUtf8("el peso no está estable.");
    case TEstadoLectura::Sobrecarga:
        return QString::fromUtf8("la báscula indica sobrecarga.");
    case TEstadoLectura::BajoCero:
        return QString::fromUtf8("la báscula indica peso bajo cero.");
    case TEstadoLectura::Error:
        return QString::fromUtf8("la báscula indica un error.");
    default:
        break;
    }
    // Any other state, today's or one added later, shows no weight.
    return QString::fromUtf8("la báscula no muestra un peso.");
}
