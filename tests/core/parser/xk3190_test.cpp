// The XK3190 / XK3118 indicators against their manuals: each format's example frames and
// frames built from its field tables, through the automatic reading, through the
// family's protocols with what the user tells them, and as nothing through every other
// family's protocol.
#include <gtest/gtest.h>

#include "Familia.h"
#include "TablaReferencia.h"

namespace {

using O = TOrdenIgual;

TOpcionesXk3190 Opciones(O orden, bool a22 = false, int direccion = 1, int decimales = 2) {
    TOpcionesXk3190 o;
    o.Orden = orden;
    o.A22 = a22;
    o.Direccion = direccion;
    o.Decimales = decimales;
    return o;
}

const TOpcionesXk3190 kInvertido = Opciones(O::Invertido);
const TOpcionesXk3190 kNormal = Opciones(O::Normal);

// One frame: what the automatic reading gives, what the family's protocol told xk
// gives, and nothing through the other families' protocols (told nothing), none of
// which takes the frame for its own.
struct FilaXk {
    Fila enAuto;
    Fila enPropio; // the same bytes
    TOpcionesXk3190 xk = {};
};

FilaXk Igual(const Fila& f, TOpcionesXk3190 xk = {}) {
    return {f, f, xk};
}
// Read under the protocol alone: the automatic reading cannot tell.
FilaXk SoloPropio(const Fila& f, TOpcionesXk3190 xk = {}) {
    return {N(f.bytes), f, xk};
}

void ComprobarXk(Pr propio, std::initializer_list<FilaXk> filas) {
    for (const FilaXk& f : filas) {
        Comprobar(f.enAuto, Pr::pbAuto);
        Comprobar(f.enPropio, propio, f.xk);
        for (Pr otra : kProtocolosDeFamilia) {
            if (otra == propio)
                continue;
            Comprobar(N(f.enPropio.bytes), otra);
            TBasculaParser p;
            p.SetProtocolo(otra);
            p.FeedData(f.enPropio.bytes);
            EXPECT_EQ(p.TramasDeLaFamilia(), 0u) << U8(f.enPropio.bytes) << static_cast<int>(otra);
        }
        if (f.enPropio.que != TQue::Nada) {
            TBasculaParser p;
            p.SetProtocolo(propio);
            p.SetOpcionesXk3190(f.xk);
            p.FeedData(f.enPropio.bytes);
            EXPECT_EQ(p.TramasDeLaFamilia(), 1u) << U8(f.enPropio.bytes);
        }
    }
}

// Everything a parser reports for Bytes fed whole, as weights (0 for a state).
std::vector<double> Lecturas(Pr protocolo, const String& bytes, const TOpcionesXk3190& xk = {}) {
    TBasculaParser p;
    p.SetProtocolo(protocolo);
    p.SetOpcionesXk3190(xk);
    std::vector<double> r;
    p.OnPeso = [&](TBasculaParser*, double, double bruto, double, bool, const String&,
                   const String&) { r.push_back(bruto); };
    p.FeedData(bytes);
    return r;
}

} // namespace

// The 12-byte frame: sign, six digits, the decimals digit, the XOR of them all; frames
// follow each other with no line end.
TEST(Xk3190, TramaDeDoceBytes) {
    ComprobarXk(Pr::pbXk3190Continuo,
                {
                    Igual(P(u"\x02+00200021B\x03", 20, u"xx", E::Historial)),
                    Igual(P(u"\x02+00123421D\x03", 12.34, u"xx", E::Historial)),
                    Igual(P(u"\x02-000500119\x03", -50, u"xx", E::Historial)),
                    Igual(P(u"\x02+000000318\x03", 0, u"xx", E::Historial)),
                    // Four decimals; no decimals.
                    Igual(P(u"\x02+00123441B\x03", 0.1234, u"xx", E::Historial)),
                    Igual(P(u"\x02+00123401F\x03", 1234, u"xx", E::Historial)),
                    // Checksums that fail: dropped.
                    Igual(N(u"\x02+00123421E\x03")),
                    Igual(N(u"\x02+00123431D\x03")),
                });
}

