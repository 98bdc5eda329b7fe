// The promotion fetcher: downloads the feed once per process, drops this app and switched-off entries, fetches icons.
#pragma once

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "game/ads/icon_ad.h"
#include "game/state/game_manager.h"

namespace game {

class ServerIconAD : public engine::ComponentT<ServerIconAD> {
public:
    std::vector<IconAd> fetchedAds;
    bool adsFetched = false;
    int waitTime = 1;
    std::string fetchURL;
    engine::Ref<engine::GameObject> AdsPanel;
    std::vector<engine::Ref<engine::GameObject>> iconsPlacements;
    static inline constinit engine::Ref<ServerIconAD>& serverAdInstance = Game_Manager::Instance().server_icon_ad.serverAdInstance;
    engine::Ref<engine::GameObject> moreGamesButton;
    // Bytes of decoded icon pixels the records hold; an icon that would take it past the budget is dropped.
    std::size_t iconBytes = 0;
    // Failed feed requests in a row; a success clears it.
    int failedFetches = 0;
    // Seconds before asking again after `failures` failures in a row: 0 after the first, then 1, 2, 4 ... 60.
    static double retry_pause(int failures);

    void awake() override;
    void start() override;

    void MoreGamesClicked();
    void CancelMoreGames();
    void ShowAdsPanel();
    void HideAdsPanel();
    void ShowAdIcon(int index);
    void SwitchScene();

    engine::Routine FetchAds(std::string url);
    engine::Routine FetchIcon(int index);
};

} // namespace game
