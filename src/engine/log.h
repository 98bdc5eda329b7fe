// The engine's log: levelled lines, fanned out to sinks (stderr, files, test captures).
#pragma once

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
class Log {
public:
    using Sink = std::function<void(const LogRecord&)>;

    static void write(LogLevel level, std::string_view text);
    static void debug(std::string_view text) { write(LogLevel::Debug, text); }
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }

    static int add_sink(Sink sink);
    static void remove_sink(int id);

    // Lines at or above this level also go to stderr (default: Warning).
    static void set_stderr_level(LogLevel level);
    static void set_stderr_enabled(bool enabled);
};

// Collects every line written while it lives. Tests and the lab read it.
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
