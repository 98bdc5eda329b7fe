// Vibration device layer: the recorder's two views, the debug-log backend, and swapping the current device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/log.h"
#include "sdk/vibration/vibration.h"

using sdk::RecordingVibrationDevice;

// Checks the vibration devices through the global accessor that callers use. A scope object
// installs a device and the previous one returns when it ends, so calls made afterwards must not
// reach the recorder. The recorder is read through two separate lists, each emptied by its own
// take.
TEST(Vibration, RecorderKeepsBuzzDurationsAndEveryCallUntilTaken) {
    auto recorder = std::make_shared<RecordingVibrationDevice>();
    {
        sdk::ScopedVibrationDevice scope(recorder);
        sdk::vibration_device().vibrate();
        sdk::vibration_device().vibrate(30);
        sdk::vibration_device().vibrate({0, 40, 60, 40}, -1);
        sdk::vibration_device().cancel();
    }
    sdk::vibration_device().vibrate(99); // the scope ended: the quiet default is back

    // The pattern and the cancel are missing here because this view holds plain buzzes only; the
    // call without a duration is recorded with the default one.
    EXPECT_EQ(recorder->take_vibrations(), (std::vector<std::int64_t>{sdk::kDefaultVibrationMs, 30}));
    EXPECT_TRUE(recorder->take_vibrations().empty());
    const auto calls = recorder->take_calls();
    ASSERT_EQ(calls.size(), 4u) << "taking the durations leaves the calls";
    using Kind = RecordingVibrationDevice::Call::Kind;
    EXPECT_EQ(calls[0].kind, Kind::Vibrate);
    EXPECT_EQ(calls[1].milliseconds, 30);
    EXPECT_EQ(calls[2].kind, Kind::Pattern);
    EXPECT_EQ(calls[2].pattern, (std::vector<std::int64_t>{0, 40, 60, 40}));
    EXPECT_EQ(calls[2].repeat, -1);
    EXPECT_EQ(calls[3].kind, Kind::Cancel);
    EXPECT_TRUE(recorder->take_calls().empty());
}

TEST(Vibration, DesktopBackendOnlyWritesDebugLines) {
    engine::LogCapture log;
    // Declared after the log capture, so the capture is already listening when the first call is
    // made.
    sdk::ScopedVibrationDevice scope(std::make_shared<sdk::LoggingVibrationDevice>());
    sdk::vibration_device().vibrate(30);
    sdk::vibration_device().vibrate({0, 20, 50, 20}, 1);
    sdk::vibration_device().cancel();
    const auto records = log.records();
    // Exactly one line per call, so anything extra that the backend logged would fail here.
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) EXPECT_EQ(r.level, engine::LogLevel::Debug) << r.text;
    EXPECT_EQ(records[0].text, "vibrate 30 ms");
    EXPECT_EQ(records[1].text, "vibrate pattern 0,20,50,20 repeat 1");
    EXPECT_EQ(records[2].text, "vibrate cancel");
}
