// What one frame says, as a family's decoder reads it: a weight, a state that is no
// weight, or nothing to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The scale's own word that its display holds no weight: the number it may send
// with it is a filler and never reaches the operator as a weight. FormatoNoReconocido
// is the reader's, not the scale's: frames keep coming that the automatic reading
// cannot read with confidence, so what the display shows is not the scale's weight.
enum class TEstadoPeso : std::uint8_t {
    Peso,
    Sobrecarga,
    BajoCero,
    Error,
    NoEsPeso,
    FormatoNoReconocido,
};

// How a reading's stability is known: from the frame, or from the recent weights.
// A frame that says "moving" is never made stable by the history.
enum class TEstabilidadTrama : std::uint8_t { Historial, Estable, Movimiento };

struct TLecturaTrama {
    enum class TClase : std::uint8_t {
        Nada, // the frame is placed, but carries neither weight nor state
        Peso,
        Estado, // Estado names it
    };
    // The small fields lie together, so a reading is 64 bytes, cleared for each frame
    // with a few wide stores.
    TClase Clase = TClase::Nada;
    TEstadoPeso Estado = TEstadoPeso::Peso;
    TEstabilidadTrama Estabilidad = TEstabilidadTrama::Historial;
    bool Neto = false;    // the weight is net of a tare the scale holds
    bool ConTara = false; // the frame carries that tare
    bool Cifras = false;  // Cifras and Negativo: the number's place, below
    bool Negativo = false;
    // Nothing read, and the frame holds a number or a code that no rule of the
    // automatic reading places: a format it does not know.
    bool Dudosa = false;
    double Peso = 0;
    double Tara = 0;
    std::u16string_view Unidad; // a literal; empty keeps the current unit

    // Where the number lies, for frames whose layout may be read again from its
    // digits alone, and its sign (Negativo); Cifras false when the number is not
    // plain digits there.
    std::size_t Inicio = 0, Fin = 0, Separador = 0;

    void PonerEstado(TEstadoPeso E) {
        Clase = TClase::Estado;
        Estado = E;
    }
};
