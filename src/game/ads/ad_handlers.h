// The handlers a component attaches to one ad: each hops to the main thread before it acts, and all come off together.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "sdk/ads/ads.h"

namespace game {

class AdHandlers {
public:
    AdHandlers() = default;
    AdHandlers(const AdHandlers&) = delete;
    AdHandlers& operator=(const AdHandlers&) = delete;
    ~AdHandlers() { detach_all(); }

    // Forgets the previous ad (detaching what was attached to it) and keeps `ad` alive while handlers hang on it.
    void reset(std::shared_ptr<sdk::ads::AdUnit> ad) {
        detach_all();
        ad_ = std::move(ad);
    }

    // `method` runs on the main thread, on `self` if it still exists, with the event's values.
    template <class C, class... A>
    void attach(sdk::ads::Event<A...>& event, engine::Ref<C> self, void (C::*method)(A...)) {
        // Runs on the network's worker: it only copies what it was given and queues the call.
        const sdk::ads::HandlerId id = event.attach([self, method](const A&... args) {
            engine::Engine::current().post([self, method, args...] {
                if (C* c = self.get()) (c->*method)(args...);
            });
        });
        detachers_.push_back([&event, id] { event.detach(id); });
    }

    void detach_all() {
        for (auto& d : detachers_) d();
        detachers_.clear();
    }
    std::size_t attached() const { return detachers_.size(); }

private:
    std::shared_ptr<sdk::ads::AdUnit> ad_;
    std::vector<std::function<void()>> detachers_;
};

} // namespace game