// Answers of the command mode, from the address the protocol is set to; the automatic
// reading takes any address. Gross and net are weights, the tare is not the load,
// the handshake, a request seen on the line and an unknown command carry none.
TEST(Xk3190, ModoComandos) {
    ComprobarXk(Pr::pbXk3190Comandos, {
                                          Igual(P(u"\x02"
                                                  u"AB+00123421E\x03",
                                                  12.34, u"xx", E::Historial)),
                                          Igual(X(u"\x02"
                                                  u"AC+000200219\x03",
                                                  S::NoEsPeso)),
                                          Igual({u"\x02"
                                                 u"AD-00050011C\x03",
                                                 TQue::Peso, -50, u"xx", E::Historial, 0, -50}),
                                          // The H2B's eight digits.
                                          Igual(P(u"\x02"
                                                  u"AB+0012345621D\x03",
                                                  1234.56, u"xx", E::Historial)),
                                          Igual(N(u"\x02"
                                                  u"AA00\x03")),
                                          Igual(N(u"\x02"
                                                  u"A\x04"
                                                  u"45\x03")),
                                          Igual(N(u"\x02"
                                                  u"AB03\x03")),
                                          Igual(N(u"\x02"
                                                  u"A071\x03")),
                                          Igual(N(u"\x02"
                                                  u"K07;\x03")),
                                          // Another address: read by the automatic reading, and by
                                          // the protocol only when set to it.
                                          {P(u"\x02"
                                             u"BB+00123421D\x03",
                                             12.34, u"xx", E::Historial),
                                           N(u"\x02"
                                             u"BB+00123421D\x03"),
                                           Opciones(O::Invertido, false, 1)},
                                          Igual(P(u"\x02"
                                                  u"BB+00123421D\x03",
                                                  12.34, u"xx", E::Historial),
                                                Opciones(O::Invertido, false, 2)),
                                          // A checksum that fails.
                                          Igual(N(u"\x02"
                                                  u"AB+00123421F\x03")),
                                      });
}

// The 15-byte "W" frame: the checksum after "kg" is no digit; over and under range are
// nine blanks, OL or LO and their checksum.
TEST(Xk3190, TramaW) {
    ComprobarXk(Pr::pbXk3190Continuo,
                {
                    Igual(P(u"WG004.139kg3D\r\n", 4.139, u"kg", E::Historial)),
                    Igual({u"WN-01.250kg20\r\n", TQue::Peso, -1.25, u"kg", E::Historial, 0, -1.25}),
                    Igual(P(u"WG001250 kg3A\r\n", 1250, u"kg", E::Historial)),
                    Igual(X(u"         OL23\r\n", S::Sobrecarga)),
                    Igual(X(u"         LO23\r\n", S::BajoCero)),
                    Igual(N(u"WG004.139kg3E\r\n")),
                    Igual(N(u"         OL24\r\n")),
                });
}

// The "=" streams: each frame ends where the next one's "=" begins. A frame whose
// bytes only one order can have sent reads at once; the others only under the
// protocol, in the order the user names.
TEST(Xk3190, FlujosIgual) {
    const TOpcionesXk3190 a22 = Opciones(O::Invertido, true);
    ComprobarXk(Pr::pbXk3190Continuo,
                {
                    // Reversed: the sign trails, or the first digit is one no sign can be.
                    Igual(P(u"=00.1000-=", -1, u"xx", E::Historial), kInvertido),
                    Igual(P(u"=5.432100=", 1234.5, u"xx", E::Historial), kInvertido),
                    SoloPropio(P(u"=000.3000=", 3, u"xx", E::Historial), kInvertido),
                    // Reading order: the sign leads, or the last digit is one no sign can be.
                    Igual(P(u"=-0001.00=", -1, u"xx", E::Historial), kNormal),
                    Igual(P(u"=0012.345=", 12.345, u"xx", E::Historial), kNormal),
                    SoloPropio(P(u"=0003.000=", 3, u"xx", E::Historial), kNormal),
                    // The order the user names decides the same bytes.
                    SoloPropio(P(u"=0003.000=", 0.3, u"xx", E::Historial), kInvertido),
                    // A frame the named order cannot have sent reads nothing.
                    {P(u"=00.1000-=", -1, u"xx", E::Historial), N(u"=00.1000-="), kNormal},
                    {P(u"=-0001.00=", -1, u"xx", E::Historial), N(u"=-0001.00="), kInvertido},
                    // The A22's sign byte 1.
                    SoloPropio(P(u"=00.10001=", -1, u"xx", E::Historial), a22),
                    SoloPropio(N(u"=00.10001="), kInvertido),
                    // Trumax FOX IV: six characters and a blank, no sign.
                    SoloPropio(P(u"=53.621 ", 126.35, u"xx", E::Historial), kInvertido),
                    SoloPropio(P(u"=53.621 ", 53.621, u"xx", E::Historial), kNormal),
                    // Weight, price and amount; a count priced by the piece.
                    Igual(P(u"=0002.000kg;0001.00;0002.00=", 2, u"kg", E::Historial)),
                    Igual(P(u"=-002.500lb;0001.00;0002.50=", -2.5, u"lb", E::Historial)),
                    Igual(X(u"=00000020pc;0001.00;0020.00=", S::NoEsPeso)),
                    // Between two "=" bytes in no layout of the family, or an ordinary line.
                    Igual(N(u"=12.34.56=")),
                    Igual(N(u"=0012a345=")),
                });
}

