// Rewarded videos in the real menu: payouts by kind, collect buttons, rewards without a level controller, later visits.
#include <gtest/gtest.h>

#include "engine/prefs.h"
#include "game/ads/rewarded_video.h"
#include "game/ads/server_icon_ad.h"
#include "game/level/level_manager.h"
#include "game/rules/board_model.h"
#include "game/scenes/build_table.h"
#include "game/state/pref_keys.h"
#include "sdk/ads/creatives.h"
#include "tools/lab_promo.h"
#include "ads_fixture.h"

using game::Game_Manager;
using game::RewardedVideo;
namespace keys = game::keys;

namespace {

// Drives the rewarded offers in the real menu. The tests share state through the prefs, the
// Game_Manager singleton and the static RewardedVideo::rewardedAd, so a test that needs several
// fresh starts resets the app and the run state itself. Open the menu before using the other
// helpers.
struct RewardTest : ads_test::AdsFixture {
    // The menu with the consent question answered, so its panel and offer buttons show.
    void open_menu(int stored_balance = -1, int level = 0) {
        open(game::make_build_table(), 0, [&] {
            auto& p = engine().prefs();
            p.set_int(keys::Concent, 1);
            // The default of -1 leaves the balance absent, which is a different start from a
            // stored 0.
            if (stored_balance >= 0) p.set_int(keys::MyBalance, stored_balance);
            p.set_int(keys::MySelected_Level, level);
        });
    }
    RewardedVideo& rv() {
        auto found = engine().find_with_tag("RewardedVideo");
        // Needs a scene with the tagged object in it, since front() of an empty result is not
        // valid.
        return *found.front()->get_component<RewardedVideo>();
    }
    // rewardedAd can be null, so the pointer is tested before the ad is asked.
    bool video_ready() { return RewardedVideo::rewardedAd && RewardedVideo::rewardedAd->is_loaded(); }
    // The offers' own requests carry no "npa" extra (the manager's do while consent is not given).
    int offer_requests() {
        // Taking the requests empties the list, so each call counts only those made since the call
        // before. Requests of other kinds are taken along and dropped.
        int n = 0;
        for (auto& r : network().take_requests())
            n += r.format == sdk::ads::Format::Rewarded && !r.request.extra("npa");
        return n;
    }
    void watch(bool to_the_end) {
        ASSERT_NE(find(sdk::ads::kRewardedObject), nullptr) << "the video shows";
        // 5.2 seconds is long enough to earn the reward and 2.0 is not. Both ways end at the close
        // button, followed by a few frames for what the close sets off.
        seconds(to_the_end ? 5.2 : 2.0);
        ASSERT_TRUE(click(sdk::ads::kCloseButton));
        frames(3);
    }
    int balance() { return engine().prefs().get_int(keys::MyBalance); }
    // Relies on find returning null for a hidden object as well as for a missing one.
    bool active(const char* name) { return find(name) != nullptr; }
    // Only for an object that is showing and has a Text, as neither pointer is checked; the tests
    // call it where the panel is up.
    std::string text(const char* name) { return find(name)->get_component<engine::Text>()->text; }
};

} // namespace

TEST_F(RewardTest, EarnedRewardPaysEachSetKindInOrder) {
    struct Case {
        const char* name;
        bool simple, special;
        int stored; // -1: absent
        int expected;
    };
    // Simple adds 100 and special adds 250, and both flags pay in one call: 5 + 100 + 250 = 355.
    // With neither flag the stored 7 stays as it is.
    const std::vector<Case> cases = {
        {"simple, nothing stored", true, false, -1, 100},
        {"simple on 40", true, false, 40, 140},
        {"special", false, true, -1, 250},
        {"both", true, true, 5, 355},
        {"none", false, false, 7, 7},
    };
    for (const Case& c : cases) {
        // Each case starts afresh. The app goes first, then the state that outlives it, so no flag
        // or balance of one case reaches the next.
        app.reset();
        game::reset_run_state();
        open_menu(c.stored);
        auto& gm = Game_Manager::Instance();
        gm.SimpleReward = c.simple;
        gm.SpecialReward = c.special;
        // The handler is called directly with the flags set by hand, so no case has to wait for a
        // video to load and play.
        rv().HandleUserEarnedReward({});
        EXPECT_EQ(balance(), c.expected) << c.name;
        EXPECT_EQ(active("RewardComplete_Simple"), c.simple) << c.name;
        EXPECT_EQ(active("RewardComplete_Special"), c.special) << c.name;
        if (c.simple) {
            // The panel names the amount paid, not the new balance: with 40 stored it still says
            // 100 while the balance is 140.
            EXPECT_EQ(text("RewardText_Simple"), "100") << c.name;
        }
        if (c.special) {
            EXPECT_EQ(text("RewardText_Special"), "250") << c.name;
        }
        // Flags left set would make the next earned reward pay these kinds again.
        EXPECT_FALSE(gm.SimpleReward || gm.SpecialReward) << c.name;
    }
}

