// A protocol named by its family reads that family's frames by their documented
// fields and nothing else: no recognition step, no generic fallback, no layout kept
// from earlier frames. A frame of another family reads nothing.
#include "Familia.h"

#include "Cabeceras.h"
#include "Control.h"
#include "Fabricantes.h"
#include "Nci.h"
#include "Sbi.h"
#include "Sics.h"
#include "Sma.h"
#include "StxEstados.h"
#include "Toledo.h"
#include "uBasculaParser.h"

bool TBasculaParser::LeerFamilia(std::u16string_view T, const TMarco& M, TLecturaTrama& L) const {
    const bool stx = T[0] == kSTX;
    const bool linea = !stx && !M.Nci && !M.PantallaA23P;
    switch (FProtocolo) {
    case TProtocoloBascula::pbToledoContinuo:
        // Flintec's frames are laid out alike, their bits mean otherwise.
        return stx && M.Fin == TFinTrama::CR && !EsFlintecContinuo(T) && LeerToledo(T, L);
    case TProtocoloBascula::pbCabecerasComas:
        return linea && (LeerCabeceras(T, L) || LeerCas10(T, L));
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
        return ((stx || M.Fin == TFinTrama::ETX) && !M.Nci &&
                !(stx && M.Fin == TFinTrama::CR && EsToledo(T)) && LeerTramaStx(T, M.Fin, L)) ||
               (linea && M.Fin != TFinTrama::ETX && LeerLineaCodigos(T, L));
    case TProtocoloBascula::pbXk3190Continuo:
        if (M.PantallaA23P)
            return true; // placed, no weight
        if (M.Igual)
            return FOpcionesXk3190.Orden == TOrdenIgual::SegunFlujo
                       ? FIgualAuto.Leer(T, L)
                       : LeerIgual(T, FOpcionesXk3190.Orden, FOpcionesXk3190.A22, L);
        return !M.Nci && (!stx || M.Xk3190 || (M.Fin == TFinTrama::CR && T.size() == 7)) &&
               LeerXk3190Continuo(T, M.Fin, FOpcionesXk3190.Decimales, L);
    case TProtocoloBascula::pbXk3190Comandos:
        // The A22 answers a read with the reversed "=" frame.
        if (M.Igual)
            return FOpcionesXk3190.A22 && LeerIgual(T, TOrdenIgual::Invertido, true, L);
        return M.Xk3190 &&
               LeerXk3190Comando(T, M.Fin, LetraDireccion(FOpcionesXk3190.Direccion), L);
    default:
        return LeerFabricante(FProtocolo, T, M.Fin, FCola, FDecimalesTrama, L);
    }
}

const TFamilia* FamiliaDe(TProtocoloBascula P) {
    for (const TFamilia& f : kFamilias)
        if (f.Protocolo == P)
            return &f;
    return nullptr;
}

String PeticionDeFamilia(TProtocoloBascula P, const TOpcionesXk3190& Xk) {
    if (P == TProtocoloBascula::pbXk3190Comandos)
        return PeticionXk3190(Xk);
    const TFamilia* f = FamiliaDe(P);
    return f ? f->Peticion : u"";
}
