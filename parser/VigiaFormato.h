// Whether the frames the automatic reading cannot place keep coming: a few of them
// among readings are noise on the line; a run of them is a format it does not know.
// Frames are known by their number in the parser's count, so a frame that reads costs
// nothing here: a gap in the numbers is a frame that read.
#pragma once

#include <chrono>

class TVigiaFormato {
  public:
    using TReloj = std::chrono::steady_clock;

    // A run this long, or one lasting this long, says the format is not known.
    static constexpr int kTramas = 5;
    static constexpr std::chrono::milliseconds kDuracion{2000};

    // Frame number Trama could not be placed, at Ahora. True when its run is now long
    // enough to say so (and for every later frame of the same run).
    bool Dudosa(unsigned long Trama, TReloj::time_point Ahora);
    // Frame number Trama was placed but carries nothing (a command's answer): it
    // neither counts nor ends a run.
    void Neutra() { ++FNeutras; }
    // Forgets the run (a new connection).
    void Olvidar() { FTramas = 0; }

  private:
    int FTramas = 0;            // frames in the run, up to kTramas
    unsigned long FUltima = 0;  // the number of its last frame
    unsigned long FNeutras = 0; // frames that carried nothing since then
    bool FAvisando = false;
    TReloj::time_point FDesde{};
};
