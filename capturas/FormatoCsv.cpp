/*
 * Builds the history's CSV bytes in memory: ConstruirCsv opens with CabeceraCsv and appends one
 * FilaCsv per row, so an empty list still gives the header line.
 */
#include "FormatoCsv.h"

QByteArray CabeceraCsv() {
    return QByteArray("\xEF\xBB\xBF"
                      "Num;Fecha;Hora;PesoNeto;Tara;PesoBruto;Unidad;Estado\r\n");
}

QByteArray FilaCsv(const QStringList& Celdas) {
    return Celdas.join(u';').toUtf8() + "\r\n";
}

QByteArray ConstruirCsv(const QList<QStringList>& Filas) {
    QByteArray r = CabeceraCsv();
    for (const QStringList& fila : Filas)
        r += FilaCsv(fila);
    return r;
}

QString NombreCsvPropuesto(const QDateTime& Momento) {
    const QDate d = Momento.date();
    const QTime t = Momento.time();
    // Zero padding keeps names in time order: 5 March 2024 at 09:07 gives
    // pesadas_20240305_0907.csv.
    return QStringLiteral("pesadas_%1%2%3_%4%5.csv")
        .arg(d.year(), 4, 10, QChar(u'0'))
        .arg(d.month(), 2, 10, QChar(u'0'))
        .arg(d.day(), 2, 10, QChar(u'0'))
        .arg(t.hour(), 2, 10, QChar(u'0'))
        .arg(t.minute(), 2, 10, QChar(u'0'));
}
