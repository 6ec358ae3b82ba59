// The table every family's reference rows run through: each frame read under the
// automatic reading, under its family's protocol and under every other protocol,
// whole and one character at a time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "Familia.h"
#include "Grabadora.h"


using E = TEstabilidadTrama;
using S = TEstadoPeso;

enum class TQue : std::uint8_t { Peso, Estado, Nada };

struct Fila {
    const char16_t* bytes; // as they arrive, framing included
    TQue que;
    double neto = 0;
    const char16_t* unidad = u"xx"; // "xx": the frame names none, the current one stays
    E estabilidad = E::Historial;
    double tara = 0;  // as shown: the tare the frame carries
    double bruto = 0; // as shown
    S estado = S::Peso;
    // The weight's decimals come from the protocol's setting: the automatic reading,
    // which has none, reads nothing from it.
    bool soloProtocolo = false;
};

inline Fila P(const char16_t* b, double peso, const char16_t* unidad, E e) {
    return {b, TQue::Peso, peso, unidad, e, 0, peso};
}
// A net weight of a scale tared on its own keypad, with the tare its frame carries.
inline Fila PN(const char16_t* b, double neto, const char16_t* unidad, E e, double tara) {
    return {b, TQue::Peso, neto, unidad, e, tara, neto + tara};
}
inline Fila X(const char16_t* b, S estado) {
    return {b, TQue::Estado, 0, u"xx", E::Historial, 0, 0, estado};
}
inline Fila N(const char16_t* b) {
    return {b, TQue::Nada};
}
// A weight whose decimals the frame does not send.
inline Fila SinAuto(Fila f) {
    f.soloProtocolo = true;
    return f;
}

struct TRegistro {
    std::vector<TLectura> lecturas;
    std::vector<TEstadoPeso> estados;
};

using Pr = TProtocoloBascula;

// A fresh parser with the unit "xx", fed the bytes in one piece.
inline TRegistro Leer(const String& bytes, TBasculaParser& p) {
    TRegistro r;
    p.SetUnidad(u"xx");
    p.OnPeso = [&](TBasculaParser*, double neto, double bruto, double tara, bool estable,
                   const String& unidad, const String& trama) {
        r.lecturas.push_back({neto, bruto, tara, estable, unidad, trama});
    };
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String&) { r.estados.push_back(e); };
    p.FeedData(bytes);
    return r;
}

// The same bytes in pieces of one character: the framing waits for what it needs.
inline void CompararPorPiezas(const Fila& f, const TRegistro& entero, Pr protocolo,
                              const TOpcionesXk3190& xk = {}) {
    TBasculaParser p;
    p.SetProtocolo(protocolo);
    p.SetOpcionesXk3190(xk);
    TRegistro r;
    p.SetUnidad(u"xx");
    p.OnPeso = [&](TBasculaParser*, double neto, double bruto, double tara, bool estable,
                   const String& unidad, const String& trama) {
        r.lecturas.push_back({neto, bruto, tara, estable, unidad, trama});
    };
    p.OnEstado = [&](TBasculaParser*, TEstadoPeso e, const String&) { r.estados.push_back(e); };
    for (const char16_t* c = f.bytes; *c; ++c)
        p.FeedData(String(1, *c));
    ASSERT_EQ(r.lecturas.size(), entero.lecturas.size()) << U8(f.bytes);
    EXPECT_EQ(r.estados, entero.estados) << U8(f.bytes);
    for (std::size_t i = 0; i < r.lecturas.size(); ++i) {
        EXPECT_EQ(r.lecturas[i].neto, entero.lecturas[i].neto) << U8(f.bytes);
        EXPECT_EQ(r.lecturas[i].trama, entero.lecturas[i].trama) << U8(f.bytes);
    }
}

// xk: what the XK3190 protocols are told about the indicator.
inline void Comprobar(const Fila& f, Pr protocolo = Pr::pbAuto, const TOpcionesXk3190& xk = {}) {
    TBasculaParser p;
    p.SetProtocolo(protocolo);
    p.SetOpcionesXk3190(xk);
    const TRegistro r = Leer(f.bytes, p);
    CompararPorPiezas(f, r, protocolo, xk);
    const std::string nombre = U8(f.bytes) + " #" + std::to_string(static_cast<int>(protocolo));
    switch (f.que) {
    case TQue::Nada:
        EXPECT_TRUE(r.lecturas.empty()) << nombre;
        EXPECT_TRUE(r.estados.empty()) << nombre;
        return;
    case TQue::Estado:
        EXPECT_TRUE(r.lecturas.empty()) << nombre;
        ASSERT_EQ(r.estados.size(), 1u) << nombre;
        EXPECT_EQ(r.estados[0], f.estado) << nombre;
        EXPECT_EQ(p.Estado(), f.estado) << nombre;
        return;
    case TQue::Peso:
        break;
    }
    EXPECT_TRUE(r.estados.empty()) << nombre;
    ASSERT_EQ(r.lecturas.size(), 1u) << nombre;
    const TLectura& l = r.lecturas[0];
    EXPECT_DOUBLE_EQ(l.neto, f.neto) << nombre;
    EXPECT_DOUBLE_EQ(l.tara, f.tara) << nombre;
    EXPECT_DOUBLE_EQ(l.bruto, f.bruto) << nombre;
    EXPECT_EQ(l.unidad, f.unidad) << nombre;
    // A fresh parser's history never says stable: only the frame can.
    EXPECT_EQ(l.estable, f.estabilidad == E::Estable) << nombre;
    EXPECT_EQ(p.EnMovimiento(), f.estabilidad == E::Movimiento) << nombre;
    EXPECT_EQ(p.HistorialCount(), f.estabilidad == E::Estable ? 0 : 1) << nombre;
    EXPECT_EQ(p.Estado(), S::Peso) << nombre;
}

// Rows of one family (pbAuto: of none): the automatic reading and the family's own
// protocol read each as documented, every other family's protocol reads nothing.
// A frame that reads something is one of its family's; no other family takes it as
// its own.
// Familias: the protocols whose family the frames are (some frames are laid out
// alike by two families' manuals).
inline void ComprobarFamilias(std::initializer_list<Pr> familias, std::initializer_list<Fila> filas) {
    for (const Fila& f : filas) {
        Comprobar(f.soloProtocolo && f.que == TQue::Peso ? N(f.bytes) : f, Pr::pbAuto);
        for (Pr otra : kProtocolosDeFamilia) {
            const bool suya = std::find(familias.begin(), familias.end(), otra) != familias.end();
            Comprobar(suya ? f : N(f.bytes), otra);
            TBasculaParser p;
            p.SetProtocolo(otra);
            p.FeedData(f.bytes);
            if (!suya) {
                EXPECT_EQ(p.TramasDeLaFamilia(), 0u) << U8(f.bytes) << static_cast<int>(otra);
            } else if (f.que != TQue::Nada) {
                EXPECT_EQ(p.TramasDeLaFamilia(), 1u) << U8(f.bytes);
            }
        }
    }
}

inline void ComprobarFamilia(Pr familia, std::initializer_list<Fila> filas) {
    ComprobarFamilias({familia}, filas);
}

// Rows as the automatic reading takes them, where the family's own protocol (Aparte)
// reads more (its letters' meaning is known there): that protocol has its own table,
// every other reads nothing.
inline void ComprobarEnAuto(Pr Aparte, std::initializer_list<Fila> filas) {
    for (const Fila& f : filas) {
        Comprobar(f, Pr::pbAuto);
        for (Pr otra : kProtocolosDeFamilia)
            if (otra != Aparte)
                Comprobar(N(f.bytes), otra);
    }
}

