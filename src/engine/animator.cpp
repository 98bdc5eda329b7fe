// Clip sampling, the Animator's play state and the system that steps playing animators.
#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"

namespace engine {

// ---- Engine hooks (declared in the effects block of engine.h) ----

std::unique_ptr<FrameSystem> Engine::make_animator_system() { return std::make_unique<AnimatorSystem>(); }
AnimatorSystem& Engine::animators() { return static_cast<AnimatorSystem&>(*animators_); }

// ---- clips ----

Vec3 AnimationClip::sample(const std::vector<Vec3Key>& track, float t) {
    // An empty track yields zero, which would flatten a scale, so apply() tests for empty tracks
    // before it samples them.
    if (track.empty()) return Vec3(0.0f);
    if (t <= track.front().time) return track.front().value;
    if (t >= track.back().time) return track.back().value;
    // With keys in time order, the two returns above leave t between the first and last key times,
    // so hi is never begin or end and hi - 1 is valid. As lo->time <= t < hi->time, the divisor is
    // above zero even where two keys share a time. Keys at 0 and 0.4 with t = 0.1 give u = 0.25.
    auto hi = std::upper_bound(track.begin(), track.end(), t, [](float v, const Vec3Key& k) { return v < k.time; });
    auto lo = hi - 1;
    float u = (t - lo->time) / (hi->time - lo->time);
    return lo->value + (hi->value - lo->value) * u;
}

AnimationClipPtr refusal_wobble_clip(float degrees, float seconds) {
    auto c = std::make_shared<AnimationClip>();
    c->name = "refusal_wobble";
    c->length = seconds;
    c->relative = true;
    c->disable_when_done = true;
    // Swings that shrink, ending on zero so the slice rests as it was.
    const float at[] = {0.0f, 0.125f, 0.375f, 0.625f, 0.875f, 1.0f};
    // With the defaults of 12 degrees and 0.3 s, the z angle runs 0, 12, -9.6, 6, -2.4, 0, with
    // the first peak at 0.0375 s.
    const float amount[] = {0.0f, 1.0f, -0.8f, 0.5f, -0.2f, 0.0f};
    for (int i = 0; i < 6; ++i) c->rotation.push_back({at[i] * seconds, Vec3(0.0f, 0.0f, amount[i] * degrees)});
    return c;
}

AnimationClipPtr plate_finish_clip(float grow, float seconds) {
    auto c = std::make_shared<AnimationClip>();
    c->name = "plate_finish";
    c->length = seconds;
    c->relative = true;
    c->disable_when_done = true;
    const float at[] = {0.0f, 0.35f, 0.65f, 0.85f, 1.0f};
    const float amount[] = {0.0f, 1.0f, -0.3f, 0.1f, 0.0f};
    // The 1 is there because a relative scale multiplies the rest scale. With grow = 0.15 over 0.5
    // s the factor is 1.15 at 0.175 s, 0.955 at 0.325 s, 1.015 at 0.425 s and 1 at the end.
    for (int i = 0; i < 5; ++i) c->scale.push_back({at[i] * seconds, Vec3(1.0f + amount[i] * grow)});
    return c;
}

// ---- Animator ----

Animator::Animator(const Animator& other) : ComponentT<Animator>(other), clip(other.clip), speed(other.speed) {}

Animator::~Animator() {
    // A negative index means the system does not list this animator. The exists() test covers an
    // animator destroyed after the engine.
    if (list_index_ >= 0 && Engine::exists()) Engine::current().animators().remove(*this);
}

void Animator::play() {
    if (!is_active_and_enabled()) {
        Log::warning("animator: play() refused: the animator on '" + game_object().name + "' is inactive or disabled");
        return;
    }
    AnimatorSystem& system = Engine::current().animators();
    if (playing_) restore_rest(); // a restart begins from the true rest pose, not from mid-swing
    // If an event handler called play(), the step() still on the stack sees the changed serial and
    // drops the rest of its work.
    ++serial_;
    playing_ = false;
    current_ = clip;
    if (!current_) {
        system.remove(*this);
        return;
    }
    const Transform& tr = transform();
    rest_position_ = tr.local_position;
    rest_rotation_ = tr.local_rotation;
    rest_scale_ = tr.local_scale;
    elapsed_ = 0.0;
    clip_time_ = 0.0;
    cycle_ = 0.0;
    // Below zero, so that an event at time 0 passes the strict e.time > after test in the first
    // step.
    fired_to_ = -1.0;
    last_clock_ = Engine::current().time().time;
    playing_ = true;
    system.add(*this);
    // Shows the first pose at once instead of leaving the old one up until the next step().
    apply(0.0f);
}

void Animator::stop() {
    // A clip that ran to its end has already cleared playing_, so switching the animator off
    // afterwards keeps the held last key.
    if (playing_) restore_rest();
    ++serial_;
    playing_ = false;
    if (list_index_ >= 0) Engine::current().animators().remove(*this);
}

void Animator::apply(float t) {
    const AnimationClip& c = *current_;
    Transform& tr = transform();
    if (!c.position.empty()) {
        Vec3 v = AnimationClip::sample(c.position, t);
        tr.local_position = c.relative ? rest_position_ + v : v;
    }
    if (!c.rotation.empty()) {
        Quat q = quat_from_euler(AnimationClip::sample(c.rotation, t));
        tr.local_rotation = c.relative ? rest_rotation_ * q : q;
    }
    if (!c.scale.empty()) {
        Vec3 v = AnimationClip::sample(c.scale, t);
        tr.local_scale = c.relative ? rest_scale_ * v : v;
    }
}

void Animator::restore_rest() {
    if (!current_ || !current_->relative) return;
    Transform& tr = transform();
    if (!current_->position.empty()) tr.local_position = rest_position_;
    if (!current_->rotation.empty()) tr.local_rotation = rest_rotation_;
    if (!current_->scale.empty()) tr.local_scale = rest_scale_;
}

// Fires the events in the range (after, up_to]. Ranges that meet end to end therefore fire an
// event on the border once. False tells step() that its play is over and its state must be left
// alone.
bool Animator::fire_events(const AnimationClip& c, double after, double up_to, std::uint32_t serial) {
    for (const AnimationEvent& e : c.events) {
        if (!(e.time > after && e.time <= up_to)) continue;
        // By index: a handler may add components to this object.
        GameObject& go = game_object();
        for (std::size_t i = 0; i < go.components().size(); ++i) {
            Component* comp = go.components()[i].get();
            if (!comp->enabled()) continue;
            if (auto* r = dynamic_cast<AnimationEventReceiver*>(comp)) {
                r->on_animation_event(e.name);
                if (serial_ != serial) return false; // the handler stopped or restarted this animator
            }
        }
    }
    return true;
}

void Animator::step(double now) {
    const AnimationClipPtr keep = current_; // a handler's play() may swap the clip
    const AnimationClip& c = *keep;
    // A clock that went back counts as no time passed, and a negative speed as a standstill, so
    // elapsed_ never decreases.
    const double dt = std::max(0.0, now - last_clock_);
    last_clock_ = now;
    elapsed_ += dt * std::max(0.0f, speed);
    const double len = c.length;
    bool done = false;
    bool wrapped = false;
    double t;
    if (c.loop && len > 0.0) {
        // With len = 1 and elapsed_ going from 0.95 to 1.05, cycles becomes 1 and t about 0.05.
        // The wrap then splits the events into two ranges: those after the last fired time, then
        // those from the start up to t.
        const double cycles = std::floor(elapsed_ / len);
        t = elapsed_ - cycles * len;
        wrapped = cycles > cycle_;
        cycle_ = cycles;
    } else if (elapsed_ + kTimeEpsilon >= len) {
        t = len; // held at the last key
        done = true;
    } else {
        t = elapsed_;
    }
    clip_time_ = t;
    apply(static_cast<float>(t));
    const std::uint32_t serial = serial_;
    if (done) {
        // Taken off the list before the events fire, so a handler that calls play() is listed
        // again and stays listed.
        playing_ = false;
        Engine::current().animators().remove(*this);
    }
    if (!c.events.empty()) {
        // An event fires in the first frame whose clip time + kTimeEpsilon reaches it, as waits do.
        constexpr double kAll = std::numeric_limits<double>::infinity();
        if (wrapped) {
            const double after = fired_to_;
            fired_to_ = -1.0;
            if (!fire_events(c, after, kAll, serial)) return; // the rest of the loop that just ended
        }
        const double after = fired_to_;
        fired_to_ = t + kTimeEpsilon;
        if (!fire_events(c, after, done ? kAll : fired_to_, serial)) return;
    }
    // Reached only when no handler stopped or restarted the animator; otherwise this would switch
    // off the new play.
    if (done && c.disable_when_done) set_enabled(false);
}

// ---- AnimatorSystem ----

void AnimatorSystem::advance(const Time& time) {
    // By index: event handlers may start or stop animators while this runs.
    for (std::size_t i = 0; i < list_.size(); ++i)
        if (Animator* a = list_[i]) a->step(time.time);
    // Compacting waits until the walk is over, since moving entries during it could skip an
    // animator or step one twice.
    list_.compact();
}

} // namespace engine
