// How the services with a worker of their own (the ad network, the analytics writer) run it.
#pragma once

namespace sdk {

// Threads: a worker thread, as a phone's SDKs have. Inline: the same jobs, in the same order, run on the
// caller's thread when the frame hands them over; for platforms without threads (the browser build).
enum class Workers { Threads, Inline };

// What services made from now on use: Inline where the build has no threads, else Threads unless changed.
Workers default_workers();
void set_default_workers(Workers workers);

} // namespace sdk
