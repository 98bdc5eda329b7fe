// The drawing buffer's scale chosen from the times between drawn frames.
#include "engine/draw_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace engine {

DrawScale::DrawScale(std::vector<float> steps, Tuning tuning) : steps_(std::move(steps)), tuning_(tuning) {
    if (steps_.empty()) steps_ = {1.0f};
    tuning_.window = std::max(1, tuning_.window);
    tuning_.over_to_step_down = std::clamp(tuning_.over_to_step_down, 1, tuning_.window);
    tuning_.fits_to_step_up = std::max(1, tuning_.fits_to_step_up);
    tuning_.max_backoff = std::max(1, tuning_.max_backoff);
    over_.assign(static_cast<std::size_t>(tuning_.window), false);
    backoff_.assign(steps_.size(), 1);
}

std::vector<float> DrawScale::steps_for(double device_pixel_ratio) {
    std::vector<float> steps{1.0f};
    for (float s : {0.75f, 0.5f})
        if (device_pixel_ratio * s >= 1.0 - 1e-6) steps.push_back(s);
    return steps;
}

void DrawScale::move_to(std::size_t step) {
    step_ = step;
    std::fill(over_.begin(), over_.end(), false);
    next_ = 0;
    counted_ = 0;
    fits_in_a_row_ = 0;
}

void DrawScale::drawn(double now) {
    const std::optional<double> last = std::exchange(last_, now);
    if (!last || forced_) return;
    const double interval = now - *last;
    if (interval < 0.0 || interval > tuning_.pause) return;

    const bool over = interval > tuning_.budget * tuning_.slack;
    over_[next_] = over;
    next_ = (next_ + 1) % over_.size();
    counted_ = std::min(counted_ + 1, tuning_.window);
    fits_in_a_row_ = over ? 0 : fits_in_a_row_ + 1;

    const int overs = static_cast<int>(std::count(over_.begin(), over_.begin() + counted_, true));
    if (overs >= tuning_.over_to_step_down) {
        if (step_ + 1 >= steps_.size()) {
            // At the floor: nothing lower to go to; start the count again so one more slow frame is not a step.
            move_to(step_);
            return;
        }
        // The step taken up last proved too slow: it waits longer before it is tried again.
        if (trying_up_) backoff_[step_] = std::min(backoff_[step_] * 2, tuning_.max_backoff);
        trying_up_ = false;
        move_to(step_ + 1);
        return;
    }
    if (trying_up_ && fits_in_a_row_ >= tuning_.fits_to_step_up) {
        // It held: the next failure of this step starts from a short wait again.
        trying_up_ = false;
        backoff_[step_] = 1;
    }
    if (step_ > 0 && fits_in_a_row_ >= tuning_.fits_to_step_up * backoff_[step_ - 1]) {
        move_to(step_ - 1);
        trying_up_ = true;
    }
}

std::optional<DrawScale::Choice> DrawScale::parse_setting(std::string_view text) {
    if (text.empty() || text == "auto") return Choice{};
    // strtof rather than from_chars: the browser build's standard library has no floating-point from_chars.
    const std::string s(text);
    if (!(s[0] >= '0' && s[0] <= '9') && s[0] != '.') return std::nullopt; // no sign, space, "inf" or "nan"
    char* end = nullptr;
    const float v = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v) || v <= 0.0f || v > 1.0f) return std::nullopt;
    return Choice{v};
}

} // namespace engine
