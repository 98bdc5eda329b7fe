// The phone's vibration, reached through the device layer (a recorder headless, a log line on desktop).
#pragma once

#include <cstdint>
#include <vector>

#include "sdk/vibration/vibration.h"

namespace game {

class Vibration {
public:
    static void Vibrate() { sdk::vibration_device().vibrate(); }
    static void Vibrate(std::int64_t milliseconds) { sdk::vibration_device().vibrate(milliseconds); }
    static void Vibrate(const std::vector<std::int64_t>& pattern, int repeat) {
        sdk::vibration_device().vibrate(pattern, repeat);
    }
    // The service is asked nothing: every device is treated as having one.
    static bool HasVibrator() { return true; }
    static void Cancel() { sdk::vibration_device().cancel(); }
};

} // namespace game
