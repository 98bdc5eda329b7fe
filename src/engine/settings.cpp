// Settings store and its NAME=VALUE parsing.
#include "engine/settings.h"

#include <fstream>

namespace engine {

// Keeps settings as text by name in one shared map, filled by direct calls or line by line from a
// file through set_assignment, so a later assignment to a name replaces the earlier one.
Settings& Settings::global() {
    static Settings s;
    return s;
}

std::string Settings::get(std::string_view name, std::string_view fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::string(fallback) : it->second;
}

bool Settings::set_assignment(std::string_view a) {
    // Splits at the first '=', so "A=b=c" stores "b=c" under "A".
    auto eq = a.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    set(std::string(a.substr(0, eq)), std::string(a.substr(eq + 1)));
    return true;
}

bool Settings::load_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        // Cuts at a '#' anywhere, even inside a value: "A=x#y" stores "x".
        auto hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.pop_back();
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string::npos) continue;
        set_assignment(std::string_view(line).substr(b));
    }
    return true;
}

} // namespace engine
