// The routine scheduler: starting, waiting, resuming and stopping coroutines.
#include "engine/routine.h"

#include <algorithm>

#include "engine/engine.h"

namespace engine {
namespace {
// The routine being resumed right now, so nested awaits know their owner.
Component* g_running_owner = nullptr;
Routine::Handle g_running_handle{};
// Set by stop_owned_by when its target is the routine now executing; resume() acts on it once
// control comes back.
bool g_kill_running = false;

Wait make_wait(Wait::Kind kind, double seconds) {
    Wait w;
    w.kind = kind;
    auto& t = Engine::current().time();
    w.frame = t.frame;
    if (kind == Wait::Kind::Scaled) w.until = t.time + seconds;
    if (kind == Wait::Kind::Realtime) w.until = t.unscaled_time + seconds;
    return w;
}
} // namespace

void detail::WaitAwaiter::await_suspend(Routine::Handle h) {
    // Time is read now, not when the awaiter was made.
    if (wait.kind == Wait::Kind::Scaled || wait.kind == Wait::Kind::Realtime) {
        // Up to here `until` holds a duration; make_wait turns it into a clock time.
        // wait_seconds(2) awaited at time 10 ends up with 12.
        double seconds = wait.until;
        wait = make_wait(wait.kind, seconds);
    } else {
        wait.frame = Engine::current().time().frame;
    }
    h.promise().wait = std::move(wait);
}

detail::WaitAwaiter wait_seconds(double seconds) {
    Wait w;
    w.kind = Wait::Kind::Scaled;
    w.until = seconds;
    return {std::move(w)};
}

detail::WaitAwaiter wait_seconds_realtime(double seconds) {
    Wait w;
    w.kind = Wait::Kind::Realtime;
    w.until = seconds;
    return {std::move(w)};
}

detail::WaitAwaiter next_frame() {
    Wait w;
    w.kind = Wait::Kind::NextFrame;
    return {std::move(w)};
}

detail::WaitAwaiter wait_until(std::function<bool()> predicate) {
    Wait w;
    w.kind = Wait::Kind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}

bool Routine::Awaiter::await_suspend(Handle parent) {
    Component* owner = g_running_owner;
    // Returning false lets the parent carry on at once instead of suspending.
    if (!owner) return false;
    status = Engine::current().routines().start(*owner, std::move(*routine));
    // The child already ran up to its first wait inside start(); if it ended there, the parent has
    // nothing to wait for.
    if (status->done || status->cancelled) return false;
    Wait w;
    w.kind = Wait::Kind::Routine;
    w.frame = Engine::current().time().frame;
    w.other = status;
    parent.promise().wait = std::move(w);
    return true;
}

// Entries hold bare coroutine handles, so dropping the vectors alone would leak the frames.
RoutineScheduler::~RoutineScheduler() { stop_all(); }

std::shared_ptr<RoutineStatus> RoutineScheduler::start(Component& owner, Routine routine, bool stops_when_inactive) {
    Entry e;
    e.handle = routine.release();
    // An empty routine counts as finished, so awaiting one does not suspend the parent.
    if (!e.handle) {
        auto s = std::make_shared<RoutineStatus>();
        s->done = true;
        return s;
    }
    e.owner = Ref<Component>(owner);
    e.stops_when_inactive = stops_when_inactive;
    // Taken before resume(), which destroys the promise if the routine ends in its first step.
    auto status = e.handle.promise().status;
    resume(e);
    if (e.handle) {
        // During resume_ready the new entry waits in incoming_, so entries_ does not grow under
        // the loop and the routine is not stepped twice in one pass.
        if (resuming_) incoming_.push_back(std::move(e));
        else entries_.push_back(std::move(e));
    }
    return status;
}

void RoutineScheduler::resume(Entry& e) {
    // Resumes nest: a running routine that starts another gets back here through start(). The
    // outer routine's globals are saved and put back so its own later awaits and stops still find
    // it.
    Component* saved_owner = g_running_owner;
    Routine::Handle saved_handle = g_running_handle;
    bool saved_kill = g_kill_running;
    g_running_owner = e.owner.get();
    g_running_handle = e.handle;
    g_kill_running = false;
    e.handle.resume();
    bool kill = g_kill_running;
    g_running_owner = saved_owner;
    g_running_handle = saved_handle;
    g_kill_running = saved_kill;
    if (kill || e.handle.done()) finish(e);
    if (kill && e.handle == Routine::Handle{}) return;
}

void RoutineScheduler::finish(Entry& e) {
    if (!e.handle) return;
    auto& st = *e.handle.promise().status;
    // A frame destroyed before its end is marked cancelled, which ready() treats like done, so a
    // parent waiting on it wakes up. The status is written first because the promise goes with the
    // frame.
    if (!e.handle.done()) st.cancelled = true;
    e.handle.destroy();
    e.handle = {};
}

bool RoutineScheduler::ready(const Entry& e) const {
    const Wait& w = e.handle.promise().wait;
    const Time& t = Engine::current().time();
    switch (w.kind) {
    case Wait::Kind::None: return true;
    case Wait::Kind::NextFrame: return t.frame > w.frame;
    // The frame test makes even a wait of 0 seconds last until a later frame.
    case Wait::Kind::Scaled: return t.frame > w.frame && t.time + kTimeEpsilon >= w.until;
    case Wait::Kind::Realtime: return t.frame > w.frame && t.unscaled_time + kTimeEpsilon >= w.until;
    case Wait::Kind::Until: return t.frame > w.frame && (!w.predicate || w.predicate());
    // No frame test here: a parent placed after its child in entries_ resumes in the same pass in
    // which the child ends, one placed before it in the next pass.
    case Wait::Kind::Routine: return !w.other || w.other->done || w.other->cancelled;
    }
    return true;
}

void RoutineScheduler::resume_ready() {
    resuming_ = true;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.handle) continue;
        // The owner no longer exists, so its routine is cancelled rather than resumed.
        if (!e.owner) {
            finish(e);
            continue;
        }
        if (ready(e)) {
            Entry copy = e; // resume may add entries elsewhere; keep a stable copy
            resume(copy);
            // resume() clears the handle in the copy when the routine ended or was killed; without
            // writing it back, the entry would keep a handle to a destroyed frame.
            entries_[i].handle = copy.handle;
        }
    }
    resuming_ = false;
    // Ended entries are dropped only after the loop, so the indexes hold while it runs.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.handle; }),
                   entries_.end());
    for (auto& e : incoming_) entries_.push_back(std::move(e));
    incoming_.clear();
}

void RoutineScheduler::stop_owned_by(const Component* owner, bool only_inactive_stoppable) {
    auto stop = [&](std::vector<Entry>& list) {
        for (auto& e : list) {
            if (!e.handle || e.owner.get() != owner) continue;
            if (only_inactive_stoppable && !e.stops_when_inactive) continue;
            if (e.handle == g_running_handle) {
                g_kill_running = true; // cannot destroy a frame that is executing
                continue;
            }
            // This leaves an entry with an empty handle; erasing is left to resume_ready, which
            // may be looping over this list right now.
            finish(e);
        }
    };
    stop(entries_);
    stop(incoming_);
}

void RoutineScheduler::stop_all() {
    for (auto& e : entries_) finish(e);
    for (auto& e : incoming_) finish(e);
    entries_.clear();
    incoming_.clear();
}

std::size_t RoutineScheduler::running() const {
    std::size_t n = 0;
    // Stopped entries stay in the list with an empty handle until the next resume_ready, so they
    // are skipped.
    for (auto& e : entries_) n += e.handle ? 1 : 0;
    return n + incoming_.size();
}

} // namespace engine
