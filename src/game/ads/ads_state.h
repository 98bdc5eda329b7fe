// Puts the ads code's process-wide values back to their start, as a new process would see them (tools and tests).
#pragma once

namespace game {
void reset_ads_run_state();
}
