// Analytics backends: the JSON Lines file writer with its thread and rotation, the recorder, the current service.
#include "sdk/analytics/analytics.h"

#include <chrono>
#include <fstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace sdk::analytics {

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
    return std::exchange(events_, {});
}

// ---- file ----

namespace {
double unix_seconds() {
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}
} // namespace

FileAnalytics::FileAnalytics(std::filesystem::path dir, std::size_t max_bytes, std::size_t max_queued, Workers workers)
    : dir_(std::move(dir)), max_bytes_(max_bytes), max_queued_(max_queued), workers_(workers) {
    if (workers_ == Workers::Inline) open_file();
    else writer_ = std::thread([this] { run(); });
}

FileAnalytics::~FileAnalytics() {
    if (workers_ == Workers::Inline) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void FileAnalytics::start() { enqueue(nlohmann::json{{"t", unix_seconds()}, {"event", "start"}}.dump()); }

void FileAnalytics::design_event(const std::string& name, double value) {
    enqueue(nlohmann::json{{"t", unix_seconds()}, {"event", "design"}, {"name", name}, {"value", value}}
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void FileAnalytics::ad_event(AdAction action, AdType type, const std::string& network, const std::string& placement) {
    enqueue(nlohmann::json{{"t", unix_seconds()},
                           {"event", "ad"},
                           {"action", to_string(action)},
                           {"type", to_string(type)},
                           {"network", network},
                           {"placement", placement}}
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void FileAnalytics::enqueue(std::string line) {
    if (workers_ == Workers::Inline) {
        std::lock_guard lock(mutex_);
        write_line(line);
        return;
    }
    {
        std::lock_guard lock(mutex_);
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
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

std::size_t FileAnalytics::dropped() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void FileAnalytics::open_file() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    size_ = std::filesystem::file_size(file_path(), ec);
    if (ec) size_ = 0;
}

void FileAnalytics::run() {
    open_file();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) break; // stopping, and everything is written
        std::deque<std::string> batch;
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        for (auto& line : batch) write_line(line);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
    idle_.notify_all();
}

void FileAnalytics::write_line(const std::string& line) {
    const std::uintmax_t n = line.size() + 1;
    std::error_code ec;
    if (size_ > 0 && size_ + n > max_bytes_) {
        std::filesystem::rename(file_path(), rotated_path(), ec);
        size_ = 0;
    }
    std::ofstream out(file_path(), std::ios::app | std::ios::binary);
    out << line << '\n';
    out.flush();
    if (!out) {
        if (!warned_) engine::Log::warning("analytics: cannot append to " + file_path().string());
        warned_ = true;
        return;
    }
    warned_ = false;
    size_ += n;
}

// ---- current service ----

namespace {
std::mutex g_mutex;
std::shared_ptr<Analytics>& current() {
    static std::shared_ptr<Analytics> s = std::make_shared<NullAnalytics>();
    return s;
}
} // namespace

std::shared_ptr<Analytics> set_analytics(std::shared_ptr<Analytics> service) {
    if (!service) service = std::make_shared<NullAnalytics>();
    std::lock_guard lock(g_mutex);
    return std::exchange(current(), std::move(service));
}

Analytics& analytics() {
    std::lock_guard lock(g_mutex);
    return *current();
}

} // namespace sdk::analytics
