// The analytics service of the browser build: the desktop file's JSON lines, kept under one storage key.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/web/storage_prefs.h"
#include "sdk/analytics/analytics.h"

namespace platform {

// Each event appends its line and writes the whole text under `key` (the browser has no files, and a page may
// be closed at any moment). The text keeps the newest whole lines within `max_bytes`; the oldest go first. When
// the store refuses, the lines stay in memory, one warning is logged, and the next event tries again.
class StorageAnalytics final : public sdk::analytics::Analytics {
public:
    static constexpr const char* kKey = "snackstack-analytics";
    static constexpr std::size_t kMaxBytes = 64 * 1024;
    explicit StorageAnalytics(std::shared_ptr<KeyValueStorage> storage, std::size_t max_bytes = kMaxBytes,
                              std::string key = kKey);

    void start() override;
    void design_event(const std::string& name, double value) override;
    void ad_event(sdk::analytics::AdAction action, sdk::analytics::AdType type, const std::string& network,
                  const std::string& placement) override;

    // The lines kept, oldest first, each ending in a newline.
    std::string text() const;

private:
    void append(const std::string& line);
    void trim();

    std::shared_ptr<KeyValueStorage> storage_;
    std::size_t max_bytes_;
    std::string key_;
    mutable std::mutex mutex_;
    std::string text_;
    bool warned_ = false;
};

} // namespace platform
