// Mode selection: one button per game mode and the play button that opens the mode's gameplay scene.
#pragma once

#include <memory>
#include <vector>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace engine {
class AudioSource;
}

namespace game {

class Script_ModeSelection : public engine::ComponentT<Script_ModeSelection> {
public:
    engine::Ref<engine::AudioSource> clickSound;
    // In an UnlockList, position is identity: button i owns the unlock key numbered i, so
    // reordering a vector handed to one moves saved unlocks to other buttons.
    std::vector<engine::Ref<engine::Button>> Mode;
    engine::Ref<engine::Text> loading_status;
    engine::Ref<engine::Image> Loading_Bar;
    bool Is_Load_Bar = false;
    bool is_Load_Circle = false;
    // Shared ownership: the load object lives for as long as this pointer or another copy holds
    // it.
    std::shared_ptr<engine::SceneLoad> _async;
    engine::Ref<engine::GameObject> Loading;
    // UnlockList::apply_switches takes three such switches and a count, and acts only when exactly
    // one switch is set.
    bool UnLock_Modes = false;
    bool Lock_Modes = false;
    bool Unlock_Limited = false;
    int No_Of_Modes = 0;

    void start() override;
    void Set_Mode(int Mode_Id);
    void Selected_Status();
    void LoadScene();
    void LoadScene(int SceneId);
    void play_ClickSound();

private:
    void ModeStatus();
    void start_load(int SceneId);
};

} // namespace game