// The C602's port 1: six digits, no point, a line end inside <STX> ... <ETX>. The
// point is the one the protocol is told; the automatic reading has none to use.
TEST(Xk3190, DigitosSinPunto) {
    ComprobarXk(Pr::pbXk3190Continuo, {
                                          SoloPropio(P(u"\x02"
                                                       u"001250\r\n\x03",
                                                       12.5, u"xx", E::Historial)),
                                          SoloPropio(P(u"\x02"
                                                       u"001250\r\n\x03",
                                                       1.25, u"xx", E::Historial),
                                                     Opciones(O::Invertido, false, 1, 3)),
                                          SoloPropio(P(u"\x02"
                                                       u"001250\r\n\x03",
                                                       1250, u"xx", E::Historial),
                                                     Opciones(O::Invertido, false, 1, 0)),
                                      });
}

// The automatic reading waits for the stream to show its order, then reads every
// frame in it, the undecided ones too; another stream's order is learnt afresh.
TEST(Xk3190, ElFlujoDecideElOrden) {
    const struct {
        const char16_t* bytes;
        std::vector<double> lecturas;
    } casos[] = {
        {u"=000.3000=000.3000=543.2100=000.3000=", {12.345, 3}},
        {u"=0003.000=0003.000=0012.345=0003.000=", {12.345, 3}},
        {u"=0003.000=-0001.00=0003.000=", {-1, 3}},
        // Zero for ever: nothing to decide by.
        {u"=000.0000=000.0000=000.0000=000.0000=", {}},
        // FOX IV: the digit that moves with the load. The least significant digit
        // moves three times while the leading one stays; then every frame reads.
        {u"=53.621 =63.621 =73.621 =83.621 =53.621 ", {126.38, 126.35}},
        {u"=126.35 =126.36 =126.37 =126.38 =126.35 ", {126.38, 126.35}},
        // Moves at both ends: still undecided.
        {u"=53.621 =63.621 =63.622 =73.621 =83.621 =93.622 ", {}},
    };
    TOpcionesXk3190 segunFlujo;
    segunFlujo.Orden = TOrdenIgual::SegunFlujo;
    for (const auto& c : casos) {
        EXPECT_EQ(Lecturas(Pr::pbAuto, c.bytes), c.lecturas) << U8(c.bytes);
        // The protocol told to follow the stream reads as the automatic reading does.
        EXPECT_EQ(Lecturas(Pr::pbXk3190Continuo, c.bytes, segunFlujo), c.lecturas) << U8(c.bytes);
    }

    // Reset forgets the order: a new connection may bring another indicator.
    TBasculaParser p;
    std::vector<double> r;
    p.OnPeso = [&](TBasculaParser*, double, double bruto, double, bool, const String&,
                   const String&) { r.push_back(bruto); };
    p.FeedData(u"=543.2100=000.3000=");
    EXPECT_EQ(r, (std::vector<double>{12.345, 3}));
    p.Reset();
    p.FeedData(u"=0003.000=");
    EXPECT_EQ(r.size(), 2u);
}

// Opened in the middle of a "=" stream: the tail of the frame under way reads
// nothing, and the stream is found again.
TEST(Xk3190, ColaDeFlujoIgual) {
    String flujo = u"3000";
    for (int i = 0; i < 8; ++i)
        flujo += u"=543.2100";
    flujo += u"=";
    const std::vector<double> r = Lecturas(Pr::pbAuto, flujo);
    EXPECT_EQ(r, std::vector<double>(8, 12.345));
    // In pieces of one character, as a slow line delivers them.
    TBasculaParser p;
    std::vector<double> q;
    p.OnPeso = [&](TBasculaParser*, double, double bruto, double, bool, const String&,
                   const String&) { q.push_back(bruto); };
    for (char16_t c : flujo)
        p.FeedData(String(1, c));
    EXPECT_EQ(q, r);
}

// The command mode's answer to the A22's read is the reversed "=" frame, nine bytes
// with nothing after them until the next request: it reads at once.
TEST(Xk3190, RespuestaA22) {
    const TOpcionesXk3190 a22 = Opciones(O::Invertido, true);
    EXPECT_EQ(Lecturas(Pr::pbXk3190Comandos, u"=00.10001", a22), std::vector<double>{-1});
    EXPECT_EQ(Lecturas(Pr::pbXk3190Comandos, u"=543.2100", a22), std::vector<double>{12.345});
    // Not an A22: its answers are <STX> frames.
    EXPECT_TRUE(Lecturas(Pr::pbXk3190Comandos, u"=543.2100=", kInvertido).empty());
}

