// The diagnostics' answer wait, apart from the clock and the event loop so that
// its timing rules can be checked without either.
#pragma once

#include <cstdint>
#include <functional>

// A millisecond tick count that wraps at 32 bits; only differences mean anything.
std::uint32_t TickMs();

struct TPasosEspera {
    std::function<std::uint32_t()> Tick; // millisecond tick, 32-bit, wrapping
    std::function<void()> Eventos;       // runs the pending events once
    std::function<void()> Pausa;         // one short sleep (20 ms)
};

// Until the limit has passed: run the events, sleep, and stop as soon as
// HayRespuesta holds. The elapsed time is the unsigned difference of two ticks,
// so a tick counter that wraps during the wait does not end or prolong it.
void EsperarRespuesta(const TPasosEspera& Pasos, std::uint32_t LimiteMs,
                      const std::function<bool()>& HayRespuesta);
