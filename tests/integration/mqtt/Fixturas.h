// Small readings and captures for the MQTT tests.
#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "Lectura.h"
#include "PublicadorMqtt.h"

// Gross is always net plus the fixed 0.5 tare: a Neto of 2 gives a Bruto of 2.5.
inline TLectura UnaLectura(double Neto, bool Estable = true) {
    TLectura l;
    l.HayPeso = true;
    l.Neto = Neto;
    l.Bruto = Neto + 0.5;
    l.Tara = 0.5;
    l.Unidad = QStringLiteral("kg");
    l.Estable = Estable;
    l.Trama = QStringLiteral("ST,GS,%1kg").arg(Neto);
    l.Hora = QDateTime::currentDateTime();
    l.Conectado = true;
    l.Puerto = QStringLiteral("/dev/ttyUSB0");
    return l;
}

// Everything follows from Numero, so captures can be told apart and predicted: number 1 is taken
// at 10:00:01 with net 11, tare 1 and gross 12.
inline TCaptura UnaCaptura(int Numero) {
    TCaptura c;
    c.Numero = Numero;
    c.Momento = QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)).addSecs(Numero);
    c.Neto = 10 + Numero;
    c.Tara = 1;
    c.Bruto = 11 + Numero;
    c.Unidad = QStringLiteral("kg");
    c.Estable = true;
    return c;
}

// A payload that is not a JSON object gives an empty one, whose missing numbers then read as 0.
inline QJsonObject Objeto(const QString& Carga) {
    return QJsonDocument::fromJson(Carga.toUtf8()).object();
}

// A broker of the tests' own, on loopback, under this topic.
inline TAjustesMqtt AjustesLocales(quint16 Puerto, const QString& Tema) {
    TAjustesMqtt a;
    a.Host = QStringLiteral("127.0.0.1");
    a.Puerto = Puerto;
    a.Tema = Tema;
    return a;
}
