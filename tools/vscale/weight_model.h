// The load cell behind the virtual indicator: a weight that moves after every change,
// settles, drifts by a division now and then, and answers zero and tare like an indicator.
#pragma once

#include <cstdint>
#include <random>

namespace vscale {

struct ModelParams {
    int decimals = 3;           // display decimals; one division is 10^-decimals
    double initialLoad = 0;     // load on the platform at power-on
    double settleSeconds = 1.5; // how long the reading moves after a change
    double drift = 0.9;         // largest drift of a settled reading, in divisions
    double autoSeconds = 0;     // mean time between random load changes; 0 = none
    double capacity = 30;       // largest random load
    std::uint32_t seed = 1;
};

struct ModelState {
    double gross = 0; // gross on display, rounded to the division
    double tare = 0;
    bool tareActive = false;
    bool stable = false;
};

class WeightModel {
  public:
    explicit WeightModel(const ModelParams& p);

    void Load(double load); // what lies on the platform from now on
    void Unload() { Load(0); }
    void Zero(); // the present reading becomes the zero; clears the tare
    void Tare(); // the present gross becomes the tare; at gross 0 it clears it
    void Advance(double seconds);

    ModelState State() const;
    double Division() const { return division_; }
    double LoadOnPlatform() const { return load_; }

  private:
    double Uniform(double lo, double hi);
    double Rounded(double v) const;
    void StartMotion();
    void ScheduleAuto();

    ModelParams p_;
    double division_;
    std::mt19937 rng_;
    double time_ = 0;
    double load_ = 0;
    double raw_ = 0;  // what the cell reads, before zero offset and rounding
    double from_ = 0; // raw reading when the last change began
    double motionStart_ = 0;
    bool moving_ = false;
    double drift_ = 0;
    double zeroOffset_ = 0;
    double tare_ = 0;
    bool tareActive_ = false;
    double nextAuto_ = 0;
};

} // namespace vscale
