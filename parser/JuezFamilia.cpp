#include "JuezFamilia.h"

#include <algorithm>

TJuezFamilia::TJuezFamilia() {
    for (std::size_t i = 0; i < kN; ++i) {
        TBasculaParser& p = FLectores[i];
        p.SetProtocolo(kProtocolosDeFamilia[i]);
        p.SetConHex(false);
        unsigned long& leidas = FLeidas[i];
        p.OnPeso = [&leidas](TBasculaParser*, double, double, double, bool, const String&,
                             const String&) { ++leidas; };
        p.OnEstado = [&leidas](TBasculaParser*, TEstadoPeso, const String&) { ++leidas; };
    }
    Reiniciar();
}

void TJuezFamilia::Reiniciar() {
    for (std::size_t i = 0; i < kN; ++i) {
        FLectores[i].Reset();
        FBase[i] = FLectores[i].Tramas() + FLectores[i].TramasRechazadas();
        FLeidas[i] = 0;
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
        if (FLeidas[i] > v.Leidas) {
            v.Reconocida = true;
            v.Protocolo = kProtocolosDeFamilia[i];
            v.Leidas = FLeidas[i];
        }
    }
    return v;
}
