// Cross-promotion against a real HTTP server on 127.0.0.1: feed edge cases, retries, offline waits, icons, slots, taps.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/routine.h"
#include "engine/settings.h"
#include "engine/url.h"
#include "game/ads/server_icon_ad.h"
#include "engine/camera.h"
#include "game/ads/scale_icons.h"
#include "game/ads/zorvan_icon_ads.h"
#include "tools/lab_promo.h"
#include "ads_fixture.h"

using game::ServerIconAD;
using game::ZorvanIconAds;
using lab::PromoServer;

namespace {

// One line of a test feed. With the bundle alone, as in {"com.a"}, the entry is active and uses
// the icon at /icons/0.png.
struct Entry {
    std::string bundle;
    bool active = true;
    std::string icon = "/icons/0.png";
};

// The fetcher on its canvas with `placements` slots; slot i shows `slot_index[i]` (default i).
engine::BuildTable fetcher_table(std::string url, int placements, std::vector<int> slot_index = {}) {
    engine::BuildTable t;
    // Captures by value because the builder runs when the scene is loaded, after this function and
    // its arguments are gone.
    t.add(0, "Promo", [=](engine::Scene& s) {
        auto& root = s.create("ServerIconAD");
        root.add_component<engine::UiRect>().set_stretch();
        root.add_component<engine::Canvas>();
        auto& f = root.add_component<ServerIconAD>();
        f.fetchURL = url;
        auto& panel = s.create("AdsPanel", &root);
        panel.add_component<engine::UiRect>().set_stretch();
        f.AdsPanel = engine::Ref<engine::GameObject>(&panel);
        for (int i = 0; i < placements; ++i) {
            auto& slot = s.create("IconPlacement" + std::to_string(i), &panel);
            // The slots stand a fifth of the height apart: slot 0 at 0.2, slot 1 at 0.4, slot 2 at
            // 0.6.
            slot.add_component<engine::UiRect>().set_box(0.5f, 0.2f + 0.2f * i, 200, 200);
            slot.add_component<engine::Image>();
            slot.add_component<engine::Button>();
            // The record a slot shows is separate from its place in iconsPlacements. With
            // slot_index {5} the first placement asks for record 5; slots past the end of the list
            // use their own position.
            slot.add_component<ZorvanIconAds>().indexOfAd = i < static_cast<int>(slot_index.size()) ? slot_index[i] : i;
            f.iconsPlacements.emplace_back(&slot);
        }
        auto& more = s.create("moreGamesButton", &root);
        f.moreGamesButton = engine::Ref<engine::GameObject>(&more);
    });
    return t;
}

// Numbers the entries from 1 and turns each icon path into a full address on the test server,
// whose port differs from run to run.
std::string feed(const std::vector<Entry>& entries, const PromoServer& server) {
    nlohmann::json j = nlohmann::json::array();
    int id = 1;
    for (auto& e : entries)
        j.push_back({{"id", id++}, {"bundle_id", e.bundle}, {"image_url", ""}, {"active", e.active},
                     {"image_link", server.url(e.icon)}, {"hit_link", ""}});
    return j.dump();
}

// The usual order is serve_feed, start, settle. The route has to be set before start, since
// opening the scene sends the first request. fetcher() and slot() go through the static instance
// and need an open scene.
struct PromoTest : ads_test::AdsFixture {
    PromoServer server;
    ServerIconAD& fetcher() { return *ServerIconAD::serverAdInstance; }
    // Can be called again while a test runs, to change what the next request gets.
    void serve_feed(const std::vector<Entry>& entries) {
        server.set_route("/feed.json", {200, "application/json", feed(entries, server), ""});
    }
    void start(int placements, std::vector<int> slot_index = {}) {
        ASSERT_TRUE(server.ok()) << server.error();
        open(fetcher_table(server.url("/feed.json"), placements, std::move(slot_index)), 0);
    }
    ZorvanIconAds& slot(int i) {
        return *fetcher().iconsPlacements[static_cast<std::size_t>(i)]->get_component<ZorvanIconAds>();
    }
    bool placement_active(int i) { return fetcher().iconsPlacements[static_cast<std::size_t>(i)]->active_self(); }
    // Feed and icons in, then the slots' first check, 1 s later. A failed feed is asked again after a
    // pause with nothing in flight: simulated frames cross it. The icons are asked for in the frame the
    // feed is read, so once it is in, nothing is in flight only when they are done too.
    bool settle() {
        // Each round lets open requests finish, then runs up to five simulated seconds for the
        // next one to appear. The pauses after failures are 0, 1, 2, 4 and 8 s, so a fifth failure
        // in a row exceeds the five seconds and returns false.
        for (int tries = 0; tries < 10 && !fetcher().adsFetched; ++tries)
            if (!wait_web() || (!fetcher().adsFetched &&
                                !run_until([&] { return !engine::web_open_urls().empty() || fetcher().adsFetched; }, 5.0)))
                return false;
        if (!fetcher().adsFetched || !wait_web()) return false;
        // Demands an icon for each record. Tests in which an icon fails must call wait_web()
        // instead.
        for (auto& a : fetcher().fetchedAds)
            if (!a.ready) return false;
        seconds(1.2);
        return true;
    }
};

} // namespace

