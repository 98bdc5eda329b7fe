// The unlockable button list that levels, modes and shop looks share: button i stands for entry i,
// its unlock state lives under a prefix followed by i (1 = unlocked), its first child is the lock
// image and its second the selection marker.
#pragma once

#include <string>
#include <vector>

#include "engine/ui.h"

namespace game {

struct UnlockList {
    std::string (*key_of)(int) = nullptr; // the family's key function: keys::Unlocked_Level and its kin
    const std::vector<engine::Ref<engine::Button>>* buttons = nullptr;

    std::string key(int i) const { return key_of(i); }
    int size() const { return buttons ? static_cast<int>(buttons->size()) : 0; }

    void lock_all() const;
    void unlock_all() const;
    void unlock_first(int count) const;
    // The editor switches: exactly one acts, and only when it is the only one set.
    void apply_switches(bool lock, bool unlock, bool limited, int limited_count) const;
    // Usable and lock hidden while unlocked; unusable with the lock shown otherwise.
    void show_status() const;
    // Hides every marker, then shows the one at the position stored under `selected_key`.
    void show_selected(const std::string& selected_key) const;
};

} // namespace game
