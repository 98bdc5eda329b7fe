// Analytics start-up.
#include "game/ads/analytics_startup.h"

#include "sdk/analytics/analytics.h"

namespace game {

// Uses one analytics object for both steps: start it, then send.
void AnalyticsStartup::start() {
    auto& a = sdk::analytics::analytics();
    a.start();
    a.design_event("eventName", 50.0);
}

} // namespace game
