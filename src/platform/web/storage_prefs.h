// The preference store of the browser build: the same checksummed record as prefs.txt, kept under one storage key.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/prefs.h"

namespace platform {

// A string store by key, as the browser's localStorage is (a test gives its own).
class KeyValueStorage {
public:
    virtual ~KeyValueStorage() = default;
    virtual std::optional<std::string> get(const std::string& key) = 0;
    // False with `error` when the store refuses (full, or switched off by the browser).
    virtual bool set(const std::string& key, const std::string& value, std::string& error) = 0;
    virtual bool has(const std::string& key) = 0;
};

// Each save writes the whole record under `key`; a damaged record found on load is copied under
// `key.corrupt-<unix time>[-n]` (never deleted) and the game starts empty, saying so in the log.
class StoragePrefBackend final : public engine::PrefBackend {
public:
    static constexpr const char* kKey = "snackstack-prefs";
    explicit StoragePrefBackend(std::shared_ptr<KeyValueStorage> storage, std::string key = kKey);

    engine::PrefMap load() override;
    bool save(const engine::PrefMap& values, std::string& error) override;

private:
    std::shared_ptr<KeyValueStorage> storage_;
    std::string key_;
};

} // namespace platform
