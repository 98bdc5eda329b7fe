// The local advertising network: start-up, consent switches, requests, banner / interstitial / rewarded ads, events.
//
// Shaped like a phone advertising SDK so that a real one could stand behind the same calls. It serves
// house creatives that it draws itself as engine UI (a canvas kept across scene loads). Loads fill or
// fail after a latency drawn from its config; its events are raised on the network's own worker
// thread, so a game handler must pass them to the main thread (engine::Engine::post) before acting.
// The network's clock is the engine's unscaled time: the worker sees time move once per frame and the
// frame waits until the events that fell due have been raised, which keeps headless runs reproducible.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "sdk/workers.h"

namespace engine {
class GameObject;
}

namespace sdk::ads {

// The network's own test units: they always serve the house creatives.
inline constexpr const char* kTestBannerUnit = "local-test/banner";
inline constexpr const char* kTestInterstitialUnit = "local-test/interstitial";
inline constexpr const char* kTestRewardedUnit = "local-test/rewarded";
// Loads of this unit always fail (also listed in the default config's failing units).
inline constexpr const char* kNoFillUnit = "local-test/no-fill";
// How analytics names this network.
inline constexpr const char* kNetworkName = "localads";
// Sort order of the network's canvas: above every game canvas.
inline constexpr int kCanvasOrder = 1000;

using HandlerId = std::uint64_t;

// A list of handlers that can be attached and detached from any thread; raised on the worker thread.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    HandlerId attach(Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_.emplace_back(++next_id_, std::move(handler));
        return next_id_;
    }
    // Unknown ids are ignored. A handler being raised on the worker at this moment may still finish.
    void detach(HandlerId id) {
        std::lock_guard lock(mutex_);
        std::erase_if(handlers_, [id](auto& h) { return h.first == id; });
    }
    std::size_t handler_count() const {
        std::lock_guard lock(mutex_);
        return handlers_.size();
    }
    // Runs a copy of the list, outside the lock, so a handler may attach or detach.
    void raise(const Args&... args) const {
        std::vector<std::pair<HandlerId, Handler>> copy;
        {
            std::lock_guard lock(mutex_);
            copy = handlers_;
        }
        for (auto& [id, h] : copy)
            if (h) h(args...);
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<HandlerId, Handler>> handlers_;
    HandlerId next_id_ = 0;
};

struct AdRequest {
    std::vector<std::string> keywords;
    std::vector<std::pair<std::string, std::string>> extras;

    AdRequest& add_keyword(std::string keyword) {
        keywords.push_back(std::move(keyword));
        return *this;
    }
    AdRequest& add_extra(std::string key, std::string value) {
        extras.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    // The value of an extra, or none.
    std::optional<std::string> extra(std::string_view key) const {
        for (auto& [k, v] : extras)
            if (k == key) return v;
        return std::nullopt;
    }
};

struct Reward {
    std::string type;
    double amount = 0;
};

enum class Format { Banner, Interstitial, Rewarded };
enum class AdSize { Standard, FullWidth }; // FullWidth: the screen's width, height by screen size
// The share of the screen's height a full-width banner takes, so a game can keep that strip free.
inline constexpr float kFullWidthBannerHeight = 1.0f / 12.0f;
enum class AdPosition { Top, Bottom };

// The switches of the four mediation partners as the game last set them; unset ones were never called.
struct MediationConsent {
    std::optional<bool> partner1_restrict_data_collection;
    std::optional<bool> partner2_has_user_consent;
    std::optional<bool> partner3_gdpr_consent;
    std::optional<bool> partner4_gdpr_required;
    std::optional<std::string> partner4_gdpr_consent_string;
};

// What one load does, when a test scripts it.
struct LoadOutcome {
    bool fill = true;
    double latency = 0.5;      // seconds of the network's clock
    std::string message;       // for a failure; empty: the config's message
};

// Fill and latency. Text form (the setting "ads_fill"): "key=value" pairs separated by ';', keys
// fill (0..1, the share of loads that fill), latency (MIN-MAX or one value, seconds), seed,
// fail (1: every load fails), fail_units (comma-separated unit ids whose loads fail), message
// (the failure text), show_fail (1: every full-screen show fails).
struct NetworkConfig {
    double fill = 1.0;
    double min_latency = 0.3;
    double max_latency = 1.0;
    std::uint64_t seed = 1;
    bool fail = false;
    std::vector<std::string> failing_units{kNoFillUnit};
    std::string fail_message = "No fill";
    bool show_fail = false;

    // None (and `error` says why) for text that is not of the form above.
    static std::optional<NetworkConfig> parse(std::string_view text, std::string* error = nullptr);
};

class Network;

// What the three formats share: the unit, loading with a request, and the events of loading and showing.
class AdUnit : public std::enable_shared_from_this<AdUnit> {
public:
    virtual ~AdUnit() = default;
    AdUnit(const AdUnit&) = delete;
    AdUnit& operator=(const AdUnit&) = delete;

    Format format() const { return format_; }
    const std::string& unit_id() const { return unit_id_; }
    // Starts a load; loaded or failed-to-load follows on the worker after the latency. Main thread.
    void load(const AdRequest& request);
    bool is_loaded() const { return loaded_.load(); }

    Event<> on_loaded;
    Event<std::string> on_failed_to_load;
    Event<> on_opening;
    Event<> on_closed;

protected:
    AdUnit(Format format, std::string unit_id);
    // Full-screen formats: shows the creative if loaded; false (nothing shown) otherwise. Main thread.
    bool present(std::string* why_not);

