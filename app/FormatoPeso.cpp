#include "FormatoPeso.h"

#include <charconv>
#include <cmath>
#include <string>

QString FormatoPeso(double Valor, int Decimales, QChar Separador) {
    if (Decimales < 0)
        Decimales = 0;
    if (!std::isfinite(Valor))
        return QString::number(Valor);
    // Round the decimal digits a person would read (15 significant ones), not
    // the binary value: 12.345 shows as 12.35 with two decimals.
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(Valor),
                                 std::chars_format::scientific, 14);
    const std::string sci(buf, r.ptr);
    const auto e = sci.find('e');
    std::string digitos = sci.substr(0, 1) + sci.substr(2, e - 2); // 15 digits
    const int exponente = std::stoi(sci.substr(e + 1));

    // Place the digits at positions 10^exponente ... and cut at 10^-Decimales.
    // entero holds every digit from the units' place down to the last decimal kept.
    const int guardados = exponente + 1 + Decimales; // digits kept from the first
    std::string entero;
    bool subir = false;
    if (guardados <= 0) {
        entero = "0";
        subir = guardados == 0 && digitos[0] >= '5';
    } else {
        if (static_cast<int>(digitos.size()) < guardados)
            digitos.append(static_cast<std::size_t>(guardados) - digitos.size(), '0');
        entero = digitos.substr(0, static_cast<std::size_t>(guardados));
        subir = static_cast<int>(digitos.size()) > guardados && digitos[guardados] >= '5';
    }
    if (subir) {
        int i = static_cast<int>(entero.size()) - 1;
        while (i >= 0 && entero[i] == '9')
            entero[i--] = '0';
        if (i >= 0)
            ++entero[i];
        else
            entero.insert(entero.begin(), '1');
    }
    // Pad on the left so there is at least one integer digit.
    if (static_cast<int>(entero.size()) < Decimales + 1)
        entero.insert(0, static_cast<std::size_t>(Decimales + 1) - entero.size(), '0');
    std::string parteEntera = entero.substr(0, entero.size() - static_cast<std::size_t>(Decimales));
    const std::string parteDecimal = entero.substr(parteEntera.size());
    const auto inicio = parteEntera.find_first_not_of('0');
    parteEntera = inicio == std::string::npos ? "0" : parteEntera.substr(inicio);

    QString s = QString::fromLatin1(parteEntera.data(), static_cast<qsizetype>(parteEntera.size()));
    if (Decimales > 0)
        s += Separador + QString::fromLatin1(parteDecimal.data(),
                                             static_cast<qsizetype>(parteDecimal.size()));
    const bool cero = entero.find_first_not_of('0') == std::string::npos;
    if (Valor < 0 && !cero)
        s.prepend(u'-');
    return s;
}

QString TFormatosRecientes::Formato(double Valor, int Decimales, QChar Separador) {
    // -0.0 finds 0.0, which reads the same; NaN finds nothing and is formatted anew.
    for (const TEntrada& e : FEntradas)
        if (e.Usada && e.Valor == Valor && e.Decimales == Decimales && e.Separador == Separador)
            return e.Texto;
    TEntrada& e = FEntradas[FSiguiente];
    FSiguiente = (FSiguiente + 1) % 4;
    e = {true, Valor, Decimales, Separador, FormatoPeso(Valor, Decimales, Separador)};
    return e.Texto;
}
