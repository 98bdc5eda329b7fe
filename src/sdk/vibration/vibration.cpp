// Vibration backends (none, recorder, log) and the process-wide current device.
#include "sdk/vibration/vibration.h"

#include <string>
#include <utility>

#include "engine/log.h"

namespace sdk {
namespace {

// Records or logs vibration requests, and keeps the one device slot the process shares. The
// recorder appends under its own mutex and hands its lists over by exchanging them for empty ones,
// so no call is lost or seen twice between takes. The logger keeps no state. The mutex below
// guards the shared pointer only, not the calls made afterwards through the reference handed out.
std::mutex g_device_mutex;

// Built on first use, so the slot holds a device even during static initialisation. Hold
// g_device_mutex while using the returned reference.
std::shared_ptr<VibrationDevice>& current_device() {
    static std::shared_ptr<VibrationDevice> device = std::make_shared<NullVibrationDevice>();
    return device;
}

} // namespace

// ---- recorder ----

void RecordingVibrationDevice::vibrate(std::int64_t milliseconds) {
    std::lock_guard lock(mutex_);
    vibrations_.push_back(milliseconds);
    calls_.push_back(Call{Call::Kind::Vibrate, milliseconds, {}, -1});
}

void RecordingVibrationDevice::vibrate(const std::vector<std::int64_t>& pattern, int repeat) {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{Call::Kind::Pattern, 0, pattern, repeat});
}

void RecordingVibrationDevice::cancel() {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{Call::Kind::Cancel, 0, {}, -1});
}

std::vector<std::int64_t> RecordingVibrationDevice::take_vibrations() {
    std::lock_guard lock(mutex_);
    return std::exchange(vibrations_, {});
}

std::vector<RecordingVibrationDevice::Call> RecordingVibrationDevice::take_calls() {
    std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
}

// ---- log ----

void LoggingVibrationDevice::vibrate(std::int64_t milliseconds) {
    std::string text = "vibrate ";
    text += std::to_string(milliseconds);
    text += " ms";
    engine::Log::debug(text);
}

void LoggingVibrationDevice::vibrate(const std::vector<std::int64_t>& pattern, int repeat) {
    std::string text = "vibrate pattern";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // For {0, 30} and repeat -1 the text is "vibrate pattern 0,30 repeat -1".
        text += i ? ',' : ' ';
        text += std::to_string(pattern[i]);
    }
    text += " repeat ";
    text += std::to_string(repeat);
    engine::Log::debug(text);
}

void LoggingVibrationDevice::cancel() { engine::Log::debug("vibrate cancel"); }

// ---- current device ----

std::shared_ptr<VibrationDevice> set_vibration_device(std::shared_ptr<VibrationDevice> device) {
    // Keeps the slot from ever holding null, since vibration_device() dereferences it unchecked.
    if (!device) device = std::make_shared<NullVibrationDevice>();
    std::lock_guard lock(g_device_mutex);
    // The old device leaves as the return value, so its last owner releases it outside the lock.
    return std::exchange(current_device(), std::move(device));
}

VibrationDevice& vibration_device() {
    std::lock_guard lock(g_device_mutex);
    return *current_device();
}

} // namespace sdk
