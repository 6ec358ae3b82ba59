// What the keyboard output does: when it types, what it types and how fast. The
// values as the [Integracion] section writes them are read and written here too.
#pragma once

#include <QString>

// The key pressed before or after the weight.
enum class TTeclaExtra { Nada, Enter, Tab };
// The decimal separator typed: the operator's regional one, or a chosen one.
enum class TSeparadorTeclado { Regional, Punto, Coma };

struct TAjustesTeclado {
    // What starts a typing; several may be on.
    static constexpr int DisparoTecla = 1;     // the hot key
    static constexpr int DisparoCaptura = 2;   // each hands-free capture
    static constexpr int DisparoImpresion = 4; // a reading after a silence (the scale's PRINT key)
    static constexpr int PausaPorDefecto = 4;  // ms between keystrokes
    static constexpr int PausaMaxima = 1000;

    bool Activo = false;
    int Disparo = DisparoTecla;
    QString Tecla = QStringLiteral("F9");
    TSeparadorTeclado Separador = TSeparadorTeclado::Regional;
    bool ConUnidad = false;
    TTeclaExtra Antes = TTeclaExtra::Nada;
    TTeclaExtra Despues = TTeclaExtra::Enter;
    int PausaMs = PausaPorDefecto;

    bool operator==(const TAjustesTeclado&) const = default;
};

// TecladoDisparo: "Tecla", "Captura", "Impresion" joined by commas. Unknown words
// are skipped; an empty list means none.
QString TextoDisparo(int Disparo);
int LeerDisparo(const QString& Texto);
// TecladoFormato: the separator ("regional", "punto" or "coma"), then "unidad"
// when the unit follows the number.
QString TextoFormato(TSeparadorTeclado Separador, bool ConUnidad);
void LeerFormato(const QString& Texto, TSeparadorTeclado& Separador, bool& ConUnidad);
// TecladoAntes, TecladoDespues: "Nada", "Enter" or "Tab"; anything else keeps Valor.
QString TextoTeclaExtra(TTeclaExtra Tecla);
void LeerTeclaExtra(const QString& Texto, TTeclaExtra& Valor);
// The hot keys offered: F1 to F12. A name is taken case-blind, "" when it is none of them.
QString NombreTecla(const QString& Texto);
