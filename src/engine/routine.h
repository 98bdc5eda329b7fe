// Routines: coroutines that belong to a component and resume on later frames after a wait.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/coro.h"
#include "engine/object.h"

namespace engine {

class Component;

// Shared between a running routine and whoever waits for it.
struct RoutineStatus {
    bool done = false;
    bool cancelled = false;
};

struct Wait {
    enum class Kind { None, NextFrame, Scaled, Realtime, Until, Routine };
    Kind kind = Kind::None;
    double until = 0.0;                 // Scaled / Realtime: clock value to reach
    std::uint64_t frame = 0;            // frame in which the wait began
    std::function<bool()> predicate;    // Until
    std::shared_ptr<RoutineStatus> other; // Routine
};

class Routine {
public:
    struct promise_type {
        Wait wait;
        std::shared_ptr<RoutineStatus> status = std::make_shared<RoutineStatus>();

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept {
            status->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine starts it on the awaiting routine's component and resumes when it ends.
    struct Awaiter {
        Routine* routine;
        std::shared_ptr<RoutineStatus> status;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && { return Awaiter{this, nullptr}; }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
struct WaitAwaiter {
    Wait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};
} // namespace detail

// Scaled time: stands still while the time scale is 0.
detail::WaitAwaiter wait_seconds(double seconds);
// Unscaled time: runs on while the game is paused.
detail::WaitAwaiter wait_seconds_realtime(double seconds);
detail::WaitAwaiter next_frame();
detail::WaitAwaiter wait_until(std::function<bool()> predicate);

// The scheduler the engine steps once per frame.
class RoutineScheduler {
public:
    ~RoutineScheduler();
    // Runs the routine at once up to its first wait; it then belongs to `owner`.
    std::shared_ptr<RoutineStatus> start(Component& owner, Routine routine, bool stops_when_inactive = true);
    // Resumes every routine whose wait is over; each at most once per call.
    void resume_ready();
    void stop_owned_by(const Component* owner, bool only_inactive_stoppable);
    void stop_all();
    std::size_t running() const;

private:
    struct Entry {
        Routine::Handle handle;
        Ref<Component> owner;
        bool stops_when_inactive = true;
    };
    bool ready(const Entry& e) const;
    void resume(Entry& e);
    void finish(Entry& e);
    std::vector<Entry> entries_;
    std::vector<Entry> incoming_;
    bool resuming_ = false;
};

} // namespace engine
