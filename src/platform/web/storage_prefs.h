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
    // Copies the value under `from` to `to` exactly as the store holds it. The browser's strings may hold what
    // a C++ string read through UTF-8 cannot carry back (a NUL, a lone surrogate), so the browser copies in place.
    virtual bool copy(const std::string& from, const std::string& to, std::string& error) {
        const auto value = get(from);
        if (!value) {
            error = "nothing under " + from;
            return false;
        }
        return set(to, *value, error);
    }
};

// Each save writes the whole record under `key`; a damaged record found on load is copied as it is under
// `key.corrupt-<unix time>[-n]` (never deleted) and the game starts empty, saying so in the log. While a
// damaged record could not be copied (the storage full), every save tries the copy again first and, failing it,
// refuses: the damaged record is never written over before it is kept elsewhere.
class StoragePrefBackend final : public engine::PrefBackend {
public:
    static constexpr const char* kKey = "snackstack-prefs";
    explicit StoragePrefBackend(std::shared_ptr<KeyValueStorage> storage, std::string key = kKey);

    engine::PrefMap load() override;
    bool save(const engine::PrefMap& values, std::string& error) override;

private:
    // Copies the record under key_ to a free key; its name, or none with aside_error_.
    std::optional<std::string> set_aside();

    std::shared_ptr<KeyValueStorage> storage_;
    std::string key_;
    bool damaged_kept_ = false; // a damaged record under key_ still waits to be set aside
    std::string aside_error_;
};

} // namespace platform
