// The range each stored number is read into.
#include "game/state/pref_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/prefs.h"

namespace game::keys {

namespace {
constexpr IntRange kAny{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
// Far above any list the screens hold; the screens test their indexes against their own lists too.
constexpr int kMaxIndex = 10'000;
// The largest orthographic size a fit could reach (the fit grows it in small steps up to a screen's width).
constexpr float kMaxCameraSize = 1'000.0f;
} // namespace

IntRange range_of(std::string_view key) {
    if (key == MySelected_Level) return {0, board::k_max_level};
    if (key == MyBalance) return {0, kMaxBalance};
    // What the difficulty bands choose: the band choice writes them before the generator reads them.
    if (key == Max_Slice) return {2, 4};
    if (key == AddOns) return {0, 14};
    if (key == Max_Gap) return {0, kMaxIndex};
    if (key == Unlocked_ItemCount || key == MySelected_Item || key == MySelected_Mode) return {0, kMaxIndex};
    return kAny;
}

int read_int(const engine::PrefStore& prefs, std::string_view key) {
    const IntRange r = range_of(key);
    return std::clamp(prefs.get_int(key), r.min, r.max);
}

float read_float(const engine::PrefStore& prefs, std::string_view key) {
    const float v = prefs.get_float(key);
    if (!std::isfinite(v)) return 0.0f;
    if (key == CameraSize) return std::clamp(v, 0.0f, kMaxCameraSize);
    return v;
}

void write_int(engine::PrefStore& prefs, std::string_view key, int value, bool this_run_only) {
    if (this_run_only) prefs.set_int_for_run(key, value);
    else prefs.set_int(key, value);
}

void write_float(engine::PrefStore& prefs, std::string_view key, float value, bool this_run_only) {
    if (this_run_only) prefs.set_float_for_run(key, value);
    else prefs.set_float(key, value);
}

} // namespace game::keys
