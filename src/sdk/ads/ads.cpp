// The local advertising network: its worker and clock, loads with fill and latency, and the formats' calls.
#include "sdk/ads/ads.h"

#include <algorithm>
#include <charconv>

#include "engine/compat.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/settings.h"
#include "engine/web.h"
#include "sdk/ads/creatives.h"

namespace sdk::ads {

// ---- config ----

namespace {

// Strips only spaces and tabs, so a line break inside a setting stays in the text. The result
// points into the caller's text and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The trimmed text must be used up to its last character: "0.5" passes, while "0.5s" parses a
// number and is still refused because of the "s".
bool parse_number(std::string_view s, double& out) {
    s = trim(s);
    auto [p, ec] = engine::compat::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool parse_switch(std::string_view s, bool& out) {
    s = trim(s);
    // The comma operator stores the value and then returns true. Any other spelling, such as
    // "yes", returns false and leaves `out` untouched.
    if (s == "1" || s == "true") return out = true, true;
    if (s == "0" || s == "false") return out = false, true;
    return false;
}

} // namespace

// Starts from the defaults, so keys that are not named keep them and empty text gives the default
// config. A key given twice takes its last value, and the first bad pair ends the parse with
// nothing applied.
std::optional<NetworkConfig> NetworkConfig::parse(std::string_view text, std::string* error) {
    NetworkConfig c;
    auto bad = [&](std::string why) -> std::optional<NetworkConfig> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    while (!text.empty()) {
        auto semi = text.find(';');
        std::string_view pair = trim(text.substr(0, semi));
        // The case without a semicolon must be told apart: npos + 1 wraps to 0, and substr(0)
        // would hand back the same text for ever.
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) return bad("'" + std::string(pair) + "' is not key=value");
        std::string_view key = trim(pair.substr(0, eq)), value = trim(pair.substr(eq + 1));
        if (key == "fill") {
            if (!parse_number(value, c.fill) || c.fill < 0 || c.fill > 1) return bad("fill must lie in 0..1");
        } else if (key == "latency") {
            // The first dash separates the bounds: "0.2-0.8" gives 0.2 and 0.8. A negative value
            // or an exponent such as "1e-3" is therefore split there too, and refused.
            auto dash = value.find('-');
            double lo = 0, hi = 0;
            // A single value sets both bounds, so the draw in start_load always gives exactly that
            // latency.
            bool ok = dash == std::string_view::npos ? parse_number(value, lo) && (hi = lo, true)
                                                     : parse_number(value.substr(0, dash), lo) &&
                                                           parse_number(value.substr(dash + 1), hi);
            if (!ok || lo < 0 || hi < lo) return bad("latency must be SECONDS or MIN-MAX");
            c.min_latency = lo;
            c.max_latency = hi;
        } else if (key == "seed") {
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), c.seed);
            if (ec != std::errc() || p != value.data() + value.size()) return bad("seed must be a whole number");
        } else if (key == "fail") {
            if (!parse_switch(value, c.fail)) return bad("fail must be 0 or 1");
        } else if (key == "show_fail") {
            if (!parse_switch(value, c.show_fail)) return bad("show_fail must be 0 or 1");
        } else if (key == "fail_units") {
            // The list replaces the default one instead of adding to it, so "fail_units=" with
            // nothing after it leaves no unit that is bound to fail, kNoFillUnit included.
            c.failing_units.clear();
            while (!value.empty()) {
                auto comma = value.find(',');
                auto unit = trim(value.substr(0, comma));
                if (!unit.empty()) c.failing_units.emplace_back(unit);
                value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
            }
        } else if (key == "message") {
            // The pair was split at its first '=', so the message may hold further ones. It cannot
            // hold a ';', which ends the pair.
            c.fail_message = std::string(value);
        } else {
            return bad("unknown key '" + std::string(key) + "'");
        }
    }
    return c;
}

// ---- formats ----

AdUnit::AdUnit(Format format, std::string unit_id) : format_(format), unit_id_(std::move(unit_id)) {}

// The ad holds its network weakly. The locked pointer keeps the network alive for this call, and
// once the network is gone a load does nothing and raises no event.
void AdUnit::load(const AdRequest& request) {
    if (auto n = network_.lock()) n->start_load(*this, request);
}

