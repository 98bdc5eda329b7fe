// Level controller: registration, difficulty bands, layout choice, test controls, sounds, level end.
#include "game/level/levelManager.h"

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/level/CameraPropertiesCheck.h"
#include "game/level/Sound_Manager.h"
#include "game/state/pref_keys.h"

namespace game {
using engine::Ref;

// Order matters here: test values go into the prefs first, the level is read back from them, and
// only then can Set_Level choose the band for it.
void levelManager::awake() {
    if (!Instance) Instance = Ref<levelManager>(this);
    else engine::destroy(game_object()); // takes effect at the end of the frame; the steps below still run

    // Time scale and master volume belong to the engine, not to this object, so both are set here
    // instead of relying on what ran before.
    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);

    auto& prefs = engine::prefs();
    // Test mode stores the level set on this object so that the read below returns it. The two
    // zeros do not last: Set_Level overwrites both keys later in this same call.
    if (Is_TestMode) {
        prefs.set_int(keys::MySelected_Level, level_id);
        prefs.set_int(keys::MyBalance, MyBalance);
        prefs.set_int(keys::AddOns, 0);
        prefs.set_int(keys::Max_Slice, 0);
    }
    level_id = prefs.get_int(keys::MySelected_Level);
    Set_Level();
    nextlevel = level_id + 1;
    if (auto* cam = engine::Camera::main(); cam && CameraPropertiesCheck::cameraSize != 0.0f)
        cam->orthographic_size = CameraPropertiesCheck::cameraSize;
}

void levelManager::Set_Level() {
    // All layouts go off before one is chosen, so no layout of an earlier call stays visible
    // beside the new one.
    for (auto& g : Graph)
        if (g) g->set_active(false);

    auto& rnd = engine::random();
    const int id = level_id;
    // Upper bounds are inclusive and tested in ascending order, so each band starts just after the
    // previous one. Level 30 fails the test for 25 and passes the one for 36: 3 slices, extras
    // from range(5, 6), layout 4.
    if (id < 0) {
        // keeps the values it has
    } else if (id <= 4) {
        Max_Slice = 2, AddOns = 0, GraphNo = 0;
    } else if (id <= 9) {
        Max_Slice = 2, AddOns = rnd.range(1, 2), GraphNo = 1;
    } else if (id <= 14) {
        Max_Slice = 2, AddOns = rnd.range(3, 4), GraphNo = 2;
    } else if (id <= 25) {
        Max_Slice = 3, AddOns = rnd.range(4, 5), GraphNo = 3;
    } else if (id <= 36) {
        Max_Slice = 3, AddOns = rnd.range(5, 6), GraphNo = 4;
    } else if (id <= 49) {
        Max_Slice = 3, AddOns = rnd.range(7, 7), GraphNo = 5;
    } else if (id <= 79) {
        Max_Slice = 4, AddOns = rnd.range(4, 8), GraphNo = 6;
    } else if (id <= 99) {
        Max_Slice = 4, AddOns = rnd.range(5, 9), GraphNo = 7;
    } else {
        // From here the slice count is drawn too, always before the extras.
        int addon_max = id <= 124 ? 10 : id <= 139 ? 11 : id <= 159 ? 12 : id <= 179 ? 13 : id <= 199 ? 14 : 15;
        // Both draws use the same generator, so swapping them would change the board that a given
        // random state yields. Level 150, for example, has an addon_max of 12 and uses layout 9.
        Max_Slice = rnd.range(2, 4);
        AddOns = rnd.range(0, addon_max);
        GraphNo = id <= 124 ? 8 : 9;
    }

    auto& prefs = engine::prefs();
    // The prefs receive the fields even for a negative level, so stored and held values agree when
    // this returns.
    prefs.set_int(keys::AddOns, AddOns);
    prefs.set_int(keys::Max_Slice, Max_Slice);
    // A number outside the list, or an empty slot, leaves every layout hidden.
    if (GraphNo >= 0 && GraphNo < static_cast<int>(Graph.size()) && Graph[static_cast<std::size_t>(GraphNo)])
        Graph[static_cast<std::size_t>(GraphNo)]->set_active(true);
}

// Changes the stored count only; the Max_Slice field keeps its value, and the next Set_Level
// writes that field's result over this one.
void levelManager::SetSliceCount(int count) { engine::prefs().set_int(keys::Max_Slice, count); }

void levelManager::Increase_Addons() {
    auto& prefs = engine::prefs();
    // Counts up from the stored value, not the field, so a change made to the pref elsewhere is
    // kept.
    AddOns = prefs.get_int(keys::AddOns) + 1;
    prefs.set_int(keys::AddOns, AddOns);
    if (Adonss) Adonss->text = std::to_string(prefs.get_int(keys::AddOns));
}

void levelManager::Decrease_Addons() {
    auto& prefs = engine::prefs();
    AddOns = prefs.get_int(keys::AddOns);
    // Stops at 0: nothing is written then, but the label is still refreshed.
    if (AddOns >= 1) {
        AddOns -= 1;
        prefs.set_int(keys::AddOns, AddOns);
    }
    if (Adonss) Adonss->text = std::to_string(prefs.get_int(keys::AddOns));
}

// Moves only the stored level and its label. Set_Level is not called, so the layout and slice
// count on screen stay those of the earlier level.
void levelManager::IncreaseLevel() {
    auto& prefs = engine::prefs();
    level_id = prefs.get_int(keys::MySelected_Level) + 1;
    prefs.set_int(keys::MySelected_Level, level_id);
    show_level_number();
}

void levelManager::DecreaseLevel() {
    auto& prefs = engine::prefs();
    level_id = prefs.get_int(keys::MySelected_Level);
    if (level_id > 0) level_id -= 1;
    prefs.set_int(keys::MySelected_Level, level_id);
    show_level_number();
}

void levelManager::show_level_number() {
    // Levels are stored from 0 and shown from 1, so the next level's index doubles as the current
    // level's label: stored 4 reads "5".
    nextlevel = level_id + 1;
    if (DisplayLevel_Text) DisplayLevel_Text->text = std::to_string(nextlevel);
}

void levelManager::Play_Audio(Ref<engine::AudioSource> Clip) { sound::play_gated(Clip); }

void levelManager::play_ClickSound() { Play_Audio(ClickSound); }

void levelManager::Stop_Audio(Ref<engine::AudioSource> Clip) {
    if (Clip) Clip->stop();
}

void levelManager::StopAllAudio() { sound::stop_all(); }

void levelManager::EnableObject(Ref<engine::GameObject> Obj) {
    if (Obj) Obj->set_active(true);
}

void levelManager::DisableObject(Ref<engine::GameObject> Obj) {
    if (Obj) Obj->set_active(false);
}

// Empty entries are fine, since each one goes through the single-object overload and its null
// check.
void levelManager::EnableObject(const std::vector<Ref<engine::GameObject>>& Obj) {
    for (auto& o : Obj) EnableObject(o);
}

void levelManager::DisableObject(const std::vector<Ref<engine::GameObject>>& Obj) {
    for (auto& o : Obj) DisableObject(o);
}

void levelManager::LevelComplete() {
    // The banner and interstitial calls join when the ad manager exists.
    EnableObject(LevelComplete_Panel);
}

// Delay is in seconds and taken by value, so the coroutine holds its own copy while it is
// suspended.
engine::Routine levelManager::LevelComplete_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    LevelComplete();
}

} // namespace game
