// What the window tells the integration about the scale, and how other programs
// see it as JSON.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// How the scale's link stands, as other programs read it ("conexion").
enum class TEnlace { Desconectado, Conectado, SinDatos, Perdida };
// "desconectado", "conectado", "sin_datos", "perdida".
QString TextoEnlace(TEnlace E);

// The reading on display, or the state before the first one (HayPeso false: the
// weights are null in JSON).
struct TLectura {
    bool HayPeso = false;
    double Neto = 0;
    double Bruto = 0;
    double Tara = 0;
    QString Unidad;
    bool Estable = false;
    QString Trama;  // the frame as the "ÚLTIMA TRAMA" label shows it
    // When it was displayed. Written as local time; a UTC stamp, the cheap one to
    // take for every frame, is turned into local time only when written.
    QDateTime Hora;
    bool Conectado = false;
    QString Puerto;
    int Decimales = 3; // weights are rounded to this many decimals in JSON
    TEnlace Enlace = TEnlace::Desconectado;
};

// neto, bruto, tara (numbers, or null before any reading), unidad, estable, trama,
// hora (ISO 8601 with the UTC offset, null before any reading), conectado, puerto,
// conexion (TextoEnlace), edad_ms (how old the reading is at Ahora, null before any).
QJsonObject LecturaJson(const TLectura& L,
                        const QDateTime& Ahora = QDateTime::currentDateTimeUtc());

// Ten to the power Decimales: the scale weights are rounded on. The usual ones are
// looked up, as readings are compared and written hundreds of times a second.
double EscalaDecimales(int Decimales);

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

// numero, fecha ("yyyy-MM-dd"), hora ("HH:mm:ss"), neto, tara, bruto (numbers),
// unidad, estable (bool), estado ("Estable" or "Inestable").
QJsonObject CapturaJson(const TCaptura& C);