TEST_F(RewardTest, NoVideoYetShowsTheFailedPanelAndAVideoClosedEarlyPaysNothing) {
    open_menu();
    // No time has passed for the first load, so this click finds no video.
    ASSERT_TRUE(click("FreeCoins"));
    EXPECT_EQ(log.count("Rewarded ad is not ready yet"), 1);
    EXPECT_TRUE(active("AdFailed_Available"));
    ASSERT_TRUE(click("AdFailedOk"));
    EXPECT_FALSE(active("AdFailed_Available"));
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0)) << "the first load comes a second after start";
    ASSERT_TRUE(click("FreeCoins"));
    watch(false);
    EXPECT_EQ(balance(), 0);
    EXPECT_TRUE(Game_Manager::Instance().SimpleReward) << "the flag stays until the next request clears it";
    EXPECT_TRUE(log.contains("RewardedAdClosed event received"));
    // This is the first count in the test, so it covers everything since the menu opened.
    EXPECT_EQ(offer_requests(), 2) << "the first load, then the next video at the close";
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0)) << "a video closed early is followed by the next";
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    EXPECT_EQ(balance(), 100);
}

TEST_F(RewardTest, SimpleRewardThroughTheMenuAndItsCollectButtonRequestsTheNextVideo) {
    open_menu();
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    EXPECT_EQ(offer_requests(), 1);
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    EXPECT_EQ(balance(), 100);
    EXPECT_TRUE(log.contains("Simple False"));
    ASSERT_TRUE(active("RewardComplete_Simple"));
    ASSERT_TRUE(click("CollectSimple"));
    EXPECT_FALSE(active("RewardComplete_Simple"));
    EXPECT_EQ(offer_requests(), 1) << "the close asked for the next video; the collect button keeps it";
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    // Collect is called with a kind that has no button. It must neither ask for a video nor leave
    // the menu, as the checks below show.
    rv().Collect("anything");
    EXPECT_EQ(offer_requests(), 0) << "a video is loaded: no second request drops it";
    EXPECT_TRUE(video_ready());
    EXPECT_EQ(engine().scenes().active_scene()->build_index(), 0);
}

TEST_F(RewardTest, SpecialAndSkipInTheMenuPayWithoutALevelControllerAndLoadSceneOne) {
    for (const char* offer : {"BonusLevel", "SkipLevel"}) {
        const bool special = std::string(offer) == "BonusLevel";
        app.reset();
        game::reset_run_state();
        // From 10 coins and level 4, BonusLevel ends with 260 coins in level 5, while SkipLevel
        // pays no coins and ends in level 4.
        open_menu(10, 4);
        // Without a level controller the offers object has to start the load of scene 1 by itself.
        ASSERT_FALSE(game::levelManager::Instance);
        ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
        ASSERT_TRUE(click(offer));
        watch(true);
        // Only the special reward waits for a collect button; after a skip the load begins with
        // the close of the video.
        if (special) {
            EXPECT_EQ(balance(), 260);
            EXPECT_EQ(text("RewardText_Special"), "250");
            ASSERT_TRUE(click("CollectSpecial"));
            EXPECT_EQ(engine().prefs().get_int(keys::MySelected_Level), 5) << "the level the player earned is stored";
        }
        ASSERT_TRUE(run_until([&] { return engine().scenes().active_scene()->build_index() == 1; }, 5.0)) << offer;
        ASSERT_TRUE(game::levelManager::Instance) << offer;
        EXPECT_EQ(game::levelManager::Instance->level_id, special ? 5 : 4) << offer;
        EXPECT_EQ(balance(), special ? 260 : 10) << offer;
        EXPECT_FALSE(log.contains("RewardedVideo: no loading screen in this scene; loading build index 1 directly"))
            << "the menu's own loading screen took it";
    }
}

