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

bool TBasculaParser::LeerFamilia(std::u16string_view T, const TMarco& M, TLecturaTrama& L) const {
    constexpr char16_t kSTX = 2;
    const bool stx = T[0] == kSTX;
    const bool linea = !stx && !M.Nci;
    switch (FProtocolo) {
    case TProtocoloBascula::pbToledoContinuo:
        return stx && M.Fin == TFinTrama::CR && LeerToledo(T, L);
    case TProtocoloBascula::pbCabecerasComas:
        return linea && LeerCabeceras(T, L);
    case TProtocoloBascula::pbMtSics:
        return linea && LeerSics(T, L);
    case TProtocoloBascula::pbSartoriusSbi:
        return linea && LeerSbi(T, L);
    case TProtocoloBascula::pbNci:
        // "?", its answer to a command it does not know, is NCI's too.
        if (M.Nci)
            LeerNci(M.PesoNci, M.EstadoNci, L);
        return M.Nci;
    case TProtocoloBascula::pbSma:
        return linea && LeerSma(T, L);
    case TProtocoloBascula::pbStxCodigos:
        // A Toledo frame also runs from <STX> to <CR>: its status bytes are no code of
        // these streams.
        return (stx || M.Fin == TFinTrama::ETX) && !M.Nci &&
               !(stx && M.Fin == TFinTrama::CR && EsToledo(T)) && LeerTramaStx(T, M.Fin, L);
    default:
        return false;
    }
}

const TFamilia* FamiliaDe(TProtocoloBascula P) {
    for (const TFamilia& f : kFamilias)
        if (f.Protocolo == P)
            return &f;
    return nullptr;
}

const char16_t* PeticionDeFamilia(TProtocoloBascula P) {
    const TFamilia* f = FamiliaDe(P);
    return f ? f->Peticion : u"";
}
