// The drawing buffer's scale chosen from the times between drawn frames.
#include "engine/draw_scale.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/compat.h"

namespace engine {

DrawScale::DrawScale(Steps steps, Tuning tuning) : steps_(steps), tuning_(tuning) {
    if (steps_.count == 0) steps_ = {{1.0f}, 1};
    // The ring is one 32-bit word.
    tuning_.window = std::clamp(tuning_.window, 1, 32);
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

bool DrawScale::sharp_still_due(double now) const {
    return !forced_ && !last_sharp_ && last_drawn_at_ && scale() < full_scale() && now - *last_drawn_at_ >= tuning_.still;
}

void DrawScale::drawn_sharp(double now) {
    last_drawn_at_ = now;
    last_sharp_ = true;
    last_.reset();
}

void DrawScale::drawn(double now) {
    last_drawn_at_ = now;
    last_sharp_ = false;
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
            // At the floor: nothing lower to go to; start the count again so one more slow frame is not a
            // step.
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
    // The preference store's reader: already in every build.
    float v = 0.0f;
    const auto [end, ec] = compat::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !(v >= kMinForced && v <= 1.0f))
        return std::nullopt;
    return Choice{v};
}

} // namespace engine
