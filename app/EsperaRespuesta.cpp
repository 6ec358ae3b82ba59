/*
 * Polls for an answer between event runs and short sleeps until a time limit passes.
 */
#include "EsperaRespuesta.h"

#include <chrono>

std::uint32_t TickMs() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

void EsperarRespuesta(const TPasosEspera& Pasos, std::uint32_t LimiteMs,
                      const std::function<bool()>& HayRespuesta) {
    const std::uint32_t t0 = Pasos.Tick();
    // From 0xFFFFFFF0 to 0x10 the difference is 32 ms despite the wrap. A limit of 0 never enters
    // the loop.
    while (static_cast<std::uint32_t>(Pasos.Tick() - t0) < LimiteMs) {
        Pasos.Eventos();
        Pasos.Pausa();
        if (HayRespuesta())
            return;
    }
}