// A paid skip has no collect button: the next video still loads at its close, so the level it opens offers a
// skip of its own and the free coins work too.
TEST_F(RewardTest, AfterASkipEveryOfferHasItsVideoAgain) {
    open_menu(0, 4);
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    ASSERT_TRUE(click("SkipLevel"));
    watch(true);
    ASSERT_TRUE(run_until([&] { return engine().scenes().active_scene()->build_index() == 1; }, 5.0));
    ASSERT_TRUE(game::levelManager::Instance);
    EXPECT_EQ(game::levelManager::Instance->level_id, 4) << "a paid skip reloads the same level";
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0)) << "the next video after the skip";
    game::levelManager::Instance->Tutorial_Ok();
    ASSERT_TRUE(click("_Skip"));
    // No move has been made on this board, so the click leads straight to the video, and the
    // failed panel would mean that none was loaded.
    EXPECT_FALSE(active("AdFailed_Available"));
    watch(true);
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 6.0)) << "and after the second";
    engine().scenes().load_now(0);
    frames(3);
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    // The balance began at 0, so exactly 100 also shows that neither skip paid coins.
    EXPECT_EQ(balance(), 100);
}

// The skip deals a new board of the same level, and says so; a board with moves made asks before it is dropped,
// in the level and from the menu alike.
TEST_F(RewardTest, TheNewBoardSaysWhatItDoesAndAsksBeforeDroppingMoves) {
    open_menu(0, 6);
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    EXPECT_EQ(find("SkipLevel")->get_component<engine::Button>()->label, "Watch a video: new board");
    engine().scenes().load_now(1);
    frames(2);
    game::levelManager::Instance->Tutorial_Ok();
    // The caption is on the button's first child, not on the button's own object.
    EXPECT_EQ(find("_Skip")->transform().child(0)->game_object().get_component<engine::Text>()->text, "New board");
    // The session belongs to the Game_Manager singleton, so this reference stays good across the
    // scene loads below and later shows the new board.
    auto& session = Game_Manager::Instance().Session;
    // A copy, because the session's own code changes when the new board is dealt.
    const auto code = session.code();
    const auto legal = game::board::legal_moves(session.position());
    ASSERT_FALSE(legal.empty());
    // One accepted move is enough to make the board count as started, which is what brings up the
    // question.
    ASSERT_EQ(session.try_move(legal.front()).verdict, game::board::PlaySession::Verdict::Moved);
    ASSERT_TRUE(click("_Skip"));
    EXPECT_TRUE(active("NewBoard_Panel")) << "moves made: asked first";
    EXPECT_EQ(find(sdk::ads::kRewardedObject), nullptr) << "no video yet";
    ASSERT_TRUE(click("Keep"));
    EXPECT_FALSE(active("NewBoard_Panel"));
    EXPECT_EQ(session.moves().size(), 1u) << "kept";
    // From the menu too: the stored level's board has a move.
    engine().scenes().load_now(0);
    frames(3);
    // The menu has its own question panel, NewBoard with a Sure button, apart from the level's
    // NewBoard_Panel.
    ASSERT_TRUE(click("SkipLevel"));
    EXPECT_TRUE(active("NewBoard")) << "the menu asks too";
    ASSERT_TRUE(click("Sure"));
    watch(true);
    ASSERT_TRUE(run_until([&] { return engine().scenes().active_scene()->build_index() == 1; }, 5.0));
    frames(2);
    EXPECT_EQ(session.code().level, code.level) << "the same level";
    // The level alone cannot tell the two boards apart; the seed can.
    EXPECT_NE(session.code().seed, code.seed) << "a new board";
    EXPECT_TRUE(session.moves().empty());
    // A board with no move made goes without asking.
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    ASSERT_TRUE(click("_Skip"));
    EXPECT_FALSE(active("NewBoard_Panel"));
    EXPECT_NE(find(sdk::ads::kRewardedObject), nullptr) << "the video shows at once";
}

