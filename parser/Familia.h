// The protocols named by a family of indicators, and what each answers to.
#pragma once

#include <array>

#include "uBasculaParser.h"

inline constexpr std::array<TProtocoloBascula, 17> kProtocolosDeFamilia{
    TProtocoloBascula::pbToledoContinuo,   TProtocoloBascula::pbCabecerasComas,
    TProtocoloBascula::pbMtSics,           TProtocoloBascula::pbSartoriusSbi,
    TProtocoloBascula::pbNci,              TProtocoloBascula::pbSma,
    TProtocoloBascula::pbStxCodigos,       TProtocoloBascula::pbFlintecDireccion,
    TProtocoloBascula::pbCondec,           TProtocoloBascula::pbFlintecContinuo,
    TProtocoloBascula::pbBilanciai,        TProtocoloBascula::pbPavone,
    TProtocoloBascula::pbLaumas,           TProtocoloBascula::pbDigiStar,
    TProtocoloBascula::pbShinkoShimadzu,   TProtocoloBascula::pbMobba,
    TProtocoloBascula::pbPrix};

// The request that makes a scale of the family send its weight, or an empty text when
// the family has no single one (it streams, or each maker asks differently).
const char16_t* PeticionDeFamilia(TProtocoloBascula P);
