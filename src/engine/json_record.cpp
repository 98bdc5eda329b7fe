// The plain-record JSON reader, on nlohmann-json (kept out of the header).
#include "engine/json_record.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "engine/log.h"

namespace engine {

struct JsonRecord::Impl {
    nlohmann::json object;
};

JsonRecord::JsonRecord(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
JsonRecord::JsonRecord(JsonRecord&&) noexcept = default;
JsonRecord& JsonRecord::operator=(JsonRecord&&) noexcept = default;
JsonRecord::~JsonRecord() = default;

std::optional<JsonRecord> JsonRecord::parse(std::string_view text, std::string* error) {
    nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) {
        if (error) *error = "not valid JSON";
        return std::nullopt;
    }
    if (!j.is_object()) {
        if (error) *error = std::string("a JSON ") + j.type_name() + ", not an object";
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->object = std::move(j);
    return JsonRecord(std::move(impl));
}

namespace {

const nlohmann::json* find(const nlohmann::json& o, std::string_view key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null()) return nullptr;
    return &*it;
}

void wrong_type(std::string_view key, const nlohmann::json& v, const char* wanted) {
    Log::warning("JSON record: \"" + std::string(key) + "\" holds a " + v.type_name() + ", not " + wanted +
                 "; the field keeps its default");
}

} // namespace

bool JsonRecord::has(std::string_view key) const { return impl_->object.contains(key); }

void JsonRecord::read(std::string_view key, std::int32_t& field) const {
    const nlohmann::json* v = find(impl_->object, key);
    if (!v) return;
    if (v->is_number_integer()) {
        // Unsigned and signed both arrive here; compare in the wider type.
        if (v->is_number_unsigned()) {
            auto u = v->get<std::uint64_t>();
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
                field = static_cast<std::int32_t>(u);
                return;
            }
        } else {
            auto s = v->get<std::int64_t>();
            if (s >= std::numeric_limits<std::int32_t>::min() && s <= std::numeric_limits<std::int32_t>::max()) {
                field = static_cast<std::int32_t>(s);
                return;
            }
        }
        Log::warning("JSON record: \"" + std::string(key) + "\" is out of range for a 32-bit integer; the field keeps its default");
        return;
    }
    wrong_type(key, *v, "a whole number");
}

void JsonRecord::read(std::string_view key, bool& field) const {
    const nlohmann::json* v = find(impl_->object, key);
    if (!v) return;
    if (v->is_boolean()) field = v->get<bool>();
    else wrong_type(key, *v, "true or false");
}

void JsonRecord::read(std::string_view key, double& field) const {
    const nlohmann::json* v = find(impl_->object, key);
    if (!v) return;
    if (v->is_number()) field = v->get<double>();
    else wrong_type(key, *v, "a number");
}

void JsonRecord::read(std::string_view key, float& field) const {
    double d = field;
    read(key, d);
    field = static_cast<float>(d);
}

void JsonRecord::read(std::string_view key, std::string& field) const {
    const nlohmann::json* v = find(impl_->object, key);
    if (!v) return;
    if (v->is_string()) field = v->get<std::string>();
    else wrong_type(key, *v, "a string");
}

} // namespace engine
