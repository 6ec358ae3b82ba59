#include "JuezFamilia.h"

#include <algorithm>

TJuezFamilia::TJuezFamilia() {
    for (std::size_t i = 0; i < kN; ++i) {
        FLectores[i].SetProtocolo(kProtocolosDeFamilia[i]);
        FLectores[i].SetConHex(false);
        // The XK3190 "=" streams in the order they show: the verdict never picks one.
        TOpcionesXk3190 xk;
        xk.Orden = TOrdenIgual::SegunFlujo;
        FLectores[i].SetOpcionesXk3190(xk);
    }
    Reiniciar();
}

void TJuezFamilia::Reiniciar() {
    for (std::size_t i = 0; i < kN; ++i) {
        FLectores[i].Reset();
        FBase[i] = FLectores[i].Tramas() + FLectores[i].TramasRechazadas();
        FBaseFamilia[i] = FLectores[i].TramasDeLaFamilia();
    }
}

void TJuezFamilia::Recibir(const String& Texto) {
    for (TBasculaParser& p : FLectores)
        p.FeedData(Texto);
}

unsigned long TJuezFamilia::Tramas() const {
    unsigned long n = 0;
    for (std::size_t i = 0; i < kN; ++i)
        n = std::max(n, FLectores[i].Tramas() + FLectores[i].TramasRechazadas() - FBase[i]);
    return n;
}

TJuezFamilia::TVeredicto TJuezFamilia::Veredicto() const {
    TVeredicto v;
    v.Tramas = Tramas();
    for (std::size_t i = 0; i < kN; ++i) {
        const unsigned long suyas = FLectores[i].TramasDeLaFamilia() - FBaseFamilia[i];
        if (suyas > v.Leidas) {
            v.Reconocida = true;
            v.Protocolo = kProtocolosDeFamilia[i];
            v.Leidas = suyas;
        }
    }
    return v;
}
