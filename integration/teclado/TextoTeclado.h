// What a reading becomes as keystrokes, and whether it may be typed at all. Only
// what the window shows is built here (digits, sign, separator, a known unit and
// the chosen keys), from the reading's numbers: nothing the line sent is copied.
#pragma once

#include <QString>

#include "AjustesTeclado.h"
#include "Lectura.h"

// The net weight as typed: the window's decimals, rounded, the given separator,
// a minus sign only when negative (a weight that rounds to 0 has none).
QString PesoTecleado(double Neto, int Decimales, QChar Separador);

// The unit when it is one the scales name ("kg", "g", "lb"...), else "".
QString UnidadTecleable(const QString& Unidad);

// The keystrokes: Tab and Enter as '\t' and '\n', the rest as the characters typed.
// Regional: the operator's decimal separator.
QString TeclasDeLectura(const TLectura& L, const TAjustesTeclado& A, QChar Regional);

// Why this reading is not typed ("" when it is): only a stable weight that the
// scale shows now, on a link that is not lost.
QString MotivoSinTeclear(const TLectura& L);
