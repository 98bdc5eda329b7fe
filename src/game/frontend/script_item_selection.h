// The ingredient shop: coins buy a random locked look at a rising price; one look can be marked chosen.
#pragma once

#include <vector>

#include "engine/game_object.h"
#include "engine/ui.h"
#include "game/state/game_manager.h"

namespace engine {
class AudioSource;
}

namespace game {

class Script_ItemSelection : public engine::ComponentT<Script_ItemSelection> {
public:
    // Where the shop's back button returns: the screen that opened it (a level opens it with its own
    // build index, and the stored level brings the player back to the same level). The menu by default.
    static inline constinit int& ReturnScene = Game_Manager::Instance().item_selection.ReturnScene;
    static void SetReturnScene(int SceneId) { ReturnScene = SceneId; }
    bool IsTesting = false;
    bool Reset = false;
    engine::Ref<engine::AudioSource> clickSound;
    std::vector<engine::Ref<engine::Button>> Item;
    bool Unlock_Items = false;
    bool Lock_Items = false;
    bool Unlock_Limited = false;
    int No_Of_Items = 0;
    int MyBalance = 0;
    int Item_Price = 0;
    engine::Ref<engine::GameObject> Notification;
    engine::Ref<engine::Button> Unlock;
    engine::Ref<engine::Text> Balance_Text;
    engine::Ref<engine::Text> Price_Text;
    int RandomNumer = 0;
    int Unlocked_ItemCount = 0;
    bool UnlockOnce = false;

    void start() override;
    void update() override;
    void UnlockRandom();
    void Set_Item(int Item_Id);
    void Selected_Status();
    void play_ClickSound();

private:
    void ItemStatus();
    void ItemPrice();
    void offer(bool can_buy);
};

} // namespace game
