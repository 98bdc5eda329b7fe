// Loading and saving the preference record through a key-value store, damaged records set aside.
#include "platform/web/storage_prefs.h"

#include <ctime>

#include "engine/log.h"

namespace platform {

StoragePrefBackend::StoragePrefBackend(std::shared_ptr<KeyValueStorage> storage, std::string key)
    : storage_(std::move(storage)), key_(std::move(key)) {}

engine::PrefMap StoragePrefBackend::load() {
    const auto text = storage_->get(key_);
    if (!text) return {};
    std::string problem;
    if (auto values = engine::decode_prefs(*text, &problem)) return std::move(*values);

    const std::string base = key_ + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside;
    for (int n = 0; n < 1000 && aside.empty(); ++n) {
        std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        if (!storage_->has(name)) aside = std::move(name);
    }
    std::string error = aside.empty() ? "no free key" : "";
    if (!aside.empty() && storage_->set(aside, *text, error)) {
        engine::Log::warning("prefs: stored record " + key_ + " is damaged (" + problem + "); set aside as " + aside +
                             "; starting with empty prefs");
    } else {
        engine::Log::error("prefs: stored record " + key_ + " is damaged (" + problem +
                           ") and could not be set aside: " + error + "; starting with empty prefs");
    }
    // The damaged record stays under its key until the first save replaces it: if setting it aside failed,
    // it is at least not lost before then.
    return {};
}

bool StoragePrefBackend::save(const engine::PrefMap& values, std::string& error) {
    std::string why;
    if (storage_->set(key_, engine::encode_prefs(values), why)) return true;
    error = "browser storage refused " + key_ + ": " + why;
    return false;
}

} // namespace platform
