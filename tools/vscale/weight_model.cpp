#include "weight_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vscale {

WeightModel::WeightModel(const ModelParams& p)
    : p_(p), division_(std::pow(10.0, -p.decimals)), rng_(p.seed) {
    if (p_.initialLoad != 0)
        Load(p_.initialLoad);
    if (p_.autoSeconds > 0)
        ScheduleAuto();
}

// mt19937's sequence is fixed by the standard; the library's distributions are not, so the
// same seed gives the same weights with any compiler only if we scale the raw numbers ourselves.
double WeightModel::Uniform(double lo, double hi) {
    return lo + (hi - lo) * (static_cast<double>(rng_()) / 4294967296.0);
}

double WeightModel::Rounded(double v) const {
    return std::round(v / division_) * division_;
}

void WeightModel::StartMotion() {
    from_ = raw_;
    motionStart_ = time_;
    moving_ = true;
}

void WeightModel::ScheduleAuto() {
    nextAuto_ = time_ + p_.autoSeconds * Uniform(0.5, 1.5);
}

void WeightModel::Load(double load) {
    load_ = load;
    StartMotion();
}

void WeightModel::Zero() {
    // While the reading swings, zero the weight it is settling to, as indicators do.
    zeroOffset_ = moving_ ? load_ + drift_ : raw_;
    tare_ = 0;
    tareActive_ = false;
}

void WeightModel::Tare() {
    const double gross = moving_ ? Rounded(load_ + drift_ - zeroOffset_) : State().gross;
    tareActive_ = std::abs(gross) >= division_ / 2;
    tare_ = tareActive_ ? gross : 0;
}

void WeightModel::Advance(double seconds) {
    if (seconds <= 0)
        return;
    time_ += seconds;
    if (p_.autoSeconds > 0 && time_ >= nextAuto_) {
        // Something is put on an empty platform, or the load is taken off.
        Load(load_ == 0 ? std::round(Uniform(0.05, 0.6) * p_.capacity * 10) / 10 : 0);
        ScheduleAuto();
    }
    if (moving_) {
        const double t = time_ - motionStart_;
        if (t >= p_.settleSeconds) {
            moving_ = false;
        } else {
            // A damped swing towards the new load, with some noise on top.
            const double envelope = std::exp(-5 * t / p_.settleSeconds);
            raw_ = load_ + drift_ +
                   (from_ - load_ - drift_) * envelope * std::cos(2 * std::numbers::pi * 2 * t) +
                   Uniform(-2, 2) * division_;
            return;
        }
    }
    // Settled: a slow random walk, by default of less than a division either way.
    const double limit = p_.drift * division_;
    drift_ += Uniform(-1, 1) * 0.4 * division_ * std::sqrt(seconds);
    drift_ = std::clamp(drift_, -limit, limit);
    raw_ = load_ + drift_;
}

ModelState WeightModel::State() const {
    ModelState s;
    s.gross = Rounded(raw_ - zeroOffset_);
    s.tare = tare_;
    s.tareActive = tareActive_;
    s.stable = !moving_;
    return s;
}

} // namespace vscale
