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
    {TProtocoloBascula::pbXk3190Continuo,
     u"XK3190 continuo (Yaohua, Keli, Nikcell, Pro, Kala, Trumax)", u""},
    // Its request names the indicator's address: PeticionDeFamilia builds it.
    {TProtocoloBascula::pbXk3190Comandos,
     u"XK3190 por comandos con direcci\u00F3n (Yaohua, Keli, Pro, Kala)", u""},
    // The indicated weight of the terminal at address 01.
    {TProtocoloBascula::pbFlintecDireccion, u"Flintec / Baykon con direcci\u00F3n (FT-10)",
     u"01I\r\n"},
    {TProtocoloBascula::pbCondec, u"Condec (Transcell, Rice Lake, IDS, Tufner T900B)", u""},
    {TProtocoloBascula::pbFlintecContinuo, u"Flintec continuo (FT-11, FT-12, FT-13, FT-111)", u""},
    // B-Tek DD700, terminal 01 (the others stream).
    {TProtocoloBascula::pbBilanciai, u"Bilanciai / B-Tek (cadenas $)", u"\x01" u"01XW\r"},
    {TProtocoloBascula::pbPavone, u"Pavone Sistemi (MCT, JBX8, DAT)", u""},
    {TProtocoloBascula::pbLaumas, u"Laumas (WLIGHT, LCB, TLU)", u""},
    {TProtocoloBascula::pbDigiStar, u"Digi-Star (salida a marcador)", u""},
    {TProtocoloBascula::pbShinkoShimadzu, u"Shinko / Shimadzu (balanzas de laboratorio)", u""},
    // SYN: the weight, once it is stable.
    {TProtocoloBascula::pbMobba, u"Marques MOBBA (BM1000, sin punto decimal)", u"\x16"},
    // ENQ.
    {TProtocoloBascula::pbPrix, u"Prix Prt5 (sin punto decimal)", u"\x05"},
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
// The XK3190 command mode asks by the address and model in Xk.
String PeticionDeFamilia(TProtocoloBascula P, const TOpcionesXk3190& Xk = {});