// Records are numbered after filtering: the feed's second entry becomes record 0, which is what
// slot 0 asks for. With one record for two placements, the second placement is switched off.
TEST_F(PromoTest, AnInactiveFirstEntryLeavesOneRecordAndSlotZeroShowsTheSecondEntrysIcon) {
    serve_feed({{"com.other.first", false, "/icons/1.png"}, {"com.other.second", true, "/icons/2.png"}});
    start(2);
    ASSERT_TRUE(settle());
    ASSERT_EQ(fetcher().fetchedAds.size(), 1u);
    EXPECT_EQ(fetcher().fetchedAds[0].bundle_id, "com.other.second");
    EXPECT_TRUE(placement_active(0));
    EXPECT_FALSE(placement_active(1));
    EXPECT_TRUE(slot(0).showingAd);
    const auto* image = slot(0).game_object().get_component<engine::Image>();
    EXPECT_TRUE(image->enabled());
    // The slot's image refers to the record's own sprite, so it is the fetched icon and not a
    // placeholder.
    EXPECT_EQ(image->sprite, fetcher().fetchedAds[0].spriteRunTime);
    const auto* sprite = engine::SpriteRegistry::global().find(image->sprite);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->width, 128);
    EXPECT_EQ(server.hits("/icons/1.png"), 0) << "a dropped entry's icon is never fetched";
    EXPECT_TRUE(log.contains("fetched 0"));
}

// Four good entries less the app's own leave three records. Two placements show the first two, and
// the third record has no slot.
TEST_F(PromoTest, OwnIdentifierDroppedThreeRecordsFillTwoPlacementsAndAMalformedEntryIsSkipped) {
    std::string body = feed({{engine::app_id()}, {"com.a"}, {"com.b"}, {"com.c"}}, server);
    // A broken entry between the others: it is skipped with a log line, the rest stay in order.
    body.insert(body.find("},") + 2, "{\"id\": 9, \"bundle_id\" \"com.broken\"},");
    // The inserted entry lacks the colon after "bundle_id", which makes the body as a whole
    // invalid JSON. The good entries can be read only because they are parsed one by one.
    server.set_route("/feed.json", {200, "application/json", body, ""});
    start(2);
    ASSERT_TRUE(settle());
    std::vector<std::string> ids;
    for (auto& a : fetcher().fetchedAds) ids.push_back(a.bundle_id);
    EXPECT_EQ(ids, (std::vector<std::string>{"com.a", "com.b", "com.c"}));
    EXPECT_EQ(log.count("promotion feed: skipped an entry that is not a JSON object (not valid JSON)"), 1);
    EXPECT_TRUE(placement_active(0));
    EXPECT_TRUE(placement_active(1));
    EXPECT_TRUE(slot(0).showingAd);
    EXPECT_TRUE(slot(1).showingAd);
}

