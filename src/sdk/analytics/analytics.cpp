// Analytics backends: the JSON Lines file writer with its thread and rotation, the recorder, the current service.
#include "sdk/analytics/analytics.h"

#include <chrono>
#include <fstream>
#include <utility>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/compat.h"
#include "engine/log.h"
#include "engine/safe_file.h"

#include <cerrno>
#include <unistd.h>

namespace sdk::analytics {

// Turns game and ad events into one-line JSON records and hands them to whichever service is
// current. An event for the file is formatted and timestamped on the calling thread, passes
// through enqueue, and reaches write_line either directly (Inline) or in batches on the writer
// thread. The mutex guards the queue and its flags. In threaded mode the descriptor and the size
// belong to the writer alone until it is joined. The recorder keeps the same events in memory
// instead.
const char* to_string(AdAction a) {
    switch (a) {
    case AdAction::Clicked: return "Clicked";
    case AdAction::Show: return "Show";
    case AdAction::FailedShow: return "FailedShow";
    case AdAction::RewardReceived: return "RewardReceived";
    case AdAction::Request: return "Request";
    case AdAction::Loaded: return "Loaded";
    case AdAction::Undefined: return "Undefined";
    }
    // Reached only by a value outside the cases above, for instance one cast from an integer.
    return "Undefined";
}

const char* to_string(AdType t) {
    switch (t) {
    case AdType::Undefined: return "Undefined";
    case AdType::Video: return "Video";
    case AdType::RewardedVideo: return "RewardedVideo";
    case AdType::Playable: return "Playable";
    case AdType::Interstitial: return "Interstitial";
    case AdType::OfferWall: return "OfferWall";
    case AdType::Banner: return "Banner";
    }
    return "Undefined";
}

// ---- recorder ----

void RecordingAnalytics::start() {
    std::lock_guard lock(mutex_);
    events_.push_back(Event{});
}

void RecordingAnalytics::design_event(const std::string& name, double value) {
    std::lock_guard lock(mutex_);
    Event e;
    e.kind = Event::Kind::Design;
    e.name = name;
    e.value = value;
    events_.push_back(std::move(e));
}

void RecordingAnalytics::ad_event(AdAction action, AdType type, const std::string& network,
                                  const std::string& placement) {
    std::lock_guard lock(mutex_);
    Event e;
    e.kind = Event::Kind::Ad;
    e.action = action;
    e.type = type;
    e.network = network;
    e.placement = placement;
    events_.push_back(std::move(e));
}

std::vector<RecordingAnalytics::Event> RecordingAnalytics::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<RecordingAnalytics::Event> RecordingAnalytics::take_events() {
    std::lock_guard lock(mutex_);
    // Reading and emptying happen under one lock, so an event recorded meanwhile lands either in
    // this result or in the next, never in both.
    return std::exchange(events_, {});
}

// ---- file ----

double unix_seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

namespace {

// A JSON string: quotes, backslashes and control characters escaped; bytes that are not UTF-8 become U+FFFD.
std::string json_text(std::string_view s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then
        // pass the ASCII test below.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The length a lead byte announces, and the smallest code point that length may carry.
        const std::size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        std::uint32_t cp = n == 4 ? c & 0x07u : n == 3 ? c & 0x0Fu : c & 0x1Fu;
        bool ok = n > 0 && i + n <= s.size();
        for (std::size_t k = 1; ok && k < n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Rejects forms that are well shaped but not allowed: code points that fit a shorter
        // sequence, and surrogates. ED A0 80, for example, decodes to 0xD800 and is refused.
        ok = ok && !(n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so good text right after a bad byte survives: E2 41 42
            // gives U+FFFD, then A and B.
            ++i;
        }
    }
    return out + '"';
}

// A JSON number: integers as integers, other values with enough digits to read back; not a number is null.
std::string json_number(double v) {
    char buf[32];
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(v)) return "null";
    // The limit keeps the plain form to 15 digits. Larger whole numbers go through the loop below
    // and may get an exponent, so 1e20 is written as 1e+20.
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        // The fewest digits that read back to the same value (0.1, not 0.10000000000000001).
        for (int digits = 15; digits <= 17; ++digits) {
            std::snprintf(buf, sizeof buf, "%.*g", digits, v);
            double back = 0;
            engine::compat::from_chars(buf, buf + std::strlen(buf), back);
            if (back == v) break;
        }
    }
    return buf;
}

