/*
 * Alternates between gathering a header in FCabecera and skipping its FResto payload bytes. Both
 * survive between calls, so a frame may be split anywhere across reads, but the bytes must come in
 * order and without gaps.
 */
#include "CuentaTramas.h"

#include <algorithm>

namespace {

// How long a header is, once its first two bytes are known.
std::size_t LargoCabecera(std::uint8_t Segundo) {
    const std::uint8_t largo = Segundo & 0x7F;
    // A second byte of 0xFE gives 2 + 2 + 4 = 8; the longest is 14, the size of FCabecera.
    return 2 + (largo == 126 ? 2 : largo == 127 ? 8 : 0) + ((Segundo & 0x80) ? 4 : 0);
}

} // namespace

void TCuentaTramas::Leer(const char* Datos, std::size_t N,
                         const std::function<void(const TTramaWs&)>& CadaTrama) {
    const auto* d = reinterpret_cast<const std::uint8_t*>(Datos);
    while (N > 0) {
        if (FResto > 0) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(FResto, N));
            FResto -= n;
            d += n;
            N -= n;
            continue;
        }
        FCabecera[FEnCabecera++] = *d++;
        --N;
        // Until two bytes are in, FCabecera[1] is still the previous frame's.
        if (FEnCabecera < 2 || FEnCabecera < LargoCabecera(FCabecera[1]))
            continue;
        std::uint64_t largo = FCabecera[1] & 0x7F;
        if (largo >= 126) {
            const std::size_t bytes = largo == 126 ? 2 : 8;
            largo = 0;
            // Big-endian: 0x01, 0x00 gives 256.
            for (std::size_t i = 0; i < bytes; ++i)
                largo = (largo << 8) | FCabecera[2 + i];
        }
        FResto = largo;
        FEnCabecera = 0;
        CadaTrama(TTramaWs{std::uint8_t(FCabecera[0] & 0x0F), (FCabecera[0] & 0x80) != 0});
    }
}
