/*
 * Joins two-digit clock parts with the separator found in the locale's short time format.
 */
#include "FormatoHora.h"

#include <QLocale>

QString SeparadorHora() {
    const QString f = QLocale().timeFormat(QLocale::ShortFormat);
    qsizetype i = 0;
    while (i < f.size() && f[i] != u'h' && f[i] != u'H')
        ++i;
    if (i == f.size())
        return QStringLiteral(":");
    while (i < f.size() && (f[i] == u'h' || f[i] == u'H'))
        ++i;
    // "HH.mm" gives "."; a letter, a quote or the format's end right after the hours falls back to
    // ":".
    if (i < f.size() && !f[i].isLetter() && f[i] != u'\'')
        return QString(f[i]);
    return QStringLiteral(":");
}

QString HoraConSegundos(const QTime& Hora) {
    const auto dos = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    const QString sep = SeparadorHora();
    return dos(Hora.hour()) + sep + dos(Hora.minute()) + sep + dos(Hora.second());
}
