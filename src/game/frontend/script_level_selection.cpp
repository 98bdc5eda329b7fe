// Level selection controller.
#include "game/frontend/script_level_selection.h"

#include <algorithm>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/level/scene_loading.h"
#include "game/frontend/unlock_list.h"
#include "game/level/sound_manager.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"

namespace game {

namespace {
// Runs the level screen. Unlock flags and the chosen level live in stored preferences, so opening
// the screen applies the scene switches, unlocks level 0 and then draws the locks and the marker
// from what is stored. Choosing a level stores it and redraws the marker. Paging hides all trays
// before showing one, and loading is left to the shared routine.
UnlockList levels_of(const Script_LevelSelection& s) { return UnlockList{keys::Unlocked_Level, &s.Level}; }
} // namespace

void Script_LevelSelection::start() {
    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);
    auto list = levels_of(*this);
    list.apply_switches(Lock_Levels, Unlock_Levels, Unlock_Limited, No_Of_Levels);
    engine::prefs().set_int(list.key(0), 1);
    LevelStatus();
    Selected_Status();
    // The screen opens on the page holding the level the player is on (the last page for a level past them all).
    if (!Level_Tray.empty() && Level.size() >= Level_Tray.size()) {
        const int per_page = static_cast<int>(Level.size() / Level_Tray.size());
        const int level = std::max(0, keys::read_int(engine::prefs(), keys::MySelected_Level));
        index = std::min(level / per_page, static_cast<int>(Level_Tray.size()) - 1);
        Reset_Tray();
        if (Level_Tray[static_cast<std::size_t>(index)]) Level_Tray[static_cast<std::size_t>(index)]->set_active(true);
    }
}

void Script_LevelSelection::LevelStatus() {
    levels_of(*this).show_status();
    // Each level's record: its "Record" child shows a tick once finished and a star once in the fewest moves, and
    // a screen reader hears the same.
    for (std::size_t i = 0; i < Level.size(); ++i) {
        engine::Button* b = Level[i].get();
        engine::GameObject* mark = b ? b->game_object().find_child("Record") : nullptr;
        if (!mark) continue;
        const records::LevelRecord r = records::level_record(engine::prefs(), static_cast<int>(i));
        mark->set_active(r.finished());
        if (auto* image = mark->get_component<engine::Image>()) image->sprite = r.in_fewest ? Record_Fewest : Record_Done;
        const std::string name = "Level " + std::to_string(i + 1);
        b->label = !r.finished() ? name : r.in_fewest ? name + ", finished in the fewest moves" : name + ", finished";
    }
}

void Script_LevelSelection::Selected_Status() { levels_of(*this).show_selected(keys::MySelected_Level); }

void Script_LevelSelection::Set_Level(int Level_Id) {
    play_ClickSound();
    engine::prefs().set_int(keys::MySelected_Level, Level_Id);
    // The player's choice wins over a level asked for before (a seed the run was given stays the board's).
    if (auto& ask = Game_Manager::Instance().Next_Board) {
        ask->level.reset();
        ask->linked = false;
    }
    Selected_Status();
}

void Script_LevelSelection::Reset_Tray() {
    for (auto& t : Level_Tray)
        if (t) t->set_active(false);
}

void Script_LevelSelection::Next() {
    play_ClickSound();
    Show_Tray(index + 1 >= static_cast<int>(Level_Tray.size()) ? 0 : index + 1);
}

void Script_LevelSelection::Previous() {
    play_ClickSound();
    Show_Tray(index - 1 < 0 ? static_cast<int>(Level_Tray.size()) - 1 : index - 1);
}

void Script_LevelSelection::Show_Tray(int tray) {
    Reset_Tray();
    index = tray;
    if (index >= 0 && index < static_cast<int>(Level_Tray.size()) && Level_Tray[static_cast<std::size_t>(index)])
        Level_Tray[static_cast<std::size_t>(index)]->set_active(true);
}

void Script_LevelSelection::LoadScene(int SceneId) {
    // Checked before the click and the loading screen, so an unknown index leaves this screen as
    // it was.
    if (!scene_exists(SceneId)) return;
    play_ClickSound();
    if (Loading) Loading->set_active(true);
    // No spinner image is passed, so in circle mode only the percentage text moves.
    LoadingDisplay d{loading_status, Loading_Bar, nullptr, Is_Load_Bar, is_Load_Circle, LoadingDisplay::Bar::Offset};
    start_routine(load_scene_routine(SceneId, d, &_async));
}

void Script_LevelSelection::play_ClickSound() { sound::play_ungated(clickSound); }

} // namespace game
