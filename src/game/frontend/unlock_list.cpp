// Unlock keys, status and selection markers of a button list.
#include "game/frontend/unlock_list.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/state/pref_keys.h"

namespace game {

// Writes an explicit 0 instead of removing the key; show_status opens a button only when it reads
// exactly 1.
void UnlockList::lock_all() const {
    for (int i = 0; i < size(); ++i) engine::prefs().set_int(key(i), 0);
}

void UnlockList::unlock_all() const {
    for (int i = 0; i < size(); ++i) engine::prefs().set_int(key(i), 1);
}

// The count must not exceed size(), which apply_switches checks before calling; zero or less
// writes nothing.
void UnlockList::unlock_first(int count) const {
    for (int i = 0; i < count; ++i) engine::prefs().set_int(key(i), 1);
}

void UnlockList::apply_switches(bool lock, bool unlock, bool limited, int limited_count) const {
    // Counts the switches so that conflicting ones cancel out: lock and unlock together give 2,
    // and the stored states stay untouched.
    int set = (lock ? 1 : 0) + (unlock ? 1 : 0) + (limited ? 1 : 0);
    if (set != 1) return;
    if (lock) lock_all();
    else if (unlock) unlock_all();
    else if (limited_count <= size()) unlock_first(limited_count);
}

void UnlockList::show_status() const {
    for (int i = 0; i < size(); ++i) {
        // Empty slots are skipped but keep their index, so the buttons after them still read their
        // own keys.
        auto& b = (*buttons)[static_cast<std::size_t>(i)];
        if (!b) continue;
        bool open = keys::read_int(engine::prefs(), key(i)) == 1;
        b->interactable = open;
        if (auto* lock = b->game_object().child(0)) lock->set_active(!open);
    }
}

void UnlockList::show_selected(const std::string& selected_key) const {
    if (size() == 0) return;
    // Clearing every marker first leaves at most one showing, and none when the stored position
    // lies outside the list.
    for (auto& b : *buttons)
        if (b)
            if (auto* marker = b->game_object().child(1)) marker->set_active(false);
    int chosen = keys::read_int(engine::prefs(), selected_key);
    if (chosen >= 0 && chosen < size())
        if (auto& b = (*buttons)[static_cast<std::size_t>(chosen)])
            if (auto* marker = b->game_object().child(1)) marker->set_active(true);
}

} // namespace game