// `why_not` must not be null: it is written on each path, and open_full_screen also uses it to
// tell refusal from success.
bool AdUnit::present(std::string* why_not) {
    auto n = network_.lock();
    if (!n) {
        *why_not = "the network has shut down";
        return false;
    }
    return n->open_full_screen(*this, why_not);
}

std::shared_ptr<BannerView> BannerView::create(std::string unit_id, AdSize size, AdPosition position) {
    // The constructor is private, which rules out std::make_shared. The shared_ptr is needed,
    // because start_load calls shared_from_this on the ad.
    std::shared_ptr<BannerView> b(new BannerView(std::move(unit_id), size, position));
    Network& n = network();
    b->network_ = n.shared_from_this();
    // Only a weak reference is stored, so the caller owns the banner; dropping it makes the next
    // frame_sync remove its object. The empty Ref means that nothing has been built yet.
    n.banners_.emplace_back(b, engine::Ref<engine::GameObject>());
    return b;
}

void BannerView::show() {
    hidden_ = false;
    if (auto n = network_.lock()) n->frame_sync();
}

void BannerView::hide() {
    hidden_ = true;
    if (auto n = network_.lock()) n->frame_sync();
}

void BannerView::destroy() {
    destroyed_ = true;
    loaded_ = false;
    // A load still in flight captured the older number, so its job finds a mismatch and drops the
    // result.
    ++generation_;
    if (auto n = network_.lock()) n->frame_sync();
}

bool BannerView::on_screen() const { return is_loaded() && !hidden_ && !destroyed_; }

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string unit_id) {
    std::shared_ptr<InterstitialAd> a(new InterstitialAd(std::move(unit_id)));
    a->network_ = network().shared_from_this();
    return a;
}

void InterstitialAd::show() {
    std::string why;
    // Interstitials have no failed-to-show event, so a refused show leaves only this log line.
    if (!present(&why)) engine::Log::info("local ad network: interstitial not shown: " + why);
}

// Stops later shows and pending load results, but does not itself close a creative that is already
// up: the network holds its own reference until close_full_screen.
void InterstitialAd::destroy() {
    destroyed_ = true;
    loaded_ = false;
    ++generation_;
}

std::shared_ptr<RewardedAd> RewardedAd::create(std::string unit_id) {
    std::shared_ptr<RewardedAd> a(new RewardedAd(std::move(unit_id)));
    a->network_ = network().shared_from_this();
    return a;
}

void RewardedAd::show() {
    std::string why;
    if (present(&why)) return;
    if (auto n = network_.lock()) {
        auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
        // The failure goes through the queue so that it is raised like the other events, not from
        // inside show(). Capturing `self` keeps the ad alive until then.
        n->schedule(0.0, [self, why] { self->on_failed_to_show.raise(why); });
    }
}

// ---- network ----

Network::Network(Workers workers) : rng_(config_.seed), workers_(workers) {
    // Started in the body, when all members exist, since run_worker takes the mutex and reads the
    // job list at once.
    if (workers_ == Workers::Threads) worker_ = std::thread([this] { run_worker(); });
}

Network::~Network() { shutdown(); }

// May be called twice, as by the host and then the destructor: the second call finds no thread to
// join. With a worker thread, a job must not call it, because a thread cannot join itself.
void Network::shutdown() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    idle_.notify_all();
    // Joined without holding mutex_, which the worker needs to wake up, see stop_ and leave.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    jobs_.clear();
}

// The caller holds mutex_. A job is ready when it was queued before the latest advance_to and its
// time has come; the 1e-9 absorbs rounding in the sum of clock and delay.
bool Network::has_ready_locked() const {
    for (auto& j : jobs_)
        if (j.seq < release_below_ && j.due <= now_ + 1e-9) return true;
    return false;
}