// Placements are switched on by position, so placement 0 is active with one record even though its
// slot asks for record 5. No such record can turn up, and the slot's routine ends.
TEST_F(PromoTest, ASlotBeyondTheRecordsStaysBlankAndStopsPollingATapBeforeTheIconDoesNothing) {
    serve_feed({{"com.only"}});
    start(1, {5});
    ASSERT_TRUE(settle());
    EXPECT_TRUE(placement_active(0));
    EXPECT_FALSE(slot(0).showingAd);
    // No record stands behind this slot, so the tap must neither open an address nor fail.
    slot(0).onclick();
    seconds(3);
    EXPECT_FALSE(slot(0).game_object().get_component<engine::Image>()->enabled());
    EXPECT_EQ(engine().routines().running(), 0u) << "feed, icon and slot routines have all ended";
    EXPECT_TRUE(app->platform().take_opened_urls().empty());
}

TEST_F(PromoTest, ATapOnAShownIconOpensTheStorePageWithTheIdentifierEncoded) {
    // The space, "&" and "=" would break the query if sent as they are. They come out as %20, %26
    // and %3D.
    serve_feed({{"com.odd id&x=1"}});
    start(1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(slot(0).showingAd);
    slot(0).game_object().get_component<engine::Button>()->click();
    EXPECT_EQ(app->platform().take_opened_urls(),
              (std::vector<std::string>{"https://store.example.com/store/apps/details?id=com.odd%20id%26x%3D1"}));
}

// The store host is a setting: a value that is not a host name would point every store link elsewhere.
TEST_F(PromoTest, AStoreHostThatIsNotAHostNameIsRefusedAndTheDefaultKept) {
    serve_feed({{"com.a"}});
    start(1);
    ASSERT_TRUE(settle());
    ASSERT_TRUE(slot(0).showingAd);
    for (const char* host : {"evil.example/x?", "evil.example:8080", "user@evil.example", "evil example"}) {
        // Set while the scene is open: the host is read at the tap, so a change needs no restart.
        settings.set("store_web_host", host);
        slot(0).onclick();
        // The second tap shows that each one falls back to the default while the warning for a
        // given value is written once.
        slot(0).onclick();
        EXPECT_EQ(app->platform().take_opened_urls(),
                  (std::vector<std::string>(2, "https://store.example.com/store/apps/details?id=com.a")))
            << host;
        EXPECT_EQ(log.count("store_web_host '" + std::string(host) +
                            "' is not a host name; store links use store.example.com"),
                  1)
            << host;
    }
    settings.set("store_web_host", "apps.example.net");
    slot(0).onclick();
    EXPECT_EQ(app->platform().take_opened_urls(),
              (std::vector<std::string>{"https://apps.example.net/store/apps/details?id=com.a"}));
}

TEST_F(PromoTest, A404IsRetriedAtOnceThenThe200IsRead) {
    serve_feed({{"com.a"}});
    // The last argument limits the 404 to one request, after which the feed set above answers
    // again. It must therefore come after serve_feed.
    server.set_route("/feed.json", {404, "text/plain", "gone", ""}, 1);
    start(1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.hits("/feed.json"), 2);
    EXPECT_EQ(log.count("webRequest.isNetworkError"), 1);
    // The status code has a log line of its own, so the counts show one 404 followed by one 200.
    EXPECT_EQ(log.count("404"), 1);
    EXPECT_EQ(log.count("200"), 1);
    EXPECT_EQ(fetcher().fetchedAds.size(), 1u);
    EXPECT_EQ(fetcher().waitTime, 1) << "a failed request does not grow the wait";
}

// A refused connection is asked for again at once; the log keeps it bounded by writing the repeated lines
// once with their count.
TEST_F(PromoTest, ARefusedConnectionIsRetriedAtOnceAndNothingIsShown) {
    // Taken while the server is running, so that the address holds a port that was really in use.
    const std::string url = server.url("/feed.json");
    server.stop(); // the port now refuses connections
    open(fetcher_table(url, 1), 0);
    // Real time, as the refusals come. Bounded: the fetcher itself would go on trying.
    const double until = engine().time().unscaled_time + 1.0;
    ASSERT_TRUE(run_until_realtime([&] { return engine().time().unscaled_time >= until; }, 60.0));
    // Failures fall at 0 s, again at once, and then after a pause of one second, so one second of
    // running gives at least two.
    const int failures = log.count("webRequest.isNetworkError");
    EXPECT_GE(failures, 2) << "a failed feed is asked for again at once";
    // Every attempt's error reads the same (no timings), so the log file gets it once.
    std::vector<std::string> errors;
    const auto texts = log.texts();
    // The error text is the log line after the marker. Writing the bound as i + 1 < size also
    // holds for an empty log, where size - 1 would wrap round.
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i] == "webRequest.isNetworkError") errors.push_back(texts[i + 1]);
    ASSERT_FALSE(errors.empty());
    // Identical text is what lets repeated lines be folded, so a changing number in the message
    // would undo it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), errors.front()), static_cast<long>(errors.size())) << errors.front();
    EXPECT_EQ(errors.front().find(" ms"), std::string::npos) << errors.front();
    EXPECT_FALSE(fetcher().adsFetched);
    EXPECT_FALSE(placement_active(0));
}

