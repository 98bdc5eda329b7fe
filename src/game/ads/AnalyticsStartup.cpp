// Analytics start-up.
#include "game/ads/AnalyticsStartup.h"

#include "sdk/analytics/analytics.h"

namespace game {

// The service is started before the event goes to that same object.
void AnalyticsStartup::start() {
    auto& a = sdk::analytics::analytics();
    a.start();
    a.design_event("eventName", 50.0);
}

} // namespace game
