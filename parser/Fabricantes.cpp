/*
 * Routes a framed text to a maker's decoder, picked by the configured protocol or, in the
 * automatic reading, by the opening and end characters. The decoders fill L, and true means the
 * frame was placed, even when it gave no weight. The readers look at T[0] first, so T must hold at
 * least one character.
 */
#include "Fabricantes.h"

#include "Bilanciai.h"
#include "Campos.h"
#include "Condec.h"
#include "Control.h"
#include "DigiStar.h"
#include "Flintec.h"
#include "GeneralMeasure.h"
#include "Laumas.h"
#include "Pavone.h"
#include "Shimadzu.h"
#include "SinPunto.h"
#include "StxEstados.h"

int DecimalesDe(TProtocoloBascula P, int Configurados) {
    // Zero is a real setting and wins over the default: pbMobba gives 0 when 0 is configured and 3
    // when -1 is.
    if (Configurados >= 0)
        return Configurados;
    switch (P) {
    case TProtocoloBascula::pbMobba:
    case TProtocoloBascula::pbPrix:
        return 3; // the manuals' examples: 1,250 kg sent as 1250
    default:
        return 0; // Bilanciai's and Laumas's examples: whole units
    }
}

bool LeerFabricante(TProtocoloBascula P, std::u16string_view T, TFinTrama Fin,
                    std::u16string_view Cola, int DecimalesTrama, TLecturaTrama& L) {
    const bool stx = T[0] == kSTX;
    const int d = DecimalesDe(P, DecimalesTrama);
    switch (P) {
    case TProtocoloBascula::pbFlintecDireccion:
        // The form with <STX> must end at <CR>; the addressed form takes any end but <ETX>.
        // LeerFlintec then tells the two apart by the same first character.
        return (stx ? Fin == TFinTrama::CR : Fin != TFinTrama::ETX) && LeerFlintec(T, L);
    case TProtocoloBascula::pbCondec:
        return stx && Fin == TFinTrama::CR && LeerCondec(T, L);
    case TProtocoloBascula::pbFlintecContinuo:
        return stx && Fin == TFinTrama::CR && LeerStxEstados(T, Cola, L);
    case TProtocoloBascula::pbBilanciai:
        return Fin == TFinTrama::CR && (stx ? LeerBilanciaiXW(T, L) : LeerBilanciai(T, d, L));
    case TProtocoloBascula::pbPavone:
        return stx && Fin == TFinTrama::ETX && LeerPavone(T, Cola, L);
    case TProtocoloBascula::pbLaumas:
        return !stx && Fin == TFinTrama::CR && LeerLaumas(T, true, d, L);
    case TProtocoloBascula::pbDigiStar:
        return stx && Fin == TFinTrama::CR && LeerDigiStar(T, L);
    case TProtocoloBascula::pbShinkoShimadzu:
        return !stx && Fin != TFinTrama::ETX && LeerShinkoShimadzu(T, L);
    case TProtocoloBascula::pbMobba:
        return stx && Fin == TFinTrama::ETX && LeerMobba(T, d, L);
    case TProtocoloBascula::pbPrix:
        return stx && Fin == TFinTrama::ETX && LeerPrix(T, d, L);
    default:
        return false;
    }
}

bool LeerAutoStx(std::u16string_view T, TFinTrama Fin, std::u16string_view Cola,
                 TLecturaTrama& L) {
    if (T[0] != kSTX)
        return false;
    switch (Fin) {
    case TFinTrama::CR:
        // The first decoder to return true ends the chain, weight or not: a Digi-Star frame with
        // "-" in its last position stops here with L untouched.
        return LeerFlintec(T, L) || LeerCondec(T, L) || LeerDigiStar(T, L) ||
               LeerGeneralMeasure(T, L);
    // The -1 handed to LeerPrix and LeerMobba bypasses DecimalesDe, so no format default is
    // assumed.
    case TFinTrama::ETX:
        // DIALOG 06's weight answer ("<STX>02<ESC>3<ESC>01250<ESC>..."): neither the
        // weight's unit nor its end byte is certain, so it reads nothing.
        if (T.size() > 4 && T[1] == u'0' && T[2] == u'2' && T[3] == 0x1B)
            return true;
        // A Pavone frame is known by its checksum and <EOT>; Prix's and Marques's
        // digits carry no point.
        return (Cola.size() == 2 && LeerPavone(T, Cola, L)) || LeerPrix(T, -1, L) ||
               LeerMobba(T, -1, L);
    default:
        return false;
    }
}

bool LeerAutoLinea(std::u16string_view T, TFinTrama Fin, TLecturaTrama& L) {
    // The first character settles the decoder and no second one is tried: a line opening with "S"
    // or "U" never reaches LeerFlintec.
    switch (T[0]) {
    case u'$':
        return Fin == TFinTrama::CR && LeerBilanciai(T, -1, L);
    case u'&':
        return Fin == TFinTrama::CR && LeerLaumas(T, false, -1, L);
    case u'+':
    case u'-':
    case u' ':
    case u'S':
    case u'U':
        return LeerShinkoShimadzu(T, L);
    default:
        return (EsCifra(T[0]) || (T[0] >= u'A' && T[0] <= u'Z')) && LeerFlintec(T, L);
    }
}