// A server that keeps failing: the first retry at once, then pauses that double up to a minute.
TEST_F(PromoTest, AFeedThatKeepsFailingIsAskedAgainAtOnceThenAfterPausesDoublingToAMinute) {
    // No request count is given, so this route fails until it is replaced further down.
    server.set_route("/feed.json", {500, "text/plain", "down", ""});
    start(1);
    std::vector<double> asked_at;
    // The nine pauses add up to 183 s, so 400 s of engine time leaves ample room and still ends
    // the loop if requests stop.
    while (asked_at.size() < 10 && engine().time().unscaled_time < 400) {
        // Real time while a request is out, so the time at which each one reaches the server is its own.
        const auto asked_again = [&] {
            // True when no request is out or when the server has counted a hit not yet noted. The
            // second part ends the wait as soon as a request arrives, before its answer is
            // handled.
            return engine::web_open_urls().empty() || server.hits("/feed.json") > static_cast<int>(asked_at.size());
        };
        // Simulated frames would run engine time ahead while the answer is on its way and distort
        // the measured pause. Between requests nothing real is awaited, so single simulated frames
        // cross the long pauses quickly.
        if (!engine::web_open_urls().empty()) ASSERT_TRUE(run_until_realtime(asked_again));
        else frames(1);
        while (server.hits("/feed.json") > static_cast<int>(asked_at.size())) asked_at.push_back(engine().time().unscaled_time);
    }
    ASSERT_EQ(asked_at.size(), 10u) << "requests in " << engine().time().unscaled_time << " s";
    // From the second failure on, the pause after failure n is 2^(n-2) seconds, at most 60.
    // Failure 7 gives 32; failure 8 would give 64 and is held at 60.
    const double expected[] = {0, 1, 2, 4, 8, 16, 32, 60, 60};
    for (std::size_t k = 0; k + 1 < asked_at.size(); ++k)
        EXPECT_NEAR(asked_at[k + 1] - asked_at[k], expected[k], 0.25) << "pause after failure " << k + 1;
    // The tenth request was noted on arrival and may still be open. It has to end as a failure
    // before the route changes.
    ASSERT_TRUE(wait_web());
    EXPECT_EQ(server.hits("/feed.json"), 10);
    // The server comes back: the next request is read, and the count of failures starts again.
    serve_feed({{"com.a"}});
    // The pause is at its longest by now, 60 s, so 61 s is enough for the next request to go out.
    ASSERT_TRUE(run_until([&] { return !engine::web_open_urls().empty(); }, 61.0));
    ASSERT_TRUE(wait_web());
    EXPECT_TRUE(fetcher().adsFetched);
    EXPECT_EQ(fetcher().fetchedAds.size(), 1u);
    // Without this reset, a later failure would start at the minute-long pause.
    EXPECT_EQ(fetcher().failedFetches, 0);
}

