// Keyframed transform animation: clips of local position / rotation / scale keys, and the Animator that plays them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/holey_list.h"
#include "engine/engine.h"

namespace engine {

struct Vec3Key {
    float time = 0.0f;
    Vec3 value{0.0f};
};

// Fired to the components of the animated object that implement AnimationEventReceiver.
struct AnimationEvent {
    float time = 0.0f;
    std::string name;
};

// Immutable once shared: Animators and their copies hold the same clip.
struct AnimationClip {
    std::string name;
    float length = 0.0f; // seconds
    bool loop = false;
    // Relative: keys are offsets from the pose the object had when the clip started - positions add,
    // rotations apply inside the rest rotation, scales multiply - so one clip suits objects wherever
    // they stand. Absolute: keys are the local values themselves.
    bool relative = false;
    // A one-shot that switches its Animator off when done (holding its last key), so that enabling
    // the Animator again replays it - the way the game triggers its one-shot effects. Ignored by loops.
    bool disable_when_done = false;
    // Tracks with keys in time order; an empty track leaves that part of the pose alone.
    std::vector<Vec3Key> position;
    std::vector<Vec3Key> rotation; // local Euler degrees, interpolated as angles so a swing through 0 stays a swing
    std::vector<Vec3Key> scale;
    std::vector<AnimationEvent> events;

    // Linear between keys; before the first key the first value, after the last the last value.
    static Vec3 sample(const std::vector<Vec3Key>& track, float t);
};
using AnimationClipPtr = std::shared_ptr<const AnimationClip>;

// A slice that cannot go where it was sent shakes side to side about z and ends where it began.
// Relative, one-shot (disable_when_done).
AnimationClipPtr refusal_wobble_clip(float degrees = 12.0f, float seconds = 0.3f);
// The finished plate swells a little, dips and settles back to its own scale. Relative, one-shot.
AnimationClipPtr plate_finish_clip(float grow = 0.15f, float seconds = 0.5f);

class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void on_animation_event(std::string_view event) = 0;
};

// Enabling the component plays its clip from the start; it advances in scaled time in frame step 6
// (after tweens, so on the tracks it drives it has the last word). A clip that does not loop holds
// its last key when done. Stopping or disabling mid-clip puts a relative clip's object back in its
// rest pose. Copies (templates) share the clip and start fresh when they wake.
class Animator final : public ComponentT<Animator> {
public:
    AnimationClipPtr clip; // a new clip takes effect at the next play()
    float speed = 1.0f;    // read every frame

    Animator() = default;
    explicit Animator(AnimationClipPtr c) : clip(std::move(c)) {}
    Animator(const Animator& other);
    ~Animator() override;

    // Starts the clip from its beginning (refused, with a warning, while inactive or disabled).
    void play();
    void stop();
    bool is_playing() const { return playing_; }
    // Seconds into the clip (wrapped when looping); stays at the length once a clip is done.
    double time() const { return clip_time_; }

    void on_enable() override { play(); }
    void on_disable() override { stop(); }

private:
    friend class AnimatorSystem;
    void step(double now);
    void apply(float t);
    void restore_rest();
    bool fire_events(const AnimationClip& c, double after, double up_to, std::uint32_t serial);

    AnimationClipPtr current_; // the clip of the current play
    double elapsed_ = 0.0;     // clip seconds since play(), unwrapped
    double clip_time_ = 0.0;
    double cycle_ = 0.0;       // whole loops done
    double last_clock_ = 0.0;
    double fired_to_ = -1.0;   // events at or before this clip time have fired this loop
    Vec3 rest_position_{0.0f};
    Quat rest_rotation_ = quat_identity();
    Vec3 rest_scale_{1.0f};
    std::uint32_t serial_ = 0; // changes at every play()/stop(), so event handlers can end a frame's work
    bool playing_ = false;
    std::int32_t list_index_ = -1;
};

// Steps the playing animators once per frame. Owned by the engine (Engine::animators()).
class AnimatorSystem final : public FrameSystem {
public:
    void advance(const Time& time) override;
    std::size_t playing() const { return list_.members(); }

    void add(Animator& a) { list_.add(a); }
    void remove(Animator& a) { list_.remove(a); }

private:
    HoleyList<Animator, &Animator::list_index_> list_;
};

} // namespace engine
