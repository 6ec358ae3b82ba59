/*
 * Feeds the same text to one parser per family and compares what each has counted since the last
 * restart. Callbacks tally weights and states, while the parsers' running counters are measured
 * against baselines saved by Reiniciar. The verdict and the other queries are computed on demand
 * from these figures and change nothing.
 */
#include "JuezFamilia.h"

#include <algorithm>

TJuezFamilia::TJuezFamilia() {
    for (std::size_t i = 0; i < kN; ++i) {
        FLectores[i].SetProtocolo(kProtocolosDeFamilia[i]);
        FLectores[i].SetConHex(false);
        // The handler holds this, so in a copied object it would still count into the original;
        // hence the deleted copies.
        FLectores[i].OnPeso = [this, i](TBasculaParser*, double, double, double, bool,
                                        const String&, const String&) { ++FLecturas[i]; };
        FLectores[i].OnEstado = [this, i](TBasculaParser*, TEstadoPeso, const String&) {
            ++FLecturas[i];
        };
    }
    Reiniciar();
}

void TJuezFamilia::Reiniciar() {
    for (std::size_t i = 0; i < kN; ++i) {
        FLectores[i].Reset();
        // Read after Reset, so whatever that does to the counters is already in the baseline.
        FBase[i] = FLectores[i].Tramas() + FLectores[i].TramasRechazadas();
        FBaseFamilia[i] = FLectores[i].TramasDeLaFamilia();
        FLecturas[i] = 0;
    }
}

void TJuezFamilia::Recibir(const String& Texto) {
    for (TBasculaParser& p : FLectores)
        p.FeedData(Texto);
}

// The largest count, not the sum: the parsers all receive the same text, and adding would count a
// frame once per family.
unsigned long TJuezFamilia::Tramas() const {
    unsigned long n = 0;
    for (std::size_t i = 0; i < kN; ++i)
        n = std::max(n, FLectores[i].Tramas() + FLectores[i].TramasRechazadas() - FBase[i]);
    return n;
}

bool TJuezFamilia::SinLectura() const {
    // Stays false when no family has placed a frame, so silence is not taken for an answer.
    bool suyas = false;
    for (std::size_t i = 0; i < kN; ++i) {
        if (FLecturas[i] > 0)
            return false;
        suyas = suyas || FLectores[i].TramasDeLaFamilia() > FBaseFamilia[i];
    }
    return suyas;
}

TJuezFamilia::TVeredicto TJuezFamilia::Veredicto() const {
    TVeredicto v;
    v.Tramas = Tramas();
    // A later family must have strictly more frames to win: with 3, 5 and 5, all with readings,
    // the second is kept.
    for (std::size_t i = 0; i < kN; ++i) {
        const unsigned long suyas = FLectores[i].TramasDeLaFamilia() - FBaseFamilia[i];
        // Frames of a family that never carry a reading ("?" to anything) tell no
        // scale apart: any family may answer so.
        if (suyas > v.Leidas && FLecturas[i] > 0) {
            v.Reconocida = true;
            v.Protocolo = kProtocolosDeFamilia[i];
            v.Leidas = suyas;
        }
    }
    return v;
}
