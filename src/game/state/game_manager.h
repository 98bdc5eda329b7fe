// The record of one run: the game-wide flags and values shared by scenes, and everything else that lives for
// the run. Never saved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/object.h"
#include "game/rules/play_session.h"
#include "sdk/ads/ads.h"

namespace engine {
class AudioSource;
}

namespace game {

class Graph_Creation;
class levelManager;
class MobAdsNetwork;
class ServerIconAD;

class Game_Manager {
public:
    // The same record for the whole process. A constant address, so the classes bind their names to it before
    // anything runs (constinit), with no start-up code of their own.
    static constexpr Game_Manager& Instance() { return record_; }

    bool is_TimeBased = false;
    bool IsTutorial = false;
    bool Is_Story = false;
    bool Is_PlayedBefore = false;
    std::string Instructions;
    int Total_Items = 0;
    bool SimpleReward = false;
    bool SpecialReward = false;
    bool SkipReward = false;
    // The board the next gameplay start opens instead of the player's own board of the stored level: a link, the
    // command line, a typed code, the lab, a new board of the level (the skip). None: the player's own.
    struct BoardAsk {
        std::optional<int> level;          // none: the stored level
        std::optional<std::uint64_t> seed; // none: a fresh board of that level
        bool linked = false; // opened by a link, the command line or a code: kept as its own, the stored level as it was
    };
    std::optional<BoardAsk> Next_Board;
    // The board in play, kept for the run: a scene that shows it again (after the shop, a resize, a restart)
    // finds it where it was left. It owns the board's code, and writes itself to the store as it changes.
    board::PlaySession Session;
    // The clock of a timed level: the seconds its board has left. The board's session keeps them (they go with it
    // across every seam and into the store); this is only their reading.
    float Level_Time() const { return Session.time_left(); }
    // The board in play was opened by a link (a link, the command line, a typed code): it is kept apart from the
    // player's own boards, and what follows it (Next, the menu) goes on with the player's own level.
    bool Board_Visit = false;
    // The board in play is today's board, of this day (a day number): its finish keeps the streak.
    std::optional<int> Daily_Day;
    // The last line the player shared or copied (what was handed to the system), for the lab and the tests.
    std::string Shared_Line;

    // What the game's classes keep for the run, one block for each class, under the class's own names. Each
    // class reaches its values through static references of the same names (`Script_ItemSelection::ReturnScene`
    // is `Instance().item_selection.ReturnScene`), so a new run is one assignment of this record and none of
    // them can be left out of it.
    struct {
        engine::Ref<Graph_Creation> Current;
    } graph_creation;
    struct {
        float cameraSize = 0.0f;
        int fitted_width = 0, fitted_height = 0; // the screen cameraSize was fitted on
    } camera_properties_check;
    struct {
        engine::Ref<engine::AudioSource> clickSound;
        engine::Ref<engine::AudioSource> BG_Music;
    } sound_manager;
    struct {
        engine::Ref<levelManager> Instance;
    } level_manager;
    struct {
        int ReturnScene = 0;
    } item_selection;
    struct {
        std::string RewardedVideoUnitID = sdk::ads::kTestRewardedUnit;
        std::string RewardedInterstitialFinal;
        std::string adUnitId;
        std::shared_ptr<sdk::ads::RewardedAd> rewardedAd;
        bool FirstTimeFlag = false;
        bool load_pending = false; // a load asked for and not yet answered, or a retry waiting for its pause
        int failed_loads = 0;      // loads failed in a row since the last one that loaded
        std::function<bool(int)> LoadingScreen;
        bool (*LevelNext)() = nullptr;
        bool (*LevelLoadScene)(int scene) = nullptr;
    } rewarded_video;
    struct {
        engine::Ref<ServerIconAD> serverAdInstance;
    } server_icon_ad;
    struct {
        std::shared_ptr<sdk::ads::BannerView> bannerView;
        std::shared_ptr<sdk::ads::InterstitialAd> interstitial;
        std::shared_ptr<sdk::ads::RewardedAd> rewardedAd;
        engine::Ref<MobAdsNetwork> instance;
    } mob_ads_network;

private:
    friend void reset_run_state();
// The player has left the board a link opened (the menu came up): it is no longer the board in play, and stays
// kept for the link (opened again, it is taken up where it was left).
void end_board_visit();
    Game_Manager() = default;
    static Game_Manager record_;
};

inline Game_Manager Game_Manager::record_;

// Starts a new run: the whole record back to its start values, as a new process would see it.
// Tools and tests use it to simulate a restart inside one process.
void reset_run_state();
// The player has left the board a link opened (the menu came up): it is no longer the board in play, and stays
// kept for the link (opened again, it is taken up where it was left).
void end_board_visit();

} // namespace game
