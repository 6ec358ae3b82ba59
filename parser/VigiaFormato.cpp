/*
 * Latches a warning once consecutively numbered unplaced frames reach a count or a duration.
 */
#include "VigiaFormato.h"

bool TVigiaFormato::Dudosa(unsigned long Trama, TReloj::time_point Ahora) {
    // After frame 7 and one neutral, 9 continues the run; 10 restarts it.
    if (FTramas == 0 || Trama != FUltima + 1 + FNeutras) {
        FTramas = 0;
        FDesde = Ahora;
        FAvisando = false;
    }
    FUltima = Trama;
    FNeutras = 0;
    if (FTramas < kTramas)
        ++FTramas;
    FAvisando = FAvisando || FTramas >= kTramas || Ahora - FDesde >= kDuracion;
    return FAvisando;
}