TEST_F(PromoTest, OfflineStartWaitsOneToTenSecondsThenEveryTenAndSlotsCheckEveryTen) {
    serve_feed({{"com.a"}});
    // Set before the scene opens, because the first check is made at once.
    settings.set("reachable", "0");
    start(1);
    // The wait grows by one after each offline check: waits of 1, 2, ... 9, then 10 for good.
    std::vector<double> waits;
    double since = engine().time().unscaled_time;
    int last = fetcher().waitTime;
    // Waits of 1 to 9 s add up to 45 s, which fits within the 60 s bound.
    while (waits.size() < 9 && engine().time().unscaled_time < 60) {
        frames(1);
        if (fetcher().waitTime != last) {
            // A change in waitTime marks an offline check, so the time since the last change is
            // the wait that just ended.
            waits.push_back(engine().time().unscaled_time - since);
            since = engine().time().unscaled_time;
            last = fetcher().waitTime;
        }
    }
    ASSERT_EQ(waits.size(), 9u);
    for (int k = 1; k <= 9; ++k) EXPECT_NEAR(waits[static_cast<std::size_t>(k - 1)], k, 0.05) << "wait " << k;
    // Long enough for at least two more checks at ten seconds, which must leave waitTime at 10.
    seconds(25);
    EXPECT_EQ(fetcher().waitTime, 10);
    EXPECT_EQ(server.hits("/feed.json"), 0);
    settings.set("reachable", "1");
    // The next check is at most ten simulated seconds away; then feed and icon come in real time.
    ASSERT_TRUE(run_until([&] { return !engine::web_open_urls().empty() || fetcher().adsFetched; }, 10.5));
    double fetched_at = -1;
    int quiet = 0;
    ASSERT_TRUE(run_until_realtime([&] {
        if (fetched_at < 0 && fetcher().adsFetched) fetched_at = engine().time().unscaled_time;
        // Asks for two checks in a row with nothing open. Between the feed's arrival and its being
        // read there can be a moment with no request, before the icon is asked for; an open
        // request sets the count back to 0.
        return (quiet = engine::web_open_urls().empty() ? quiet + 1 : 0) >= 2;
    }));
    ASSERT_TRUE(fetcher().adsFetched);
    EXPECT_EQ(server.hits("/feed.json"), 1);
    // The slot waits ten seconds from the feed; an icon slower than that is shown at the next check.
    const double since_fetch = engine().time().unscaled_time - fetched_at;
    if (since_fetch < 9.5) {
        // Stops half a second before the slot's check at 10 s. The 0.7 s below then carries the
        // time to 10.2 s, just past it.
        seconds(9.5 - since_fetch);
        EXPECT_FALSE(slot(0).showingAd) << "the slot's first check comes after the 10-second wait";
        seconds(0.7);
    } else {
        // The first check may have come before the icon was in, so this goes past the second one
        // at 20 s.
        seconds(20.2 - since_fetch);
    }
    EXPECT_TRUE(slot(0).showingAd);
}

