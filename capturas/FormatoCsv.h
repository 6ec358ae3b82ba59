// The capture history as a CSV file: UTF-8 with a byte-order mark, ";" between
// fields, CR LF after every line, cells exactly as the list shows them.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The header line, then one line per row in the order given.
QByteArray ConstruirCsv(const QList<QStringList>& Filas);

// The byte-order mark and the header line, which open every such file.
QByteArray CabeceraCsv();
// One row: the cells joined by ";" and ended by CR LF.
QByteArray FilaCsv(const QStringList& Celdas);

// "pesadas_yyyymmdd_hhnn.csv" for the given local time.
QString NombreCsvPropuesto(const QDateTime& Momento);