// A frame whose checksum fails is dropped and counted, under the automatic reading and
// the family's protocols; the frames around it read.
TEST(Xk3190, SumaQueFallaSeCuenta) {
    const struct {
        Pr protocolo;
        const char16_t* bytes;
        std::size_t lecturas;
    } casos[] = {
        {Pr::pbAuto, u"\x02+00123421D\x03\x02+00123421E\x03\x02+00123421D\x03", 2},
        {Pr::pbXk3190Continuo, u"\x02+00123421D\x03\x02+00123421E\x03\x02+00123421D\x03", 2},
        {Pr::pbAuto, u"WG004.139kg3D\r\nWG004.139kg3E\r\nWG004.139kg3D\r\n", 2},
        {Pr::pbXk3190Comandos,
         u"\x02"
         u"AB+00123421E\x03\x02"
         u"AB+00123421F\x03",
         1},
        {Pr::pbAuto,
         u"\x02"
         u"AB+00123421E\x03\x02"
         u"AB+00123421F\x03",
         1},
    };
    for (const auto& c : casos) {
        TBasculaParser p;
        p.SetProtocolo(c.protocolo);
        TGrabadora g(p);
        p.FeedData(c.bytes);
        EXPECT_EQ(g.lecturas.size(), c.lecturas) << U8(c.bytes);
        EXPECT_EQ(p.TramasRechazadas(), 1u) << U8(c.bytes);
        EXPECT_EQ(p.Tramas(), c.lecturas) << U8(c.bytes);
    }
}

// The request polling sends: address letter, B for the gross weight (R on the A22),
// the XOR as the model writes its nibbles.
TEST(Xk3190, Peticion) {
    const struct {
        TOpcionesXk3190 o;
        const char16_t* peticion;
    } casos[] = {
        {Opciones(O::Invertido, false, 1), u"\x02"
                                           u"AB03\x03"},
        {Opciones(O::Invertido, false, 9), u"\x02"
                                           u"IB0B\x03"},
        {Opciones(O::Invertido, false, 26), u"\x02"
                                            u"ZB18\x03"},
        {Opciones(O::Invertido, true, 1), u"\x02"
                                          u"AR13\x03"},
        {Opciones(O::Invertido, true, 12), u"\x02"
                                           u"LR1>\x03"},
        // Out of range: the nearest address an indicator offers.
        {Opciones(O::Invertido, false, 0), u"\x02"
                                           u"AB03\x03"},
        {Opciones(O::Invertido, false, 40), u"\x02"
                                            u"ZB18\x03"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(PeticionXk3190(c.o), c.peticion) << U8(c.peticion);
        EXPECT_EQ(PeticionDeFamilia(Pr::pbXk3190Comandos, c.o), c.peticion) << U8(c.peticion);
    }
    EXPECT_EQ(PeticionDeFamilia(Pr::pbXk3190Continuo, kInvertido), u"");
}

// The A23P's record for its large display: "ST", three windows of six characters
// between line feeds, "1", <CR>. How a window carries the point is not documented: the
// record is one frame, read as nothing, and no window is taken for a weight of its own.
TEST(Xk3190, PantallaGrandeA23P) {
    const String registro = u"ST002000\n000100\n0002001\r";
    for (const Pr protocolo : {Pr::pbAuto, Pr::pbXk3190Continuo, Pr::pbCabecerasComas}) {
        TBasculaParser p;
        p.SetProtocolo(protocolo);
        TGrabadora g(p);
        p.FeedData(registro + registro);
        EXPECT_TRUE(g.lecturas.empty()) << static_cast<int>(protocolo);
        EXPECT_EQ(p.Tramas(), 2u) << static_cast<int>(protocolo);
        EXPECT_EQ(p.TramasDeLaFamilia(), protocolo == Pr::pbXk3190Continuo ? 2u : 0u);
        // In pieces, as a slow line delivers them.
        TBasculaParser q;
        q.SetProtocolo(protocolo);
        TGrabadora h(q);
        for (char16_t c : registro + registro)
            q.FeedData(String(1, c));
        EXPECT_TRUE(h.lecturas.empty()) << static_cast<int>(protocolo);
        EXPECT_EQ(q.Tramas(), 2u) << static_cast<int>(protocolo);
    }
    // Lines that only open the same way are lines, and so are lines opening with "=".
    EXPECT_EQ(Lecturas(Pr::pbAuto, u"= 12.450\r\n=  3.5 kg\r\n"),
              (std::vector<double>{12.45, 3.5}));
    EXPECT_EQ(Lecturas(Pr::pbAuto, u"ST 12.5kg\nST 12.5kg\n"), (std::vector<double>{12.5, 12.5}));
    EXPECT_EQ(Lecturas(Pr::pbAuto, u"ST,GS,+0002.50kg\n"), std::vector<double>{2.5});
}
