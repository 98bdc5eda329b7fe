// The browser's analytics lines under one storage key, trimmed from the oldest end.
#include "platform/web/storage_analytics.h"

#include "engine/log.h"

namespace platform {

// An event becomes one line of a text held in memory, which is then cut to the byte limit and
// written whole to the store. The memory copy leads and the stored one follows it; the constructor
// fills it from earlier visits. One mutex guards the text between append() and text().
StorageAnalytics::StorageAnalytics(std::shared_ptr<KeyValueStorage> storage, std::size_t max_bytes, std::string key)
    : storage_(std::move(storage)), max_bytes_(max_bytes), key_(std::move(key)) {
    // Lines from earlier visits are kept; an unfinished last line (a text not ours) is left out.
    if (storage_)
        if (auto old = storage_->get(key_)) {
            // "a\nb" keeps "a\n"; a text with no newline at all is dropped whole.
            const std::size_t end = old->rfind('\n');
            if (end != std::string::npos) text_ = old->substr(0, end + 1);
            trim();
        }
}

void StorageAnalytics::start() { append(sdk::analytics::start_line(sdk::analytics::unix_seconds())); }

void StorageAnalytics::design_event(const std::string& name, double value) {
    append(sdk::analytics::design_line(sdk::analytics::unix_seconds(), name, value));
}

void StorageAnalytics::ad_event(sdk::analytics::AdAction action, sdk::analytics::AdType type, const std::string& network,
                                const std::string& placement) {
    append(sdk::analytics::ad_line(sdk::analytics::unix_seconds(), action, type, network, placement));
}

std::string StorageAnalytics::text() const {
    std::lock_guard lock(mutex_);
    return text_;
}

// Runs with mutex_ held, or from the constructor. With a limit of 10, three lines of 4 bytes lose
// the first and keep 8; a single line over the limit leaves nothing.
void StorageAnalytics::trim() {
    std::size_t cut = 0;
    while (text_.size() - cut > max_bytes_) {
        const std::size_t end = text_.find('\n', cut);
        cut = end == std::string::npos ? text_.size() : end + 1;
    }
    text_.erase(0, cut);
}

void StorageAnalytics::append(const std::string& line) {
    std::lock_guard lock(mutex_);
    text_ += line;
    text_ += '\n';
    trim();
    if (!storage_) return;
    std::string error;
    if (storage_->set(key_, text_, error)) {
        // A later refusal, after a success, is worth a new warning.
        warned_ = false;
        return;
    }
    if (!warned_) engine::Log::warning("analytics: the browser's storage refused the events (" + error + "); kept until it takes them");
    warned_ = true;
}

} // namespace platform
