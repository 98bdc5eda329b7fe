// The drawing buffer's scale chosen from the times between drawn frames.
#include "engine/draw_scale.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace engine {

DrawScale::DrawScale(Steps steps, Tuning tuning) : steps_(steps), tuning_(tuning) {
    if (steps_.count == 0) steps_ = {{1.0f}, 1};
    tuning_.window = std::clamp(tuning_.window, 1, 32);
    tuning_.over_to_step_down = std::clamp(tuning_.over_to_step_down, 1, tuning_.window);
    tuning_.fits_to_step_up = std::max(1, tuning_.fits_to_step_up);
    tuning_.max_backoff = std::max(1, tuning_.max_backoff);
}

DrawScale::Steps DrawScale::steps_for(double device_pixel_ratio) {
    Steps steps{{1.0f}, 1};
    for (float s : {0.75f, 0.5f})
        if (device_pixel_ratio * s >= 1.0 - 1e-6) steps.scale[steps.count++] = s;
    return steps;
}

void DrawScale::move_to(std::size_t step) {
    step_ = step;
    over_ = 0;
    fits_in_a_row_ = 0;
}

void DrawScale::drawn(double now) {
    const std::optional<double> last = std::exchange(last_, now);
    if (!last || forced_) return;
    const double interval = now - *last;
    if (interval < 0.0 || interval > tuning_.pause) return;

    const bool over = interval > tuning_.budget * tuning_.slack;
    const std::uint32_t window = tuning_.window == 32 ? ~0u : (1u << tuning_.window) - 1u;
    over_ = ((over_ << 1) | (over ? 1u : 0u)) & window;
    fits_in_a_row_ = over ? 0 : fits_in_a_row_ + 1;

    const int overs = std::popcount(over_);
    if (overs >= tuning_.over_to_step_down) {
        if (step_ + 1 >= steps_.count) {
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
    // Plain decimals ("0.5", ".75", "1") read by hand: a general number parser costs the browser build bytes for
    // forms (signs, exponents, hex, "inf") that are no share of a resolution anyway.
    double v = 0.0, unit = 1.0;
    bool digits = false, point = false;
    for (char ch : text) {
        if (ch == '.' && !point) {
            point = true;
        } else if (ch >= '0' && ch <= '9') {
            digits = true;
            if (point) v += (ch - '0') * (unit /= 10.0);
            else v = v * 10.0 + (ch - '0');
            if (v > 1.0) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || v <= 0.0) return std::nullopt;
    return Choice{static_cast<float>(v)};
}

} // namespace engine
