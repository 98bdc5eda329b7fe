// The main menu: consent question, music and sound settings, privacy, inventory, exit, rate link,
// the watch-a-video offers and the scene changes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace engine {
class AudioSource;
}

namespace game {

class RewardedVideo;

class Script_Menu : public engine::ComponentT<Script_Menu> {
public:
    engine::Ref<engine::AudioSource> clickSound;
    engine::Ref<engine::AudioSource> BG_Music;
    engine::Ref<engine::Text> loading_status;
    engine::Ref<engine::Image> Loading_Bar;
    engine::Ref<engine::Image> Loading_Spin;
    bool Is_Load_Bar = false;
    bool is_Load_Circle = false;
    bool isExit = false;
    bool isPlay = false;
    bool isLoading = false;
    bool isOnce = false;
    bool IsGamePlay = false;
    std::shared_ptr<engine::SceneLoad> _async;
    engine::Ref<engine::GameObject> Loading;
    engine::Ref<engine::GameObject> Exit;
    engine::Ref<engine::GameObject> Privacy;
    engine::Ref<engine::GameObject> menu;
    engine::Ref<engine::GameObject> settings;
    engine::Ref<engine::GameObject> _Inventory;
    engine::Ref<engine::GameObject> NewBoard; // asks before a video's new board drops a board with moves made
    engine::Ref<engine::GameObject> RewardedVideo;
    engine::Ref<engine::GameObject> Concent;
    engine::Ref<engine::Text> Consent_Text; // the privacy panel's line with the answer given
    int Item_Price = 0;
    int MyBalance = 0;
    int Unlocked_ItemCount = 0;
    std::vector<engine::Ref<engine::AudioSource>> allAudioSources;
    engine::Ref<game::RewardedVideo> Ad_Script;
    engine::Ref<engine::Button> Music;
    engine::Ref<engine::Button> Sound;
    // Less motion (System, On, Off) and the look (System, Light, Dark): each press takes the next choice.
    engine::Ref<engine::Button> Motion;
    engine::Ref<engine::Button> Look;
    // The statistics panel: its lines (levels finished, in the fewest, hints, the streak, the chart's words) and
    // the last 14 days' bars, oldest first; a finished day's bar grows with its moves, in the fewest it is gold.
    engine::Ref<engine::GameObject> Statistics_Panel;
    std::vector<engine::Ref<engine::Text>> Statistics_Lines;
    std::vector<engine::Ref<engine::Image>> Statistics_Bars;
    int V_ON = 0, V_OFF = 0, S_ON = 0, S_OFF = 0; // sprites

    void start() override;
    void update() override;
    void on_destroy() override;

    void EscapeHandler();
    void SettingsStatus();
    void ExitYes();
    void ExitNo();
    void Setting();
    void SettingClose();
    void Policy();
    void PolicyAccept();
    void PolicyVisit();
    // The privacy panel's change button: the other answer to the ads question, stored and passed to the ads.
    void ConsentChange();
    void Inventory();
    void InventoryClose();
    void LoadScene(int SceneId);
    // Today's board (the same for every player on this date) in the gameplay scene `SceneId`.
    void Today(int SceneId);
    void RateUsButton();
    void MusicHandler();
    void SoundHandler();
    void MotionHandler();
    void Statistics();
    void StatisticsClose();
    void LookHandler();
    void Ad_Handler(const std::string& Call);
    // The skip's offer: a video, then a new board of the stored level. Its board with moves made asks first.
    void New_Board();
    void New_Board_Sure();
    void New_Board_Keep();
    void Concent_Agree();
    void Concent_NoThanks();
    void Banner_Ad();
    void StopAllAudio();
    void play_ClickSound();

private:
    void answer_consent(int answer);
    void show_consent();
};

} // namespace game
