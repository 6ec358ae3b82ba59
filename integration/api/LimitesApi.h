// What one client may hold or take from the API, and how long it may keep it
// waiting. The defaults are the program's; tests shorten the times.
#pragma once

#include <chrono>
#include <cstddef>

struct TLimitesApi {
    int MaxClientesHttp = 256; // HTTP connections at once; one more is told 503
    int MaxRehusados = 64;     // being told 503 at once; past that a flood is cut without a word
    // WebSocket clients at once, apart from HTTP's. Their messages are shared, not
    // copied: a stuck client holds references to what the others were sent too.
    int MaxClientesWs = 128;
    // A request must arrive whole within this, an answer be taken within it, and an
    // idle keep-alive connection is let go after it.
    std::chrono::milliseconds PlazoPeticion{10000};
    // Closing, in every form, ends within this.
    std::chrono::milliseconds PlazoCierre{2000};
    // A WebSocket client silent this long is dropped; it is pinged halfway.
    std::chrono::milliseconds OciosoWs{30000};
    std::size_t MaxPendienteWs = 1 << 20; // queued for a client that does not read: dropped
    std::size_t MaxMensajeWs = 64 * 1024; // larger messages from a client: close 1009
    std::size_t MaxEntradaWs = 64 * 1024; // bytes a second a WebSocket client may send, on average
    std::size_t MaxDescarteCierre = 64 * 1024; // read and dropped while closing, then cut
};
