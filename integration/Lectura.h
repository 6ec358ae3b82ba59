// What the window tells the integration about the scale, and how other programs
// see it as JSON.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "Captura.h"

// What the scale's display holds: a weight, or a state that is none (overload, under
// zero, an error, a count or a tare shown).
// FormatoNoReconocido: frames keep coming that the automatic reading cannot read with
// confidence, so the display holds no weight of the scale's either.
enum class TEstadoLectura : quint8 {
    Normal,
    Sobrecarga,
    BajoCero,
    Error,
    NoEsPeso,
    FormatoNoReconocido,
};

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
    // Not Normal: the weights above are the last ones shown, no longer the scale's.
    TEstadoLectura Estado = TEstadoLectura::Normal;
    QString Trama; // the frame as the "ÚLTIMA TRAMA" label shows it
    // Decoded from received text, not raised by an operator's zero or tare.
    bool Recibida = false;
    // When it was displayed. Written as local time; a UTC stamp, the cheap one to
    // take for every frame, is turned into local time only when written.
    QDateTime Hora;
    bool Conectado = false;
    QString Puerto;
    int Decimales = 3; // weights are rounded to this many decimals in JSON
    TEnlace Enlace = TEnlace::Desconectado;
};

// neto, bruto, tara (numbers, or null before any reading and while the scale shows
// no weight), unidad, estable, estado ("normal", "sobrecarga", "bajo_cero", "error",
// "no_es_peso", "formato_no_reconocido"), trama, hora (ISO 8601 with the UTC offset, null before
// any reading), conectado, puerto, conexion (TextoEnlace), edad_ms (how old the reading is at
// Ahora, null before any).
QJsonObject LecturaJson(const TLectura& L,
                        const QDateTime& Ahora = QDateTime::currentDateTimeUtc());

// The name of a state in JSON.
QString NombreEstado(TEstadoLectura Estado);

// Why a capture asked for by another program is refused now ("" when it is not):
// it captures only a stable weight.
QString MotivoSinCaptura(const TLectura& L);

// Ten to the power Decimales: the scale weights are rounded on. The usual ones are
// looked up, as readings are compared and written hundreds of times a second.
double EscalaDecimales(int Decimales);

// numero, fecha ("yyyy-MM-dd"), hora ("HH:mm:ss"), neto, tara, bruto (numbers),
// unidad, estable (bool), estabilidad ("Estable" or "Inestable"), and estado, the same
// under its old name.
QJsonObject CapturaJson(const TCaptura& C);
