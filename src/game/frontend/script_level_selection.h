// Level selection: level buttons on pages, locked or unlocked, a selection marker and the play button.
#pragma once

#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace engine {
// Declares the controller of the level screen: widgets and switches are public members, and the
// public methods cover choosing, paging and loading. The chosen level is kept in the preferences,
// not here.
class AudioSource;
}

namespace game {

class Script_LevelSelection : public engine::ComponentT<Script_LevelSelection> {
public:
    engine::Ref<engine::AudioSource> clickSound;
    std::vector<engine::Ref<engine::Button>> Level;
    engine::Ref<engine::Text> loading_status;
    engine::Ref<engine::Image> Loading_Bar;
    bool Is_Load_Bar = false;
    bool is_Load_Circle = false;
    std::shared_ptr<engine::SceneLoad> _async;
    engine::Ref<engine::GameObject> Loading;
    std::vector<engine::Ref<engine::GameObject>> Level_Tray;
    bool Unlock_Levels = false;
    bool Lock_Levels = false;
    bool Unlock_Limited = false;
    int No_Of_Levels = 0;
    int index = 0;
    // The icons of a level's record mark (scene data): finished, and finished in the fewest moves.
    int Record_Done = 0;
    int Record_Fewest = 0;

    void start() override;
    void Set_Level(int Level_Id);
    void Selected_Status();
    void Next();
    void Previous();
    // Shows page `tray` of `Level_Tray` alone (none when there is no such page), without a click.
    void Show_Tray(int tray);
    void LoadScene(int SceneId);
    void play_ClickSound();

private:
    void LevelStatus();
    void Reset_Tray();
};

} // namespace game
