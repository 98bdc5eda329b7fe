// The engine's log: levelled lines, fanned out to sinks (stderr, files, test captures).
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

struct LogRecord {
    LogLevel level = LogLevel::Info;
    std::string text;
};

const char* log_level_name(LogLevel level);

// Process-wide log. Safe to call from any thread; sinks run under the log's lock,
// so a sink must not log itself.
//
// Lines often carry outside data (feed bodies, URLs, error texts), so every control character is written
// escaped (\n, \r, \t, \xNN): one call is one line, and no text can forge another. A line that comes again
// within a second of its last coming is not written again to stderr and the sinks (files): once it has
// been quiet for a second, or at the latest a minute after it was last written, one line says how often
// it came meanwhile ("<line> … repeated N times"). A retry loop costs a line a minute, not one a frame.
// Captures (tests, the lab) take every line, escaped, to count what happened.
class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void write(LogLevel level, std::string_view text);
    static void debug(std::string_view text) { write(LogLevel::Debug, text); }
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }

    enum class SinkLines { Coalesced, Every };
    static int add_sink(Sink sink, SinkLines lines = SinkLines::Coalesced);
    static void remove_sink(int id);

    // Lines at or above this level also go to stderr (default: Warning).
    static void set_stderr_level(LogLevel level);
    static void set_stderr_enabled(bool enabled);

    // At most `max_bytes` of `text` (cut at a character boundary), with the full size said when cut:
    // for logging bodies and other outside texts of any length.
    static std::string excerpt(std::string_view text, std::size_t max_bytes = kExcerptBytes);
    static constexpr std::size_t kExcerptBytes = 2048;

    // Seconds on a steady clock; tests replace it to step through the repeat window. Null restores it.
    static void set_clock(double (*now)());
};

// `text` with every control character (below 0x20, and 0x7F) escaped as the log writes it.
std::string log_escape(std::string_view text);

// Collects every line written while it lives (escaped, not coalesced). Tests and the lab read it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    std::vector<std::string> texts() const;
    // Returns the lines collected since the last take and forgets them.
    std::vector<std::string> take_texts();
    bool contains(std::string_view text) const;
    int count(std::string_view text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
    int sink_id_ = -1;
};

} // namespace engine
