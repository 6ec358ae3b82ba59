// Weights as the operator reads them: the pattern "0." plus one "0" per decimal.
#pragma once

#include <QChar>
#include <QString>

// At least one integer digit, exactly Decimales decimals rounded half away from
// zero on the number's 15 significant digits, a leading "-" for negatives (never
// "-0"), no grouping, Separador between integer and decimals. With no decimals
// there is no separator either.
QString FormatoPeso(double Valor, int Decimales, QChar Separador);

// The last few weights formatted, kept: a streaming scale shows the same handful of
// values over and over (net, gross and tare of each reading).
class TFormatosRecientes {
  public:
    QString Formato(double Valor, int Decimales, QChar Separador);

  private:
    struct TEntrada {
        bool Usada = false;
        double Valor = 0;
        int Decimales = 0;
        QChar Separador;
        QString Texto;
    };
    TEntrada FEntradas[4];
    int FSiguiente = 0;
};
