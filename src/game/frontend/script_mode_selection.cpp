// Mode selection controller.
#include "game/frontend/script_mode_selection.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/level/scene_loading.h"
#include "game/frontend/unlock_list.h"
#include "game/level/sound_manager.h"
#include "game/state/pref_keys.h"

namespace game {

namespace {
// Runs the mode screen. Unlock flags and the chosen mode live in stored preferences: opening the
// screen applies the scene switches, unlocks mode 0 and draws the locks and the marker, and
// choosing a mode stores it and moves the marker. Play then reads the stored mode back to pick its
// scene, while a second overload loads a scene given by index.
UnlockList modes_of(const Script_ModeSelection& s) { return UnlockList{keys::Unlocked_Mode, &s.Mode}; }
} // namespace

void Script_ModeSelection::start() {
    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);
    auto list = modes_of(*this);
    list.apply_switches(Lock_Modes, UnLock_Modes, Unlock_Limited, No_Of_Modes);
    engine::prefs().set_int(list.key(0), 1);
    ModeStatus();
    Selected_Status();
}

void Script_ModeSelection::ModeStatus() { modes_of(*this).show_status(); }
void Script_ModeSelection::Selected_Status() { modes_of(*this).show_selected(keys::MySelected_Mode); }

void Script_ModeSelection::Set_Mode(int Mode_Id) {
    play_ClickSound();
    engine::prefs().set_int(keys::MySelected_Mode, Mode_Id);
    Selected_Status();
}

// Shared by both LoadScene overloads. No spinner is passed, so circle mode updates only the
// percentage text, and the offset bar starts at a tenth.
void Script_ModeSelection::start_load(int SceneId) {
    LoadingDisplay d{loading_status, Loading_Bar, nullptr, Is_Load_Bar, is_Load_Circle, LoadingDisplay::Bar::Offset};
    start_routine(load_scene_routine(SceneId, d, &_async));
}

void Script_ModeSelection::LoadScene() {
    play_ClickSound();
    if (Loading) Loading->set_active(true);
    // Mode 0 plays the classic scene, mode 1 the timed one; another stored mode loads nothing.
    if (keys::read_int(engine::prefs(), keys::MySelected_Mode) == 0) start_load(3);
    // start_load() leaves the stored mode alone, so at most one of the two tests matches and one
    // load starts.
    if (keys::read_int(engine::prefs(), keys::MySelected_Mode) == 1) start_load(4);
}

void Script_ModeSelection::LoadScene(int SceneId) {
    // An unknown index returns before the click and the loading screen, so the player stays on a
    // working screen.
    if (!scene_exists(SceneId)) return;
    play_ClickSound();
    if (Loading) Loading->set_active(true);
    start_load(SceneId);
}

void Script_ModeSelection::play_ClickSound() { sound::play_ungated(clickSound); }

} // namespace game
