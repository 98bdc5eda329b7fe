// The analytics service behind one interface: start-up, design events, ad events; a JSON Lines file, a recorder, none.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sdk/workers.h"

namespace sdk::analytics {

enum class AdAction { Clicked, Show, FailedShow, RewardReceived, Request, Loaded, Undefined };
enum class AdType { Undefined, Video, RewardedVideo, Playable, Interstitial, OfferWall, Banner };
const char* to_string(AdAction action);
const char* to_string(AdType type);

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void start() = 0;
    virtual void design_event(const std::string& name, double value) = 0;
    virtual void ad_event(AdAction action, AdType type, const std::string& network, const std::string& placement) = 0;
};

// Does nothing: the current service until one is installed.
class NullAnalytics final : public Analytics {
public:
    void start() override {}
    void design_event(const std::string&, double) override {}
    void ad_event(AdAction, AdType, const std::string&, const std::string&) override {}
};

// Headless: keeps every call, in order, for tests and the lab. Safe from any thread.
class RecordingAnalytics final : public Analytics {
public:
    struct Event {
        enum class Kind { Start, Design, Ad };
        Kind kind = Kind::Start;
        std::string name;  // Design
        double value = 0;  // Design
        AdAction action = AdAction::Undefined;
        AdType type = AdType::Undefined;
        std::string network, placement;
    };
    void start() override;
    void design_event(const std::string& name, double value) override;
    void ad_event(AdAction action, AdType type, const std::string& network, const std::string& placement) override;
    std::vector<Event> events() const;
    std::vector<Event> take_events();

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
};

// Appends one JSON object a line to `dir/analytics.jsonl` on its own writer thread, so a call never waits
// for the disk. When the file would pass `max_bytes` it becomes `analytics.jsonl.1` (replacing the older
// one) and a new file starts. Lines beyond `max_queued` waiting for the writer are dropped and counted.
// Anything but a regular file under the name (a link, a FIFO, a folder) is set aside, never followed.
class FileAnalytics final : public Analytics {
public:
    // Inline: no writer thread; each call appends its line before it returns, in the same order.
    explicit FileAnalytics(std::filesystem::path dir, std::size_t max_bytes = 1u << 20, std::size_t max_queued = 4096,
                           Workers workers = default_workers());
    ~FileAnalytics() override; // writes what is queued, then joins the writer
    FileAnalytics(const FileAnalytics&) = delete;
    FileAnalytics& operator=(const FileAnalytics&) = delete;

    void start() override;
    void design_event(const std::string& name, double value) override;
    void ad_event(AdAction action, AdType type, const std::string& network, const std::string& placement) override;

    // Blocks until every line queued so far is written (tests, and before quitting).
    void flush();
    std::size_t dropped() const;
    std::filesystem::path file_path() const { return dir_ / "analytics.jsonl"; }
    std::filesystem::path rotated_path() const { return dir_ / "analytics.jsonl.1"; }

private:
    void enqueue(std::string line);
    bool open_file();
    void close_file();
    void run();
    void write_line(const std::string& line);

    std::filesystem::path dir_;
    std::size_t max_bytes_, max_queued_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::string> queue_;
    bool busy_ = false, stop_ = false;
    std::size_t dropped_ = 0;
    int fd_ = -1;             // writer thread only
    std::uintmax_t size_ = 0; // writer thread only
    bool warned_ = false;     // writer thread only
    Workers workers_;
    std::thread writer_;
};

// The JSON object (one line, no newline) each event becomes, as the file and the browser's store keep it.
std::string start_line(double unix_time);
std::string design_line(double unix_time, const std::string& name, double value);
std::string ad_line(double unix_time, AdAction action, AdType type, const std::string& network, const std::string& placement);
double unix_seconds();

// The process-wide service (a NullAnalytics until one is installed); returns the one it replaced.
std::shared_ptr<Analytics> set_analytics(std::shared_ptr<Analytics> service);
Analytics& analytics();

// Installs a service for the life of a scope (tests), then puts back the one before.
class ScopedAnalytics {
public:
    explicit ScopedAnalytics(std::shared_ptr<Analytics> s) : previous_(set_analytics(std::move(s))) {}
    ~ScopedAnalytics() { set_analytics(std::move(previous_)); }
    ScopedAnalytics(const ScopedAnalytics&) = delete;
    ScopedAnalytics& operator=(const ScopedAnalytics&) = delete;

private:
    std::shared_ptr<Analytics> previous_;
};

} // namespace sdk::analytics