TEST_F(PromoTest, AnIconThatFailsOrIsOversizedLeavesItsSlotBlankAndPolling) {
    // 1100 by 10 is few pixels but too wide: the limit applies to each side and not to the area.
    server.set_route("/icons/big.png", {200, "image/png", lab::solid_png(1100, 10), ""});
    serve_feed({{"com.missing", true, "/icons/none.png"}, {"com.big", true, "/icons/big.png"}, {"com.fine", true, "/icons/3.png"}});
    start(3);
    // settle() would return false here, as two of the three icons never become ready.
    ASSERT_TRUE(wait_web());
    ASSERT_TRUE(fetcher().fetchedAds.size() == 3 && fetcher().fetchedAds[2].ready);
    seconds(5);
    EXPECT_FALSE(fetcher().fetchedAds[0].ready);
    EXPECT_FALSE(fetcher().fetchedAds[1].ready);
    EXPECT_FALSE(slot(0).showingAd);
    EXPECT_FALSE(slot(1).showingAd);
    EXPECT_TRUE(slot(2).showingAd);
    // Unlike a slot without a record, these have records that are not ready, so their routines go
    // on checking.
    EXPECT_EQ(engine().routines().running(), 2u) << "the two blank slots keep polling";
    // A missing file and a refused picture end in the same failure branch, one line each.
    EXPECT_EQ(log.count("www.isNetworkError || www.isHttpError"), 2);
    EXPECT_EQ(server.hits("/icons/none.png"), 1) << "a failed icon is not asked for again";
}

// A feed may list any number of entries and any icons: what it costs the game is bounded all the same.
TEST_F(PromoTest, ALongFeedIsReadToSixtyFourEntriesAndItsBodyLoggedCut) {
    std::vector<Entry> many;
    for (int i = 0; i < 70; ++i) many.push_back({"com.many.entry" + std::to_string(i), true, "/icons/1.png"});
    serve_feed(many);
    start(2);
    ASSERT_TRUE(wait_web());
    // The limit keeps the front of the feed: entries 0 to 63 stay, 64 to 69 are dropped.
    EXPECT_EQ(fetcher().fetchedAds.size(), 64u);
    EXPECT_EQ(fetcher().fetchedAds.back().bundle_id, "com.many.entry63");
    EXPECT_EQ(log.count("promotion feed: read the first 64 of 70 entries; 6 dropped"), 1);
    // count() compares whole lines. The message above also contains 70 and is not counted here.
    EXPECT_EQ(log.count("70"), 1) << "the count of entries in the body is logged as before";
    int bodies = 0;
    for (const auto& t : log.texts()) {
        // The 64 bytes beyond the excerpt leave room for the note that gives the full size.
        EXPECT_LE(t.size(), engine::Log::kExcerptBytes + 64) << t.substr(0, 80);
        bodies += t.starts_with("[{") && t.find("bytes in all)") != std::string::npos;
    }
    EXPECT_EQ(bodies, 2) << "the body, logged twice, each time cut";
}

TEST_F(PromoTest, IconsAreDecodedUpTo512OnASideHeldOnceAndWithin16MB) {
    // At four bytes a pixel, 512 by 512 takes 1,048,576 bytes, exactly 1 MB, so the budget can be
    // filled without a remainder.
    server.set_route("/icons/full.png", {200, "image/png", lab::solid_png(512, 512), ""});
    server.set_route("/icons/huge.png", {200, "image/png", lab::solid_png(1024, 1024), ""});
    // The refused icon comes first, to show that it takes nothing from the budget of those after
    // it.
    std::vector<Entry> entries{{"com.huge", true, "/icons/huge.png"}};
    for (int i = 0; i < 20; ++i) entries.push_back({"com.full" + std::to_string(i), true, "/icons/full.png"});
    serve_feed(entries);
    start(1);
    ASSERT_TRUE(wait_web(60));
    EXPECT_TRUE(log.contains("web: refused " + server.url("/icons/huge.png") +
                             ": icon too large: 1024\u00d71024 (at most 512\u00d7512)"));
    EXPECT_FALSE(fetcher().fetchedAds[0].ready);
    int ready = 0;
    for (const auto& ad : fetcher().fetchedAds) {
        if (!ad.ready) continue;
        ++ready;
        // Compares pointers: the registry and the record must share one texture, since a second
        // copy would double the memory without changing iconBytes.
        EXPECT_EQ(engine::SpriteRegistry::global().find(ad.spriteRunTime), ad.myTexture.get()) << "one copy of the pixels";
    }
    EXPECT_EQ(ready, 16) << "16 icons of 1 MB fill the budget";
    // 16 << 20 is 16,777,216 bytes. A total equal to the limit is accepted, and the 17th icon
    // would exceed it.
    EXPECT_EQ(fetcher().iconBytes, 16u << 20);
    int dropped = 0;
    for (const auto& t : log.texts()) dropped += t.find("dropped: the icons would hold more than 16 MB") != std::string::npos;
    // 20 icons of full size less the 16 that fit.
    EXPECT_EQ(dropped, 4);
}

