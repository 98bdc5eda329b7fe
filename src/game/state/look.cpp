// The look's choices: the command line's setting, the player's stored choice, the system's wish.
#include "game/state/look.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/settings.h"

namespace game::look {

namespace {
constexpr const char* k_motion_key = "Reduced_Motion";
constexpr const char* k_theme_key = "Theme";

// Null while no engine exists; both questions then skip the player's stored choice and go on to
// the system's wish.
const engine::PrefStore* store() { return engine::Engine::exists() ? &engine::prefs() : nullptr; }
} // namespace

Choice motion_choice(const engine::PrefStore& prefs) {
    const int v = prefs.get_int(k_motion_key);
    // Only 1 and 2 name a choice: a stored 7 reads as System, as 0 does.
    return v == 1 ? Choice::On : v == 2 ? Choice::Off : Choice::System;
}

void set_motion_choice(engine::PrefStore& prefs, Choice choice) { prefs.set_int(k_motion_key, static_cast<int>(choice)); }

bool reduced_motion() {
    const auto& settings = engine::Settings::global();
    // A setting that is present decides even when it is not "1": with "0", motion stays full
    // although the player chose On.
    if (settings.has("reduced_motion")) return settings.get("reduced_motion") == "1";
    if (const auto* prefs = store()) {
        if (motion_choice(*prefs) == Choice::On) return true;
        if (motion_choice(*prefs) == Choice::Off) return false;
    }
    return settings.get("system.reduced_motion") == "1";
}

Theme theme_choice(const engine::PrefStore& prefs) {
    const int v = prefs.get_int(k_theme_key);
    return v == 1 ? Theme::Light : v == 2 ? Theme::Dark : Theme::System;
}

void set_theme_choice(engine::PrefStore& prefs, Theme theme) { prefs.set_int(k_theme_key, static_cast<int>(theme)); }

bool dark() {
    const auto& settings = engine::Settings::global();
    // Only "dark" and "light" decide here. "system", an empty value or other text falls through to
    // the player's choice, and from there to the system's.
    const std::string set = settings.get("theme");
    if (set == "dark") return true;
    if (set == "light") return false;
    if (const auto* prefs = store()) {
        if (theme_choice(*prefs) == Theme::Dark) return true;
        if (theme_choice(*prefs) == Theme::Light) return false;
    }
    return settings.get("system.dark") == "1";
}

} // namespace game::look
