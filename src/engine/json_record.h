// Reads one flat JSON object into a plain record: a missing key keeps the field's default, a wrong type keeps it and logs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class JsonRecord {
public:
    // None unless `text` is exactly one JSON object; `error` (when given) then says why.
    static std::optional<JsonRecord> parse(std::string_view text, std::string* error = nullptr);

    JsonRecord(JsonRecord&&) noexcept;
    JsonRecord& operator=(JsonRecord&&) noexcept;
    ~JsonRecord();

    bool has(std::string_view key) const;
    // Each leaves `field` as it was when the key is absent, null, or of another type (then logged).
    // An integer field takes only whole numbers that fit.
    void read(std::string_view key, std::int32_t& field) const;
    void read(std::string_view key, bool& field) const;
    void read(std::string_view key, double& field) const;
    void read(std::string_view key, float& field) const;
    void read(std::string_view key, std::string& field) const;

private:
    struct Impl;
    explicit JsonRecord(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