// Call only after has_ready_locked() returned true under the same lock, since `best` is used
// unchecked. The earliest due time wins and ties go to the lower number: of (1.2, seq 5), (1.2,
// seq 3) and (1.5, seq 1), seq 3 runs first.
void Network::run_next_locked(std::unique_lock<std::mutex>& lock) {
    auto best = jobs_.end();
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if (it->seq >= release_below_ || it->due > now_ + 1e-9) continue;
        if (best == jobs_.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq)) best = it;
    }
    std::function<void()> fn = std::move(best->fn);
    // Taken out before unlocking, because a schedule() call meanwhile may grow the vector and
    // invalidate the iterator.
    jobs_.erase(best);
    // The running job is no longer in the list, so this flag is what keeps advance_to waiting
    // until it has finished.
    busy_ = true;
    lock.unlock();
    fn();
    fn = nullptr; // what the job held goes here, outside the lock
    lock.lock();
    busy_ = false;
}

void Network::run_worker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || has_ready_locked(); });
        // Stopping wins over ready jobs; whatever is left is cleared by shutdown().
        if (stop_) break;
        run_next_locked(lock);
        if (!has_ready_locked()) idle_.notify_all();
    }
    idle_.notify_all();
}

void Network::advance_to(double now) {
    std::unique_lock lock(mutex_);
    if (stop_) return;
    // The clock never runs backwards, even if the caller passes an earlier time.
    now_ = std::max(now_, now);
    // Fixes the set of jobs this pass may run. One queued by a handler during the pass gets a
    // number at or above this and waits for the next call, even with no delay, so a job that
    // requeues itself cannot hold up the frame and the order does not hang on thread timing.
    release_below_ = next_seq_;
    if (workers_ == Workers::Inline) {
        while (!stop_ && has_ready_locked()) run_next_locked(lock);
        return;
    }
    work_.notify_one();
    // The wait is for in-memory hand-offs only: handlers post their work and return.
    idle_.wait(lock, [this] { return stop_ || (!busy_ && !has_ready_locked()); });
}

double Network::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// Due times count from the clock of the last advance_to. The worker needs no wake-up here, since a
// new job cannot be ready before the next advance_to, which notifies it. Takes mutex_, so it must
// not be called with that held.
void Network::schedule(double delay, std::function<void()> job) {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    jobs_.push_back(Job{now_ + std::max(0.0, delay), next_seq_++, std::move(job)});
}

// The step is chosen under the lock and acted on after it, because schedule() takes the same
// non-recursive mutex.
void Network::initialize(std::function<void()> on_complete) {
    enum class Step { Answer, Join, Start } step;
    double delay = 0.0;
    {
        std::lock_guard lock(mutex_);
        ++init_calls_;
        if (init_done_) {
            step = Step::Answer;
        } else {
            init_waiting_.push_back(std::move(on_complete));
            step = startups_ > 0 ? Step::Join : Step::Start;
            if (step == Step::Start) {
                ++startups_;
                delay = config_.min_latency;
            }
        }
    }
    if (step == Step::Answer) {
        schedule(0.0, std::move(on_complete));
        return;
    }
    if (step == Step::Join) {
        // A second start-up request while the first is under way joins it: one start, every caller answered.
        engine::Log::info("local ad network: start-up already under way; this caller is answered with it");
        return;
    }
    schedule(delay, [this] {
        std::vector<std::function<void()>> waiting;
        {
            // Setting the flag and taking the list under one lock means that a concurrent caller
            // either is in the list or sees init_done_; none is left unanswered. The callbacks
            // then run unlocked and may call the network again.
            std::lock_guard lock(mutex_);
            init_done_ = true;
            waiting.swap(init_waiting_);
        }
        for (auto& cb : waiting)
            if (cb) cb();
    });
}

bool Network::initialized() const {
    std::lock_guard lock(mutex_);
    return init_done_;
}

int Network::initialize_calls() const {
    std::lock_guard lock(mutex_);
    return init_calls_;
}

int Network::startups() const {
    std::lock_guard lock(mutex_);
    return startups_;
}

void Network::set_pause_app_during_full_screen(bool pause) {
    std::lock_guard lock(mutex_);
    pause_full_screen_ = pause;
}

bool Network::pause_app_during_full_screen() const {
    std::lock_guard lock(mutex_);
    return pause_full_screen_;
}

