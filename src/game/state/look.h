// How the game looks and moves for this player: less motion, and the light or dark look.
#pragma once

namespace engine {
class PrefStore;
}

namespace game::look {

// The player's choice in Settings, stored under "Reduced_Motion" and "Theme": 0 follows the system.
enum class Choice : int { System = 0, On = 1, Off = 2 };
enum class Theme : int { System = 0, Light = 1, Dark = 2 };

// Less motion: moves slide straight and short, with no turn, wobble or particles. The setting
// "reduced_motion" (1 or 0, as --set gives it) wins; then the player's choice; then the system's wish
// ("system.reduced_motion", which the browser sets from prefers-reduced-motion).
bool reduced_motion();
Choice motion_choice(const engine::PrefStore& prefs);
void set_motion_choice(engine::PrefStore& prefs, Choice choice);

// The dark look: the setting "theme" (dark, light or system) wins; then the player's choice; then the
// system's ("system.dark", from prefers-color-scheme in the browser).
bool dark();
Theme theme_choice(const engine::PrefStore& prefs);
void set_theme_choice(engine::PrefStore& prefs, Theme theme);

} // namespace game::look