// Seconds with their milliseconds.
std::string json_seconds(double t) {
    char buf[32];
    // Fixed decimals even for whole seconds: 12 is written as 12.000, where json_number would give
    // 12.
    std::snprintf(buf, sizeof buf, "%.3f", t);
    return buf;
}

// The members are written in name order, as the lines always were.
std::string line(std::initializer_list<std::pair<const char*, std::string>> members) {
    std::string out = "{";
    for (const auto& [name, value] : members) {
        // A length of 1 means that only the opening brace is there, so the first member gets no
        // comma before it.
        if (out.size() > 1) out += ',';
        out += json_text(name) + ':';
        out += value;
    }
    return out + "}";
}

} // namespace

std::string start_line(double t) { return line({{"event", json_text("start")}, {"t", json_seconds(t)}}); }

std::string design_line(double t, const std::string& name, double value) {
    return line({{"event", json_text("design")}, {"name", json_text(name)}, {"t", json_seconds(t)}, {"value", json_number(value)}});
}

std::string ad_line(double t, AdAction action, AdType type, const std::string& network, const std::string& placement) {
    return line({{"action", json_text(to_string(action))},
                 {"event", json_text("ad")},
                 {"network", json_text(network)},
                 {"placement", json_text(placement)},
                 {"t", json_seconds(t)},
                 {"type", json_text(to_string(type))}});
}

FileAnalytics::FileAnalytics(std::filesystem::path dir, std::size_t max_bytes, std::size_t max_queued, Workers workers)
    : dir_(std::move(dir)), max_bytes_(max_bytes), max_queued_(max_queued), workers_(workers) {
    // With a thread, the file is opened in run() rather than here, so construction does not wait
    // for the disk.
    if (workers_ == Workers::Inline) open_file();
    else writer_ = std::thread([this] { run(); });
}

