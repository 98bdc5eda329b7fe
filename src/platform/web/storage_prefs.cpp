// Loading and saving the preference record through a key-value store, damaged records set aside.
#include "platform/web/storage_prefs.h"

#include <ctime>

#include "engine/log.h"

namespace platform {

// Preferences travel as one encoded string between the engine's map and a single key of the store,
// which must not be null. load() and save() are tied by damaged_kept_: load() raises it when a
// record neither decodes nor can be copied away, and save() then goes through set_aside() before
// it writes.
StoragePrefBackend::StoragePrefBackend(std::shared_ptr<KeyValueStorage> storage, std::string key)
    : storage_(std::move(storage)), key_(std::move(key)) {}

std::optional<std::string> StoragePrefBackend::set_aside() {
    const std::string base = key_ + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside;
    // Two copies within one second need different names: the second gets "-1", and the search ends
    // after "-999".
    for (int n = 0; n < 1000 && aside.empty(); ++n) {
        std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        if (!storage_->has(name)) aside = std::move(name);
    }
    aside_error_ = aside.empty() ? "no free key" : "";
    if (aside.empty() || !storage_->copy(key_, aside, aside_error_)) return std::nullopt;
    // The record itself stays under key_ until the next save replaces it; only the duty to copy it
    // first is over.
    damaged_kept_ = false;
    return aside;
}

engine::PrefMap StoragePrefBackend::load() {
    const auto text = storage_->get(key_);
    // No record, as on a first visit, is not damage: nothing is logged or set aside.
    if (!text) return {};
    std::string problem;
    if (auto values = engine::decode_prefs(*text, &problem)) return std::move(*values);
    if (const auto aside = set_aside()) {
        engine::Log::warning("prefs: stored record " + key_ + " is damaged (" + problem + "); set aside as " + *aside +
                             "; starting with empty prefs");
    } else {
        damaged_kept_ = true;
        engine::Log::error("prefs: stored record " + key_ + " is damaged (" + problem + ") and could not be set aside: " +
                           aside_error_ + "; starting with empty prefs, and the record is kept until it can be");
    }
    return {};
}

bool StoragePrefBackend::save(const engine::PrefMap& values, std::string& error) {
    // Gone meanwhile (another tab's save, the player clearing the site's data): nothing is left to keep.
    if (damaged_kept_ && !storage_->has(key_)) damaged_kept_ = false;
    if (damaged_kept_) {
        const auto aside = set_aside();
        if (!aside) {
            error = "the damaged record " + key_ + " is not written over before it is set aside, which failed: " +
                    aside_error_;
            // The flag stays up, so the next save tries the copy again.
            return false;
        }
        engine::Log::warning("prefs: the damaged record " + key_ + " is set aside as " + *aside + " at last");
    }
    std::string why;
    if (storage_->set(key_, engine::encode_prefs(values), why)) return true;
    error = "browser storage refused " + key_ + ": " + why;
    return false;
}

} // namespace platform
