#include "VigiaFormato.h"

bool TVigiaFormato::Dudosa(TReloj::time_point Ahora) {
    if (FTramas == 0) {
        FDesde = Ahora;
        FAvisando = false;
    }
    if (FTramas < kTramas)
        ++FTramas;
    FAvisando = FAvisando || FTramas >= kTramas || Ahora - FDesde >= kDuracion;
    return FAvisando;
}
