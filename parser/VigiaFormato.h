// Whether the frames the automatic reading cannot place keep coming: a few of them
// among readings are noise on the line; a run of them is a format it does not know.
#pragma once

#include <chrono>

class TVigiaFormato {
  public:
    using TReloj = std::chrono::steady_clock;

    // A run this long, or one lasting this long, says the format is not known.
    static constexpr int kTramas = 5;
    static constexpr std::chrono::milliseconds kDuracion{2000};

    // One more frame that could not be placed, at Ahora. True when the run is now long
    // enough to say so (and stays true for every later frame of the same run).
    bool Dudosa(TReloj::time_point Ahora);
    // A frame read (a weight or a state): the run is over.
    void Legible() {
        FTramas = 0;
        FAvisando = false;
    }
    bool Avisando() const { return FAvisando; }

  private:
    int FTramas = 0;
    bool FAvisando = false;
    TReloj::time_point FDesde{};
};