TEST_F(PromoTest, AnEmptyFeedOrAnEmptyAddressLeavesThePanelHiddenAndTheButtonVisible) {
    server.set_route("/feed.json", {200, "application/json", "[]", ""});
    start(1);
    ASSERT_TRUE(wait_web());
    // An empty list is a successful fetch, not a failure, so it is not asked for again.
    ASSERT_TRUE(fetcher().adsFetched);
    fetcher().MoreGamesClicked();
    EXPECT_FALSE(fetcher().AdsPanel->active_self());
    EXPECT_TRUE(fetcher().moreGamesButton->active_self());
    app.reset();
    // The first app is torn down before the run state is cleared and the second scene opened. The
    // server belongs to the fixture and keeps its hit counts.
    game::reset_run_state();
    log.clear();
    open(fetcher_table("", 1), 0);
    seconds(2);
    EXPECT_EQ(log.count("ServerIconAD: no promotion feed address is set (fetchURL); the more-games panel stays hidden"), 1);
    EXPECT_FALSE(fetcher().AdsPanel->active_self());
    // Still the one request from the first half: an empty address sends nothing.
    EXPECT_EQ(server.hits("/feed.json"), 1);
}

TEST(ScaleIcons, EnablingSizesTheHolderToTheCameraAndMovesItToTheLeftEdge) {
    engine::BuildTable t;
    t.add(0, "Icons", [](engine::Scene& s) {
        auto& cam = s.create("Camera");
        cam.tag = "MainCamera";
        cam.add_component<engine::Camera>().orthographic_size = 4.0f;
        cam.transform().local_position = engine::Vec3(0, 0, -10);
        auto& holder = s.create("Holder");
        holder.transform().local_position = engine::Vec3(3, 2, 1);
        // Switched off before the component is added, so that it is not enabled while the scene is
        // being built and the test can see the change.
        holder.set_active(false);
        holder.add_component<game::ScaleIcons>();
    });
    platform::HeadlessApp app(std::move(t));
    app.engine().scenes().load_now(0);
    // Index 1 is the holder, because objects are kept in order of creation and the camera came
    // first.
    auto* holder = app.engine().scenes().active_scene()->objects()[1].get();
    EXPECT_EQ(holder->transform().local_scale, engine::Vec3(1));
    holder->set_active(true);
    EXPECT_EQ(holder->transform().local_scale, engine::Vec3(720, 720, 1));
    // Screen x 0 is the left edge, turned into world space by the main camera. Only x is taken
    // from it; the holder's y of 2 and z of 1 must survive the move.
    const float left = engine::Camera::main()->screen_to_world(engine::Vec3(0)).x;
    EXPECT_FLOAT_EQ(holder->transform().position().x, left);
    EXPECT_FLOAT_EQ(holder->transform().position().y, 2.0f);
    EXPECT_FLOAT_EQ(holder->transform().position().z, 1.0f);
}
