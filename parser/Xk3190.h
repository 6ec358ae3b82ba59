// The Chinese XK3190 / XK3118 indicators (Yaohua, Keli, Nikcell, Pro, Kala, Trumax and
// the many labels they are sold under): the 12-byte <STX> frame with its decimals digit
// and XOR, the "=" streams with no line end (digits least significant first or in
// reading order, the weight with price and amount), the 15-byte "W" frame, the
// addressed command answers, and the six digits without a point of the C602's port 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "LecturaTrama.h"
#include "TramaStx.h"
#include "text.h"

// Where the "=" streams put their least significant character: first (the commonest)
// or last, in reading order; or as the stream itself shows it, reading nothing until
// it does (as the automatic reading does).
enum class TOrdenIgual : std::uint8_t { Invertido, Normal, SegunFlujo };

// What a user says about the indicator, since the frames cannot say it.
struct TOpcionesXk3190 {
    TOrdenIgual Orden = TOrdenIgual::Invertido;
    // Yaohua A22: the trailing sign byte "1" means negative, and the command mode
    // reads with "R" and checks its requests with nibbles + 30h.
    bool A22 = false;
    int Direccion = 1; // 1 to 26, sent as A to Z
    // Frames that carry digits without a point (C602 port 1).
    int Decimales = 2;

    bool operator==(const TOpcionesXk3190&) const = default;
};

// The address letter of an address, clamped to the 26 an indicator offers.
char16_t LetraDireccion(int Direccion);

// The request that makes an indicator in command mode send its gross weight.
String PeticionXk3190(const TOpcionesXk3190& O);

// Trama as the cutting hands it over (from <STX> without the end character, or a line
// without its line end): laid out as one of the family's checksummed frames whose
// checksum fails.
bool FallaSumaXk3190Trama(std::u16string_view Trama);

// An <STX> ... <ETX> frame that can be one of the family's: the 12-byte frame (its sign
// second) or a command answer or request (an address letter second) of their lengths.
// Other families' frames fail on their second character or their length.
inline bool PuedeSerStxXk3190(std::u16string_view Trama) {
    constexpr unsigned kLargosComando =
        (1u << 5) | (1u << 8) | (1u << 10) | (1u << 13) | (1u << 15);
    const std::size_t n = Trama.size();
    if (n < 5 || n > 15)
        return false;
    const char16_t c = Trama[1];
    if (c == u'+' || c == u'-')
        return n == 11;
    return static_cast<unsigned>(c - u'A') < 26 && ((kLargosComando >> n) & 1) != 0;
}
inline bool FallaSumaXk3190Stx(std::u16string_view Trama) {
    return PuedeSerStxXk3190(Trama) && FallaSumaXk3190Trama(Trama);
}
// The same by the end it was cut at: those, and the six digits to <CR>.
inline bool PuedeSerStxXk3190(std::u16string_view Trama, TFinTrama Fin) {
    return Fin == TFinTrama::ETX ? PuedeSerStxXk3190(Trama)
                                 : Fin == TFinTrama::CR && Trama.size() == 7;
}

// The "W" frame and its over and under range lines alone.
inline bool FallaSumaXk3190Linea(std::u16string_view Trama) {
    return Trama.size() == 13 && (Trama[0] == u'W' || Trama[0] == u' ') &&
           FallaSumaXk3190Trama(Trama);
}

// How the "=" frame that opens at t[Pos] ends.
struct TCorteIgual {
    enum class TQue : std::uint8_t {
        Esperar, // more bytes are needed
        Trama,   // a frame of the family: [Pos, Fin)
        Saltar,  // "=" and printable bytes up to the next "=", in no layout of the family
        Linea,   // a line end comes first: an ordinary line that opens with "="
    };
    TQue Que = TQue::Esperar;
    std::size_t Fin = 0;
};
// Respuesta: the frame answers a command, so it ends after its nine bytes.
TCorteIgual CortarIgual(std::u16string_view t, std::size_t Pos, bool Respuesta);
// The A23P's record for its large display, opening at t[Pos] with "ST" and a window
// that ends with <LF>: three windows of six characters, "1", <CR>. How its windows
// carry the point is not documented, so it reads nothing; cut whole, its windows are
// no lines of their own. Linea: an ordinary line.
TCorteIgual CortarPantallaA23P(std::u16string_view t, std::size_t Pos);
// The first "=" after Desde that opens a frame of the family, or npos.
std::size_t BuscarIgual(std::u16string_view t, std::size_t Desde);

// The 12-byte frame (Fin ETX), the C602's six digits (Fin CR; with Decimales < 0 it is
// placed but read as nothing) and the "W" frame (a line). True when Trama is one.
bool LeerXk3190Continuo(std::u16string_view Trama, TFinTrama Fin, int Decimales, TLecturaTrama& L);

// An answer or a request of the command mode. Direccion 0 takes any address; another
// letter only answers from that address.
bool LeerXk3190Comando(std::u16string_view Trama, TFinTrama Fin, char16_t Direccion,
                       TLecturaTrama& L);

// A "=" frame read in the given order: false when its bytes are not laid out so. The
// frame of weight, price and amount has one order only.
bool LeerIgual(std::u16string_view Trama, TOrdenIgual Orden, bool A22, TLecturaTrama& L);

// The automatic reading of the "=" streams: a frame is read only once the stream has
// shown its order, by a sign where only one order puts it, by a digit where the other
// order has its sign, or (in the 8-byte frames, which carry no sign) by which end's
// digit changes while the other stays.
class TDecisionIgual {
  public:
    bool Leer(std::u16string_view Trama, TLecturaTrama& L);
    void Olvidar() { *this = TDecisionIgual(); }
    // 0: not yet known.
    int Orden() const { return FOrden; }

  private:
    std::uint8_t FOrden = 0; // 1 reversed, 2 normal
    std::uint8_t FLargo = 0; // the length of the frames it was decided on
    std::array<char16_t, 9> FPrevia{};
    std::array<std::uint8_t, 2> FVotos{}; // 8-byte frames: moves at the first, the last end
};