// Offline at start: every load fails. The offers come back once the network does, without a reload, and the
// tries while it is away are spaced one, two, four, then five seconds apart.
TEST_F(RewardTest, AFailedLoadIsTriedAgainWithGrowingPausesUntilTheNetworkIsBack) {
    // The pause doubles from one second and stops at five: the fourth would be 8 and is cut to 5.
    // Try 40 checks that a long time offline stays at the cap too.
    EXPECT_EQ(RewardedVideo::retry_pause(1), 1.0);
    EXPECT_EQ(RewardedVideo::retry_pause(2), 2.0);
    EXPECT_EQ(RewardedVideo::retry_pause(3), 4.0);
    EXPECT_EQ(RewardedVideo::retry_pause(4), 5.0);
    EXPECT_EQ(RewardedVideo::retry_pause(40), 5.0);
    // Every load now fails 0.1 s after it is asked for. This must be set before the menu opens, so
    // that the first load already meets it.
    settings.set("ads_fill", "fail=1;latency=0.1");
    open_menu();
    // The times add up as pause plus 0.1 s of latency: asked at 1.0, failed at 1.1, asked again at
    // 2.1 and failed at 2.2, then asked at 4.2. The checks at 1.3, 2.4, 3.4 and 4.6 seconds fall
    // between these.
    seconds(1.3);
    EXPECT_EQ(offer_requests(), 1) << "the first load, a second after start";
    seconds(1.1);
    EXPECT_EQ(offer_requests(), 1) << "tried again a second after its failure";
    seconds(1.0);
    EXPECT_EQ(offer_requests(), 0) << "the next pause is two seconds";
    seconds(1.2);
    EXPECT_EQ(offer_requests(), 1);
    // Up to 21.6 s the tries come at about 8.3, 13.4 and 18.5 s. With the three before them that
    // makes the six failures looked for in the log.
    seconds(17.0);
    EXPECT_EQ(offer_requests(), 3) << "then four, then five seconds apart: a try every five seconds at most";
    EXPECT_GE(log.count("RewardedAdFailedToLoad event received with message: No fill"), 6);
    // The next retry is due at about 23.6 s, so one is pending when the collect button is used.
    rv().Collect("Simple");
    EXPECT_EQ(offer_requests(), 0) << "a retry is waiting: the collect button asks for no other";
    ASSERT_TRUE(click("FreeCoins"));
    EXPECT_TRUE(active("AdFailed_Available")) << "still offline";
    ASSERT_TRUE(click("AdFailedOk"));
    network().set_config(*sdk::ads::NetworkConfig::parse("latency=0.1"));
    // Six seconds cover the longest pause of five and the latency, so the waiting retry is enough
    // and nothing has to be clicked.
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 6.0)) << "the network is back: so is the video";
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    EXPECT_EQ(balance(), 100);
    // Twelve seconds would hold two more five-second pauses, so a retry still running after the
    // fill would raise the count above two.
    seconds(12.0);
    EXPECT_EQ(offer_requests(), 2) << "the load that filled ends the retries; the close asks for the next";
}

TEST_F(RewardTest, InALevelTheControllerTakesTheSkipAndTheSpecialCollect) {
    open_menu(0, 2);
    engine().scenes().load_now(1);
    // The level needs its first frames before its controller is used.
    frames(2);
    ASSERT_TRUE(game::levelManager::Instance);
    auto& lm = *game::levelManager::Instance;
    // Sets the flag by hand, as no video is shown here. The reward must go to the level's
    // controller, whose own loading panel then comes up.
    Game_Manager::Instance().SkipReward = true;
    rv().HandleUserEarnedReward({});
    EXPECT_TRUE(lm.Loading_Panel && lm.Loading_Panel->active_self()) << "the level's loading screen runs";
    rv().Collect("Special");
    // The stored level was 2, so the special collect moves it on by one.
    EXPECT_EQ(engine().prefs().get_int(keys::MySelected_Level), 3) << "NextBtn stored the next level";
}

