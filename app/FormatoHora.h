// Clock times as the operator reads them: 24-hour, two digits each, joined by
// the time separator of the regional settings.
#pragma once

#include <QString>
#include <QTime>

// The separator after the hours in the locale's short time format; ":" when the
// format shows none.
QString SeparadorHora();

// "hh:nn:ss" with SeparadorHora() between the parts.
QString HoraConSegundos(const QTime& Hora);
