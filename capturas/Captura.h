// A capture, as the history's list holds it and every program it is passed on to
// (capture log, API, MQTT) receives it.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// One row of the capture history, numbered as in the list.
struct TCaptura {
    int Numero = 0;
    QDateTime Momento; // local date and time of the row
    double Neto = 0;
    double Tara = 0;
    double Bruto = 0;
    QString Unidad;
    bool Estable = false;
    int Decimales = 3;
    // The row's eight cells exactly as the list shows them (and the CSV export
    // writes them): Num, Fecha, Hora, PesoNeto, Tara, PesoBruto, Unidad, Estado.
    QStringList Celdas;
};
