// The makers' own formats (Flintec, Condec, Bilanciai, Pavone, Laumas, Digi-Star,
// Shinko and Shimadzu, Marques, Prix, General Measure): each family in its own file,
// read here under its protocol or, by the signature no other frame shares, under the
// automatic reading.
#pragma once

#include <string_view>

#include "LecturaTrama.h"
#include "TramaStx.h"
#include "uBasculaParser.h"

// Decimals of a format that sends none: the configured ones, or the format's own
// default when none is configured (DecimalesTrama -1).
int DecimalesDe(TProtocoloBascula P, int Configurados);

// Under a maker's protocol: whether the frame is one of the family's (L says what it
// carries). Trama from its first character (<STX> included) to its end character;
// Cola what the framing took after that end (a checksum).
bool LeerFabricante(TProtocoloBascula P, std::u16string_view Trama, TFinTrama Fin,
                    std::u16string_view Cola, int DecimalesTrama, TLecturaTrama& L);

// Under the automatic reading, frames that open with <STX> or end at <ETX>, and plain
// lines: true when the frame bears one of these families' signatures. Weights whose
// decimals the frame does not send read nothing here (states still do).
bool LeerAutoStx(std::u16string_view Trama, TFinTrama Fin, std::u16string_view Cola,
                 TLecturaTrama& L);
bool LeerAutoLinea(std::u16string_view Trama, TFinTrama Fin, TLecturaTrama& L);