// Storing false still fills the optional, so a refusal stays distinct from a switch that was never
// set. The other setters do the same.
void Network::set_partner1_restrict_data_collection(bool v) {
    std::lock_guard lock(mutex_);
    consent_.partner1_restrict_data_collection = v;
}
void Network::set_partner2_has_user_consent(bool v) {
    std::lock_guard lock(mutex_);
    consent_.partner2_has_user_consent = v;
}
void Network::set_partner3_gdpr_consent(bool v) {
    std::lock_guard lock(mutex_);
    consent_.partner3_gdpr_consent = v;
}
void Network::set_partner4_gdpr_required(bool v) {
    std::lock_guard lock(mutex_);
    consent_.partner4_gdpr_required = v;
}
void Network::set_partner4_gdpr_consent_string(std::string v) {
    std::lock_guard lock(mutex_);
    consent_.partner4_gdpr_consent_string = std::move(v);
}

MediationConsent Network::consent() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

// The draw sequence starts again even when the seed is unchanged. Loads already started keep their
// outcome, which was settled in start_load.
void Network::set_config(NetworkConfig config) {
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
    rng_.seed(config_.seed);
}

NetworkConfig Network::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

void Network::script_next_load(LoadOutcome outcome) {
    std::lock_guard lock(mutex_);
    scripted_.push_back(std::move(outcome));
}

std::vector<Network::RequestRecord> Network::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Hands over the records and leaves the list empty, so each record is taken once; requests() only
// copies.
std::vector<Network::RequestRecord> Network::take_requests() {
    std::lock_guard lock(mutex_);
    return std::exchange(requests_, {});
}

// The outcome is settled here and delivered later by a job. Raising the generation first makes an
// earlier load of the same ad stale, so only the newest one reports.
void Network::start_load(AdUnit& ad, const AdRequest& request) {
    const std::uint64_t gen = ++ad.generation_;
    ad.loaded_ = false;
    const bool online = engine::internet_reachable();
    LoadOutcome o;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(RequestRecord{ad.format(), ad.unit_id(), request});
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Both draws are made for every load, even an offline or scripted one, so those do not
        // shift the random numbers that later loads get.
        const double fill_draw = unit(rng_);
        // With the default 0.3 to 1.0 and a draw of 0.5, the latency is 0.3 + 0.7 * 0.5 = 0.65
        // seconds.
        const double latency = config_.min_latency + (config_.max_latency - config_.min_latency) * unit(rng_);
        // Tested before the script, so an offline load does not use up a scripted outcome.
        if (!online) {
            o = LoadOutcome{false, latency, "Network error: the device is offline"};
        } else if (!scripted_.empty()) {
            o = scripted_.front();
            scripted_.pop_front();
        } else {
            const bool failing = config_.fail || std::find(config_.failing_units.begin(), config_.failing_units.end(),
                                                           ad.unit_id()) != config_.failing_units.end();
            // The draw lies in [0, 1), so a fill of 1 always passes and 0 never does; at 0.7, a
            // draw of 0.69 fills and 0.7 does not.
            o = LoadOutcome{!failing && fill_draw < config_.fill, latency, {}};
        }
        if (!o.fill && o.message.empty()) o.message = config_.fail_message;
    }
    // Held weakly so that a pending load does not keep an abandoned ad alive.
    std::weak_ptr<AdUnit> weak = ad.shared_from_this();
    schedule(o.latency, [weak, gen, o] {
        auto a = weak.lock();
        if (!a || a->generation_ != gen || a->destroyed_) return; // reloaded or destroyed meanwhile
        if (o.fill) {
            // Set before the event, so a handler that asks is_loaded() gets true.
            a->loaded_ = true;
            a->on_loaded.raise();
        } else {
            a->on_failed_to_load.raise(o.message);
        }
    });
}

// An interstitial reports only the leaving here, as its closing comes from close_full_screen. A
// rewarded ad matches neither cast and raises nothing.
void Network::raise_left_application(const std::shared_ptr<AdUnit>& ad) {
    schedule(0.0, [ad] {
        if (auto* b = dynamic_cast<BannerView*>(ad.get())) {
            // A banner opens its page and is back at once.
            b->on_opening.raise();
            b->on_left_application.raise();
            b->on_closed.raise();
        } else if (auto* i = dynamic_cast<InterstitialAd*>(ad.get())) {
            i->on_left_application.raise();
        }
    });
}

