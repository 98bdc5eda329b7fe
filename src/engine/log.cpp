// The engine's log: sink registry and the stderr sink.
#include "engine/log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::map<int, Log::Sink> sinks;
    int next_id = 1;
    LogLevel stderr_level = LogLevel::Warning;
    bool stderr_enabled = true;
};

LogState& state() {
    static LogState s;
    return s;
}

} // namespace

const char* log_level_name(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    LogRecord record{level, std::string(text)};
    std::lock_guard lock(s.mutex);
    if (s.stderr_enabled && level >= s.stderr_level)
        std::fprintf(stderr, "[%s] %s\n", log_level_name(level), record.text.c_str());
    for (auto& [id, sink] : s.sinks) sink(record);
}

int Log::add_sink(Sink sink) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.next_id++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::remove_sink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

void Log::set_stderr_level(LogLevel level) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stderr_level = level;
}

void Log::set_stderr_enabled(bool enabled) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.stderr_enabled = enabled;
}

LogCapture::LogCapture() {
    sink_id_ = Log::add_sink([this](const LogRecord& r) {
        std::lock_guard lock(mutex_);
        records_.push_back(r);
    });
}

LogCapture::~LogCapture() { Log::remove_sink(sink_id_); }

std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (auto& r : records_) out.push_back(r.text);
    return out;
}

std::vector<std::string> LogCapture::take_texts() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (auto& r : records_) out.push_back(std::move(r.text));
    records_.clear();
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& r : records_)
        if (r.text == text) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

} // namespace engine
