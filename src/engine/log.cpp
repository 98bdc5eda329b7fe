// The engine's log: escaping, the repeat window, the sink registry and the stderr sink.
#include "engine/log.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace engine {
namespace {

// Escapes log lines and sends them down two streams: one gets every line, the other has identical
// lines coalesced. Log::write feeds the every-line sinks first, then either counts the line
// silently or emits it to stderr and the other sinks, and last lets sweep report lines that have
// gone quiet. The state is one process-wide LogState behind one mutex. Sinks run with that mutex
// held, so a sink must not call back into Log. LogCapture is an every-line sink that stores
// records for later queries.
constexpr double kRepeatWindow = 1.0; // seconds
// A line that never stops coming is still written once in this long, with its count.
constexpr double kRepeatReport = 60.0;
// Distinct lines remembered at once; past that, new lines are written without being remembered.
constexpr std::size_t kRememberedLines = 512;

double steady_now() {
    // A steady clock keeps the repeat windows unaffected by changes to the system time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Recent {
    double written = 0; // when the line was last written
    double seen = 0;    // when it last came
    int repeats = 0;    // held back since it was written
};

struct LogState {
    std::mutex mutex;
    struct Entry {
        Log::Sink sink;
        bool every_line;
    };
    // Ordered by id, so sinks are called in the order they were added.
    std::map<int, Entry> sinks;
    int next_id = 1;
    LogLevel stderr_level = LogLevel::Warning;
    bool stderr_enabled = true;
    double (*clock)() = &steady_now;
    std::unordered_map<std::string, Recent> recent; // keyed by level digit + text
    double last_sweep = 0;
};

LogState& state() {
    // Built on first use, so logging also works from the initialisers of other static objects.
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

std::string log_escape(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text intact. Of the rest, control
        // characters are escaped: 0x1b becomes \x1b.
        if (c >= 0x20 && c != 0x7f) {
            out += ch;
            continue;
        }
        out += '\\';
        switch (c) {
        case '\n': out += 'n'; break;
        case '\r': out += 'r'; break;
        case '\t': out += 't'; break;
        default:
            out += 'x';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Log::excerpt(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    // Here text[cut] exists, since the text is longer than max_bytes. For "aé" (three bytes) and a
    // limit of 2, the cut falls inside é and moves back to 1, leaving "a". The note is added on
    // top of the limit.
    std::size_t cut = max_bytes;
    // Back off to the start of a UTF-8 sequence, so the excerpt stays as readable as the text was.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "… (cut: " + std::to_string(text.size()) + " bytes in all)";
}

namespace {

// To stderr and the sinks that take the coalesced stream.
void emit(LogState& s, LogLevel level, std::string text) {
    // The caller must hold the state's mutex.
    LogRecord record{level, std::move(text)};
    if (s.stderr_enabled && level >= s.stderr_level)
        std::fprintf(stderr, "[%s] %s\n", log_level_name(level), record.text.c_str());
    for (auto& [id, e] : s.sinks)
        if (!e.every_line) e.sink(record);
}

// Lines held back in a window that has closed are owed their count even if they never come again.
void sweep(LogState& s, double now) {
    // Walks the whole map, so it runs at most once per window.
    if (now - s.last_sweep < kRepeatWindow) return;
    s.last_sweep = now;
    for (auto it = s.recent.begin(); it != s.recent.end();) {
        if (now - it->second.seen < kRepeatWindow) {
            ++it;
            continue;
        }
        // The key's first character is turned back into the level, and the rest is the line. The
        // count covers only the repeats held back, not the line already written.
        if (it->second.repeats > 0)
            emit(s, static_cast<LogLevel>(it->first[0] - '0'),
                 it->first.substr(1) + " … repeated " + std::to_string(it->second.repeats) + " times");
        it = s.recent.erase(it);
    }
}

} // namespace

void Log::write(LogLevel level, std::string_view text) {
    auto& s = state();
    std::string line = log_escape(text);
    // The level is part of the key, so the same text at two levels is tracked apart. It is built
    // before any repeat note is added to the line.
    std::string key = static_cast<char>('0' + static_cast<int>(level)) + line;
    std::lock_guard lock(s.mutex);
    if (!s.sinks.empty()) {
        const LogRecord record{level, line};
        for (auto& [id, e] : s.sinks)
            if (e.every_line) e.sink(record);
    }
    const double now = s.clock();
    auto it = s.recent.find(key);
    if (it != s.recent.end()) {
        Recent& r = it->second;
        // Both limits must hold for a line to be held back. One arriving every half second from 0
        // is held back 119 times, then written at 60 seconds as repeated 120 times, the current
        // one included.
        if (now - r.seen < kRepeatWindow && now - r.written < kRepeatReport) {
            ++r.repeats;
            r.seen = now;
            return;
        }
        if (r.repeats > 0) line += " … repeated " + std::to_string(r.repeats + 1) + " times";
        r = Recent{now, now, 0};
    } else if (s.recent.size() < kRememberedLines) {
        s.recent.emplace(std::move(key), Recent{now, now, 0});
    }
    emit(s, level, std::move(line));
    sweep(s, now);
}

void Log::set_clock(double (*now)()) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.clock = now ? now : &steady_now;
    // Remembered times came from the old clock and cannot be compared with the new one. Counts
    // still held back are dropped unreported.
    s.recent.clear();
    s.last_sweep = 0;
}

int Log::add_sink(Sink sink, SinkLines lines) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Ids are not reused, so removing a stale id cannot hit a newer sink.
    int id = s.next_id++;
    s.sinks.emplace(id, LogState::Entry{std::move(sink), lines == SinkLines::Every});
    return id;
}

void Log::remove_sink(int id) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    // Taking the lock waits out a write in progress, so the sink is not called again once this
    // returns.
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
    // The sink keeps a pointer to this object, which must stay at its address until the destructor
    // removes the sink.
    sink_id_ = Log::add_sink(
        [this](const LogRecord& r) {
            std::lock_guard lock(mutex_);
            records_.push_back(r);
        },
        Log::SinkLines::Every);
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
    // Moving the texts out and clearing happen under one lock, so a record arriving meanwhile is
    // kept for the next call.
    for (auto& r : records_) out.push_back(std::move(r.text));
    records_.clear();
    return out;
}

bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    // Compares whole lines as stored, after escaping: a logged line break must be searched for as
    // a backslash and n.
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
