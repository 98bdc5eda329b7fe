// Named settings (addresses, identifiers, ad unit ids, test switches) that a build, a config file or
// `--set NAME=VALUE` can change. One place, read by whoever needs a value.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    static Settings& global();

    void set(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
    // The value set for `name`, or `fallback` when none was set.
    std::string get(std::string_view name, std::string_view fallback = "") const;
    bool has(std::string_view name) const { return values_.find(std::string(name)) != values_.end(); }
    // "NAME=VALUE"; false (nothing changed) when there is no '=' or the name is empty.
    bool set_assignment(std::string_view assignment);
    // One NAME=VALUE a line; '#' starts a comment. False if the file cannot be read.
    bool load_file(const std::string& path);
    void clear() { values_.clear(); }
    void erase(std::string_view name) {
        if (const auto it = values_.find(name); it != values_.end()) values_.erase(it);
    }

private:
    std::map<std::string, std::string, std::less<>> values_;
};

} // namespace engine
