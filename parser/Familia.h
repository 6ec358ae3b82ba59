// The protocols named by a family of indicators, and what each answers to.
#pragma once

#include <array>
#include <cstddef>

#include "uBasculaParser.h"

// The one list of the families' protocols: a family added here has its label in the
// protocol selector, is judged by the automatic communication test, which names it
// by this label, and offers its request as the polling command.
struct TFamilia {
    TProtocoloBascula Protocolo;
    const char16_t* Nombre;   // the protocol selector's label
    const char16_t* Peticion; // the request that makes it send its weight, or ""
};

inline constexpr TFamilia kFamilias[] = {
    {TProtocoloBascula::pbToledoContinuo, u"Toledo continuo (STX)", u""},
    {TProtocoloBascula::pbCabecerasComas, u"Cabeceras ST/US con comas (A&D, CAS, Dini Argeo, KERN)",
     u""},
    // The weight now, stable or not.
    {TProtocoloBascula::pbMtSics, u"MT-SICS (Mettler Toledo, Ohaus)", u"SI\r\n"},
    {TProtocoloBascula::pbSartoriusSbi, u"Sartorius SBI", u""},
    {TProtocoloBascula::pbNci, u"NCI (respuestas a W, S y Z)", u"W\r"},
    // SMA commands open with LF, as its answers do.
    {TProtocoloBascula::pbSma, u"SMA (Scale Manufacturers Association)", u"\nW\r"},
    {TProtocoloBascula::pbStxCodigos,
     u"STX con c\u00F3digos (Rinstrum, Rice Lake, Cardinal, Avery, Gram)", u""},
};

inline constexpr std::array<TProtocoloBascula, std::size(kFamilias)> kProtocolosDeFamilia = [] {
    std::array<TProtocoloBascula, std::size(kFamilias)> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = kFamilias[i].Protocolo;
    return r;
}();

// The family's row, or nullptr for a protocol that names none.
const TFamilia* FamiliaDe(TProtocoloBascula P);
// The request that makes a scale of the family send its weight, or an empty text when
// the family has no single one (it streams, or each maker asks differently).
const char16_t* PeticionDeFamilia(TProtocoloBascula P);