bool Network::open_full_screen(AdUnit& ad, std::string* why_not) {
    bool show_fail = false;
    {
        std::lock_guard lock(mutex_);
        // A stopped network counts as a failing show, since its queue would drop the opening and
        // closed events.
        show_fail = config_.show_fail || stop_;
    }
    // The first reason that applies is reported. On success the text is cleared, so whatever the
    // caller left in it is not taken for a refusal.
    if (full_screen_) *why_not = "another full-screen ad is showing";
    else if (ad.destroyed_) *why_not = "the ad was destroyed";
    else if (!ad.is_loaded()) *why_not = "the ad is not loaded";
    else if (show_fail || !root_) *why_not = "the creative could not be played";
    else why_not->clear();
    if (!why_not->empty()) return false;
    ad.loaded_ = false; // a creative plays once
    full_screen_ = ad.shared_from_this();
    creative_ = engine::Ref<engine::GameObject>(&Creative::build_full_screen(*this, *root_, full_screen_));
    engine::Engine::current().input().blocked = true;
    // A local copy for the job to capture; it keeps the ad alive until the event is raised, even
    // if it is closed before then.
    auto shown = full_screen_;
    schedule(0.0, [shown] { shown->on_opening.raise(); });
    return true;
}

void Network::close_full_screen(bool) {
    if (!full_screen_) return;
    // Moved to a local so that the ad lives on for its closed event while the slot is freed at
    // once for the next show. A repeated close returns at the check above.
    auto ad = std::move(full_screen_);
    full_screen_.reset();
    if (creative_) engine::destroy(*creative_);
    creative_.reset();
    engine::Engine::current().input().blocked = false;
    schedule(0.0, [ad] { ad->on_closed.raise(); });
}

void Network::attach_root(engine::GameObject& root) { root_ = engine::Ref<engine::GameObject>(&root); }

void Network::frame_sync() {
    for (auto it = banners_.begin(); it != banners_.end();) {
        auto b = it->first.lock();
        if (!b || b->destroyed_) {
            // Reached when the owner dropped the banner or destroyed it; object and entry go
            // together.
            if (it->second) engine::destroy(*it->second);
            it = banners_.erase(it);
            continue;
        }
        const bool want = b->on_screen();
        // Built the first time the banner is wanted, then kept and only switched on or off.
        // Without a root it stays unbuilt, and the next sync tries again.
        if (want && !it->second && root_) it->second = engine::Ref<engine::GameObject>(&Creative::build_banner(*this, *root_, b));
        if (it->second) it->second->set_active(want);
        ++it;
    }
}

// ---- the network of the current engine ----

namespace {

// Owns the network for the engine's lifetime: a root kept across loads, with the creatives' canvas.
class Host final : public engine::Component {
public:
    // The owning reference: ads hold the network weakly, so it does not live on through them.
    std::shared_ptr<Network> net = std::make_shared<Network>();
    void awake() override { net->attach_root(game_object()); }
    void update() override {
        // Runs before frame_sync, so a banner whose load falls due in this frame is already marked
        // as loaded and appears in the same frame.
        net->advance_to(engine::time().unscaled_time);
        net->frame_sync();
    }
    void on_destroy() override { net->shutdown(); }
};

} // namespace

Network& network() {
    // Empty on first use and again once the host is gone, in which case the next call builds a new
    // host and network.
    static engine::Ref<Host> host;
    if (!host) {
        auto& scenes = engine::Engine::current().scenes();
        engine::GameObject& root = scenes.persistent_scene().create("LocalAdNetwork");
        // Done before the host is added, so the canvas is ready when awake() hands the root to the
        // network.
        prepare_network_canvas(root);
        host = engine::Ref<Host>(&root.add_component<Host>());
        const std::string text = engine::Settings::global().get("ads_fill", "");
        std::string error;
        // Without the setting the text is empty and parses to the defaults, with no warning. On an
        // error nothing is applied, not even the pairs before the bad one.
        if (auto config = NetworkConfig::parse(text, &error)) host->net->set_config(std::move(*config));
        else engine::Log::warning("local ad network: ads_fill ignored (" + error + "); using the defaults");
    }
    return *host->net;
}

} // namespace sdk::ads
