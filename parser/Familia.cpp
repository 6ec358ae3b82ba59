// A protocol named by its family reads that family's frames by their documented
// fields and nothing else: no recognition step, no generic fallback, no layout kept
// from earlier frames. A frame of another family reads nothing.
#include "Familia.h"

#include "Cabeceras.h"
#include "Nci.h"
#include "Sbi.h"
#include "Sics.h"
#include "Sma.h"
#include "Toledo.h"
#include "uBasculaParser.h"

void TBasculaParser::LeerFamilia(std::u16string_view T, const TMarco& M, TLecturaTrama& L) const {
    constexpr char16_t kSTX = 2;
    const bool stx = T[0] == kSTX;
    switch (FProtocolo) {
    case TProtocoloBascula::pbToledoContinuo:
        if (stx && M.Fin == TFinTrama::CR)
            LeerToledo(T, L);
        return;
    case TProtocoloBascula::pbCabecerasComas:
        if (!stx && !M.Nci)
            LeerCabeceras(T, L);
        return;
    case TProtocoloBascula::pbMtSics:
        if (!stx && !M.Nci)
            LeerSics(T, L);
        return;
    case TProtocoloBascula::pbSartoriusSbi:
        if (!stx && !M.Nci)
            LeerSbi(T, L);
        return;
    case TProtocoloBascula::pbNci:
        if (M.Nci)
            LeerNci(M.PesoNci, M.EstadoNci, L);
        return;
    case TProtocoloBascula::pbSma:
        if (!stx && !M.Nci)
            LeerSma(T, L);
        return;
    case TProtocoloBascula::pbStxCodigos:
        // A Toledo frame also runs from <STX> to <CR>: its status bytes are no code of
        // these streams.
        if ((stx || M.Fin == TFinTrama::ETX) && !M.Nci &&
            !(stx && M.Fin == TFinTrama::CR && EsToledo(T)))
            LeerTramaStx(T, M.Fin, L);
        return;
    default:
        return;
    }
}

const char16_t* PeticionDeFamilia(TProtocoloBascula P) {
    switch (P) {
    case TProtocoloBascula::pbMtSics:
        return u"SI\r\n"; // the weight now, stable or not
    case TProtocoloBascula::pbNci:
    case TProtocoloBascula::pbSma:
        return u"W\r";
    default:
        return u"";
    }
}