    friend class Network;
    friend class Creative;
    std::weak_ptr<Network> network_;
    std::atomic<bool> loaded_{false};
    std::atomic<std::uint64_t> generation_{0}; // a newer load or a destroy makes pending results stale
    std::atomic<bool> destroyed_{false};

private:
    Format format_;
    std::string unit_id_;
};

class BannerView final : public AdUnit {
public:
    static std::shared_ptr<BannerView> create(std::string unit_id, AdSize size, AdPosition position);
    // A loaded banner is on screen unless hidden; show and hide only switch that. Main thread.
    void show();
    void hide();
    void destroy();
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    bool hidden() const { return hidden_; }
    // Drawn right now: loaded, not hidden, not destroyed.
    bool on_screen() const;

    Event<> on_left_application;

private:
    BannerView(std::string unit_id, AdSize size, AdPosition position)
        : AdUnit(Format::Banner, std::move(unit_id)), size_(size), position_(position) {}
    AdSize size_;
    AdPosition position_;
    bool hidden_ = false;
};

class InterstitialAd final : public AdUnit {
public:
    static std::shared_ptr<InterstitialAd> create(std::string unit_id);
    // Full screen with a close button after 2 seconds; a tap on it follows the ad (left application).
    void show();
    void destroy();

    Event<> on_left_application;

private:
    explicit InterstitialAd(std::string unit_id) : AdUnit(Format::Interstitial, std::move(unit_id)) {}
};

class RewardedAd final : public AdUnit {
public:
    static std::shared_ptr<RewardedAd> create(std::string unit_id);
    // A 5-second countdown, the reward at its end, a close button throughout (closing early pays nothing).
    // Not loaded, or another full-screen ad up: failed-to-show instead.
    void show();

    Event<std::string> on_failed_to_show;
    Event<Reward> on_earned_reward;

private:
    explicit RewardedAd(std::string unit_id) : AdUnit(Format::Rewarded, std::move(unit_id)) {}
};

// The network of the current engine. Made with its host object on first use; the host's end (the engine's
// end) stops and joins the worker, after which ads of that network do nothing.
class Network : public std::enable_shared_from_this<Network> {
public:
    // Inline: no worker thread; advance_to() runs the due jobs itself, in the order the worker would.
    explicit Network(Workers workers = default_workers());
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // The first call starts the network; `on_complete` runs on the worker once it is up. A call made
    // while it is starting is answered with the same start-up; a call made later is answered at once.
    void initialize(std::function<void()> on_complete);
    bool initialized() const;
    int initialize_calls() const;
    int startups() const; // how many times the network actually started (always 0 or 1)

    void set_pause_app_during_full_screen(bool pause);
    bool pause_app_during_full_screen() const;

    void set_partner1_restrict_data_collection(bool value);
    void set_partner2_has_user_consent(bool value);
    void set_partner3_gdpr_consent(bool value);
    void set_partner4_gdpr_required(bool value);
    void set_partner4_gdpr_consent_string(std::string value);
    MediationConsent consent() const;

    void set_config(NetworkConfig config); // also reseeds the latency draw
    NetworkConfig config() const;
    // The next loads take these outcomes, in order, before the config is consulted.
    void script_next_load(LoadOutcome outcome);

    struct RequestRecord {
        Format format;
        std::string unit_id;
        AdRequest request;
    };
    std::vector<RequestRecord> requests() const;
    std::vector<RequestRecord> take_requests();

    bool full_screen_showing() const { return full_screen_ != nullptr; }
    // Seconds of the network's clock.
    double now() const;

    // ---- used by the host object and the formats ----
    void advance_to(double now); // main thread, once a frame
    void shutdown();             // joins the worker; later calls do nothing
    void attach_root(engine::GameObject& root);
    void frame_sync();           // main thread: banners' objects follow their state
    void schedule(double delay, std::function<void()> job);

private:
    friend class AdUnit;
    friend class BannerView;
    friend class Creative;
    struct Job {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    bool has_ready_locked() const;
    void run_next_locked(std::unique_lock<std::mutex>& lock); // the earliest due job, outside the lock
    void run_worker();
    void start_load(AdUnit& ad, const AdRequest& request);
    bool open_full_screen(AdUnit& ad, std::string* why_not);
    void close_full_screen(bool earned);
    void raise_left_application(const std::shared_ptr<AdUnit>& ad);

    mutable std::mutex mutex_;
    std::condition_variable work_, idle_;
    std::vector<Job> jobs_;
    double now_ = 0.0;
    std::uint64_t next_seq_ = 0, release_below_ = 0;
    bool busy_ = false, stop_ = false;

    NetworkConfig config_;
    std::mt19937_64 rng_;
    std::deque<LoadOutcome> scripted_;
    MediationConsent consent_;
    bool pause_full_screen_ = false;
    int init_calls_ = 0, startups_ = 0;
    bool init_done_ = false;
    std::vector<std::function<void()>> init_waiting_;
    std::vector<RequestRecord> requests_;

    // Main thread only.
    engine::Ref<engine::GameObject> root_;
    std::vector<std::pair<std::weak_ptr<BannerView>, engine::Ref<engine::GameObject>>> banners_;
    std::shared_ptr<AdUnit> full_screen_;
    engine::Ref<engine::GameObject> creative_;

    Workers workers_;
    std::thread worker_;
};

// The network of the current engine (made on first use). Main thread.
Network& network();

} // namespace sdk::ads
