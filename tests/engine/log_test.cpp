// The log as files and stderr see it: one call is one line, and a line repeated within a second is written once.
#include <gtest/gtest.h>

#include <mutex>

#include "engine/log.h"

namespace {

double fake_now = 0;
double fake_clock() { return fake_now; }

// A sink as the desktop's log file registers it, plus a capture of every line.
struct LogTest : ::testing::Test {
    engine::LogCapture every;
    std::mutex mutex;
    std::vector<std::string> written;
    int sink = -1;

    LogTest() {
        engine::Log::set_stderr_enabled(false);
        fake_now = 1000;
        engine::Log::set_clock(&fake_clock);
        sink = engine::Log::add_sink([this](const engine::LogRecord& r) {
            std::lock_guard lock(mutex);
            written.push_back(r.text);
        });
    }
    ~LogTest() override {
        engine::Log::remove_sink(sink);
        engine::Log::set_clock(nullptr);
        engine::Log::set_stderr_enabled(true);
    }
};

} // namespace

TEST_F(LogTest, ControlCharactersAreEscapedSoNoTextForgesALine) {
    engine::Log::warning("refused http://x/\n[error] forged\r\t\x01\x7f end");
    const std::string want = "refused http://x/\\n[error] forged\\r\\t\\x01\\x7f end";
    EXPECT_EQ(every.texts(), (std::vector<std::string>{want}));
    EXPECT_EQ(written, (std::vector<std::string>{want}));
    EXPECT_EQ(engine::log_escape("caf\xC3\xA9 \\n"), "caf\xC3\xA9 \\n") << "printable bytes and UTF-8 stay as they are";
}

// A failing request writes the same few lines on every attempt: the file gets each once a second.
TEST_F(LogTest, ALineRepeatedWithinASecondIsWrittenOnceAndCountedLater) {
    for (int i = 0; i < 10; ++i) {
        engine::Log::info("0");
        engine::Log::info("webRequest.isNetworkError");
        engine::Log::warning("0"); // another level is another line
        fake_now += 0.05;
    }
    EXPECT_EQ(written, (std::vector<std::string>{"0", "webRequest.isNetworkError", "0"}));
    EXPECT_EQ(every.count("webRequest.isNetworkError"), 10) << "captures see every line";
    fake_now += 1.0;
    engine::Log::info("webRequest.isNetworkError");
    engine::Log::info("something else");
    fake_now += 1.1;
    engine::Log::info("later");
    const std::vector<std::string> rest(written.begin() + 3, written.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"webRequest.isNetworkError … repeated 10 times",
                                              "0 … repeated 9 times", "0 … repeated 9 times", "something else",
                                              "later"}));
    fake_now += 1.1;
    engine::Log::info("later");
    EXPECT_EQ(written.back(), "later") << "a line that did not repeat in its second is written plainly";
}

// A retry loop that never stops: its line is written once a minute, with how often it came.
TEST_F(LogTest, ALineThatNeverStopsComingIsWrittenOnceAMinute) {
    for (int i = 0; i <= 260; ++i) {
        engine::Log::info("webRequest.isNetworkError");
        fake_now += 0.5;
    }
    EXPECT_EQ(written, (std::vector<std::string>{"webRequest.isNetworkError",
                                                 "webRequest.isNetworkError … repeated 120 times",
                                                 "webRequest.isNetworkError … repeated 120 times"}));
    EXPECT_EQ(every.count("webRequest.isNetworkError"), 261);
}

TEST(LogExcerpt, LongTextsAreCutAtACharacterBoundaryWithTheirSize) {
    EXPECT_EQ(engine::Log::excerpt("short"), "short");
    const std::string body(5000, 'x');
    const std::string cut = engine::Log::excerpt(body);
    EXPECT_EQ(cut, std::string(2048, 'x') + "… (cut: 5000 bytes in all)");
    // "é" is two bytes: a cut between them backs off to before the letter.
    const std::string accents = std::string(2047, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(engine::Log::excerpt(accents), std::string(2047, 'a') + "… (cut: 2053 bytes in all)");
}
