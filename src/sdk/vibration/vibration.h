// The phone's vibration motor behind one interface: the device backends and the process-wide current device.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sdk {

// How long vibrate() without a duration buzzes.
inline constexpr std::int64_t kDefaultVibrationMs = 300;

class VibrationDevice {
public:
    virtual ~VibrationDevice() = default;
    virtual void vibrate() { vibrate(kDefaultVibrationMs); }
    virtual void vibrate(std::int64_t milliseconds) = 0;
    // `pattern`: off, on, off, on ... in milliseconds. `repeat`: index to loop back to, -1 plays once.
    virtual void vibrate(const std::vector<std::int64_t>& pattern, int repeat) = 0;
    virtual void cancel() = 0;
};

// Does nothing: the current device until one is installed.
class NullVibrationDevice final : public VibrationDevice {
public:
    using VibrationDevice::vibrate;
    void vibrate(std::int64_t) override {}
    void vibrate(const std::vector<std::int64_t>&, int) override {}
    void cancel() override {}
};

// Headless: keeps what was asked, for tests and the lab. Safe from any thread.
class RecordingVibrationDevice final : public VibrationDevice {
public:
    struct Call {
        enum class Kind { Vibrate, Pattern, Cancel };
        Kind kind = Kind::Vibrate;
        std::int64_t milliseconds = 0;     // Vibrate
        std::vector<std::int64_t> pattern; // Pattern
        int repeat = -1;                   // Pattern
    };

    using VibrationDevice::vibrate;
    void vibrate(std::int64_t milliseconds) override;
    void vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void cancel() override;

    // The durations of single buzzes (vibrate() counts as kDefaultVibrationMs) since the last take.
    std::vector<std::int64_t> take_vibrations();
    // Every call in order, patterns and cancels included, since the last take. The two lists are
    // kept apart: taking one leaves the other as it is.
    std::vector<Call> take_calls();

private:
    std::mutex mutex_;
    std::vector<std::int64_t> vibrations_;
    std::vector<Call> calls_;
};

// Desktop: a debug log line per call ("vibrate 30 ms").
class LoggingVibrationDevice final : public VibrationDevice {
public:
    using VibrationDevice::vibrate;
    void vibrate(std::int64_t milliseconds) override;
    void vibrate(const std::vector<std::int64_t>& pattern, int repeat) override;
    void cancel() override;
};

// The process-wide device. Until one is installed (and after installing none) it is a
// NullVibrationDevice: a build that forgets to choose a backend stays quiet rather than failing.
// Install at startup or in a test's set-up, not while other threads vibrate: vibration_device()
// hands out a reference to the device installed at the time. Returns the device it replaced.
std::shared_ptr<VibrationDevice> set_vibration_device(std::shared_ptr<VibrationDevice> device);
VibrationDevice& vibration_device();

// Installs a device for the life of a scope (tests), then puts back the one before.
class ScopedVibrationDevice {
public:
    explicit ScopedVibrationDevice(std::shared_ptr<VibrationDevice> device)
        : previous_(set_vibration_device(std::move(device))) {}
    ~ScopedVibrationDevice() { set_vibration_device(std::move(previous_)); }
    ScopedVibrationDevice(const ScopedVibrationDevice&) = delete;
    ScopedVibrationDevice& operator=(const ScopedVibrationDevice&) = delete;

private:
    std::shared_ptr<VibrationDevice> previous_;
};

} // namespace sdk