FileAnalytics::~FileAnalytics() {
    if (workers_ == Workers::Inline) {
        close_file();
        return;
    }
    {
        // The writer looks at stop_ together with the queue and leaves only once the queue is
        // empty, so lines accepted earlier are still attempted before the join returns.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
    close_file();
}

void FileAnalytics::start() { enqueue(start_line(unix_seconds())); }

void FileAnalytics::design_event(const std::string& name, double value) {
    enqueue(design_line(unix_seconds(), name, value));
}

void FileAnalytics::ad_event(AdAction action, AdType type, const std::string& network, const std::string& placement) {
    enqueue(ad_line(unix_seconds(), action, type, network, placement));
}

void FileAnalytics::enqueue(std::string line) {
    if (workers_ == Workers::Inline) {
        // Without a writer thread the lock is held through the write itself, so callers on several
        // threads cannot mix up the size count or a rotation.
        std::lock_guard lock(mutex_);
        write_line(line);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // A full queue refuses the new line and counts it, so the caller never waits for the disk.
        // Lines the writer has already taken as its batch no longer count towards the limit.
        if (queue_.size() >= max_queued_) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void FileAnalytics::flush() {
    std::unique_lock lock(mutex_);
    // Both conditions matter: the writer empties the queue before it writes, and busy_ covers that
    // gap. Returning means that the lines were attempted, not that each reached the disk. In
    // Inline mode neither changes, so this returns at once.
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::size_t FileAnalytics::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

bool FileAnalytics::open_file() {
    std::error_code ec;
    // The error code is ignored, since a missing folder shows up as a failed open just below.
    std::filesystem::create_directories(dir_, ec);
    std::string error;
    bool not_regular = false;
    fd_ = engine::safe_file::open_append(file_path(), size_, error, not_regular);
    if (fd_ < 0 && not_regular) {
        // A link, a FIFO or a folder under the name: moved out of the way (never followed), and a new file begun.
        std::string why;
        if (auto aside = engine::safe_file::set_aside(file_path(), why)) {
            engine::Log::warning("analytics: " + error + "; set aside as " + aside->filename().string());
            fd_ = engine::safe_file::open_append(file_path(), size_, error, not_regular);
        } else {
            error += " and could not be set aside: " + why;
        }
    }
    if (fd_ < 0) {
        // One warning per run of failures: warned_ stays set until write_line succeeds again.
        if (!warned_) engine::Log::warning("analytics: cannot append to " + error + "; events are not kept");
        warned_ = true;
        return false;
    }
    return true;
}

void FileAnalytics::close_file() {
    if (fd_ >= 0) ::close(fd_);
    // The value -1 marks the file as closed, which makes a second call harmless and tells
    // write_line to open it again.
    fd_ = -1;
}

void FileAnalytics::run() {
    open_file();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break; // stopping, and everything is written
        std::deque<std::string> batch;
        // Taking the whole queue at once lets the disk work run unlocked while callers go on
        // adding lines. busy_ must be set before the unlock, or flush() could return with this
        // batch unwritten.
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        for (auto& line : batch) write_line(line);
        lock.lock();
        busy_ = false;
        // Lines that arrived during the write keep flush() waiting, so it is woken only when none
        // are left.
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void FileAnalytics::write_line(const std::string& line) {
    // The extra byte is the newline added when writing.
    const std::uintmax_t n = line.size() + 1;
    // With a cap of 100 and 90 bytes written, a 9-character line fits exactly, while a
    // 10-character one makes 101 and rotates first. An empty file is never rotated, so a line
    // longer than the cap still gets written, alone in its file.
    if (fd_ >= 0 && size_ > 0 && size_ + n > max_bytes_) {
        close_file();
        // rename() replaces whatever has the rotated name, a link itself; a folder there is set aside first.
        if (::rename(file_path().c_str(), rotated_path().c_str()) != 0) {
            std::string why;
            engine::safe_file::set_aside(rotated_path(), why);
            if (::rename(file_path().c_str(), rotated_path().c_str()) != 0) {
                // Appending on would pass the cap: the line waits for a file it may go to.
                if (!warned_)
                    engine::Log::warning("analytics: cannot rotate " + file_path().string() + ": " +
                                         std::strerror(errno) + "; events are not kept");
                warned_ = true;
                return;
            }
        }
    }
    // Opens the file after a rotation, and tries again after an earlier failure. If that fails,
    // this line is lost and the next one makes a new attempt.
    if (fd_ < 0 && !open_file()) return;
    std::string error;
    if (!engine::safe_file::write_all(fd_, line + '\n', error)) {
        if (!warned_) engine::Log::warning("analytics: cannot append to " + file_path().string() + ": " + error);
        warned_ = true;
        close_file(); // opened again, and checked again, for the next line
        return;
    }
    warned_ = false;
    size_ += n;
}

// ---- current service ----

namespace {
std::mutex g_mutex;
// Built on first use, so it is ready even for calls made during static initialisation, and it
// starts with a service rather than null.
std::shared_ptr<Analytics>& current() {
    static std::shared_ptr<Analytics> s = std::make_shared<NullAnalytics>();
    return s;
}
} // namespace

std::shared_ptr<Analytics> set_analytics(std::shared_ptr<Analytics> service) {
    // Null is replaced because analytics() dereferences the pointer without a check.
    if (!service) service = std::make_shared<NullAnalytics>();
    std::lock_guard lock(g_mutex);
    // The previous service goes back to the caller, so if this was its last owner, its destructor,
    // which for the file service joins a thread, runs after g_mutex is released.
    return std::exchange(current(), std::move(service));
}

Analytics& analytics() {
    std::lock_guard lock(g_mutex);
    // The reference carries no ownership: someone must keep the service alive while it is in use,
    // including after set_analytics has replaced it.
    return *current();
}

} // namespace sdk::analytics