TEST_F(RewardTest, SecondAndThirdMenuVisitsKeepOffersPanelsAndTheMoreGamesPanelWorking) {
    lab::PromoServer server;
    ASSERT_TRUE(server.ok());
    // Set before the menu opens, so the feed comes from the local server, which can count its
    // hits.
    settings.set("fetchURL", server.url("/feed.json"));
    open_menu();
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    // The menu has been opened once already, so these two trips make its second and third visits.
    for (int visit = 2; visit <= 3; ++visit) {
        engine().scenes().load_now(2);
        frames(3);
        engine().scenes().load_now(0);
        frames(3);
    }
    EXPECT_EQ(engine().find_with_tag("RewardedVideo").size(), 1u) << "later visits' offers objects give way to the first";
    EXPECT_EQ(offer_requests(), 1) << "later offers objects load no video of their own";
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    EXPECT_EQ(balance(), 100);
    ASSERT_TRUE(active("RewardComplete_Simple")) << "the paying object's panel is alive on the third visit";
    ASSERT_TRUE(click("CollectSimple"));
    EXPECT_FALSE(active("RewardComplete_Simple"));

    auto fetcher = game::ServerIconAD::serverAdInstance;
    ASSERT_TRUE(fetcher);
    // The feed and icons arrive in the background, so the list is read only after the web requests
    // have settled.
    ASSERT_TRUE(wait_web());
    ASSERT_TRUE(!fetcher->fetchedAds.empty() && fetcher->fetchedAds[0].ready);
    EXPECT_EQ(server.hits("/feed.json"), 1) << "the feed is fetched once per process";
    ASSERT_TRUE(click("moreGamesButton"));
    EXPECT_TRUE(active("AdsPanel"));
    EXPECT_FALSE(active("moreGamesButton")) << "the third visit's button gave way to the panel";
    seconds(1.5);
    EXPECT_TRUE(active("IconPlacement0"));
    ASSERT_TRUE(click("CancelMoreGames"));
    EXPECT_FALSE(active("AdsPanel"));
    EXPECT_TRUE(active("moreGamesButton"));
}

// Every menu build makes an offers object; only the first one lives on. However often the player goes to a level,
// the shop or the level list and back, the kept scene holds one offers object with its panels, nothing piles up,
// and the offers the menu shows then still pay, with the paying object's panels.
TEST_F(RewardTest, ManyMenuVisitsKeepOneOffersObjectAndItsVideosStillPay) {
    open_menu(0, 2);
    ASSERT_TRUE(run_until([&] { return video_ready(); }, 3.0));
    // Counts the objects of all loaded scenes together, so a leftover raises the total whichever
    // scene holds it.
    auto objects = [&] {
        std::size_t n = 0;
        for (engine::Scene* s : engine().scenes().loaded_scenes()) n += s->objects().size();
        return n;
    };
    auto visit = [&](int scene) {
        engine().scenes().load_now(scene);
        frames(3);
        engine().scenes().load_now(0);
        frames(3);
    };
    const int trips[] = {3, 6, 2};
    for (int scene : trips) visit(scene); // the first of each kind may leave what lives for the run
    seconds(3.0);                          // and the banner comes up once, for the run
    // The baseline is taken in the menu after one trip of each kind; from here on, every return
    // must give exactly this number.
    const std::size_t settled = objects();
    for (int round = 0; round < 5; ++round)
        for (int scene : trips) {
            visit(scene);
            // Asserted after every visit, so a failure names the first trip that left something
            // behind.
            ASSERT_EQ(engine().find_objects_of_type<RewardedVideo>().size(), 1u) << "round " << round << ", scene " << scene;
            ASSERT_EQ(objects(), settled) << "round " << round << ", scene " << scene;
        }
    // The menu has been built 19 times by now: once at the start, 3 times before the baseline and
    // 15 times in the rounds.
    EXPECT_EQ(offer_requests(), 1) << "the offers objects of later visits load no video of their own";
    ASSERT_TRUE(click("FreeCoins"));
    watch(true);
    EXPECT_EQ(balance(), 100);
    ASSERT_TRUE(active("RewardComplete_Simple"));
    EXPECT_EQ(text("RewardText_Simple"), "100");
    ASSERT_TRUE(click("CollectSimple"));
    EXPECT_FALSE(active("RewardComplete_Simple"));
    // Only a few frames have passed since the video closed, too few for the next one to load. The
    // failed panel must open and close here, which shows that this panel also survived the visits.
    ASSERT_TRUE(click("FreeCoins"));
    EXPECT_TRUE(active("AdFailed_Available")) << "the next video is still loading";
    ASSERT_TRUE(click("AdFailedOk"));
    EXPECT_FALSE(active("AdFailed_Available"));
}
