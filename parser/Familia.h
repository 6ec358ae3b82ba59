// The protocols named by a family of indicators, and what each answers to.
#pragma once

#include <array>

#include "uBasculaParser.h"

inline constexpr std::array<TProtocoloBascula, 8> kProtocolosDeFamilia{
    TProtocoloBascula::pbToledoContinuo,
    TProtocoloBascula::pbCabecerasComas,
    TProtocoloBascula::pbMtSics,
    TProtocoloBascula::pbSartoriusSbi,
    TProtocoloBascula::pbNci,
    TProtocoloBascula::pbSma,
    TProtocoloBascula::pbStxCodigos,
    TProtocoloBascula::pbXk3190Continuo};

// The request that makes a scale of the family send its weight, or an empty text when
// the family has no single one (it streams, or each maker asks differently).
// The XK3190 command mode asks by the address and model in Xk.
String PeticionDeFamilia(TProtocoloBascula P, const TOpcionesXk3190& Xk = {});
