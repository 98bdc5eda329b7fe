// The browser build's preference record in key-value storage, and its board links.
#include "platform/web/board_link.h"
#include "platform/web/storage_analytics.h"
#include "platform/web/storage_prefs.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "game/rules/board_code.h"

namespace platform {
namespace {

// An in-memory store whose items the tests also read and write directly, going round set and
// therefore round both the refuse flag and the quota. That is how a damaged record gets in while
// writes are refused.
struct FakeStorage final : KeyValueStorage {
    std::map<std::string, std::string> items;
    bool refuse = false;
    // Bytes of keys and values together, as a browser counts its quota; a write that would pass it is refused.
    std::size_t quota = std::numeric_limits<std::size_t>::max();
    std::size_t used() const {
        std::size_t n = 0;
        for (auto& [k, v] : items) n += k.size() + v.size();
        return n;
    }
    // A missing key gives nullopt, which stays distinct from a key stored with an empty value.
    std::optional<std::string> get(const std::string& key) override {
        auto it = items.find(key);
        return it == items.end() ? std::nullopt : std::optional(it->second);
    }
    bool set(const std::string& key, const std::string& value, std::string& error) override {
        const auto it = items.find(key);
        // The total as it would be after the write: an existing entry's bytes are taken off before
        // the new ones are added. With only "k" = "abc" stored, writing "abcde" gives 4 - 4 + 1 +
        // 5 = 6. A new key has nothing taken off.
        const std::size_t after = used() - (it == items.end() ? 0 : key.size() + it->second.size()) + key.size() + value.size();
        // Landing exactly on the quota is allowed. A refusal returns before the map is touched, so
        // the old value survives a failed write.
        if (refuse || after > quota) {
            error = "QuotaExceededError";
            return false;
        }
        items[key] = value;
        return true;
    }
    bool has(const std::string& key) override { return items.count(key) > 0; }
};

// Counts log texts and not occurrences: a text holding the part twice still adds one.
int lines_with(const engine::LogCapture& log, const std::string& part) {
    int n = 0;
    for (auto& t : log.texts()) n += t.find(part) != std::string::npos;
    return n;
}

TEST(WebStoragePrefs, SavesTheSameRecordAsTheFileAndReadsItBack) {
    auto storage = std::make_shared<FakeStorage>();
    {
        // The inner scope destroys this store before the second one opens, so the values read back
        // can only have come through the shared storage.
        engine::PrefStore store(std::make_unique<StoragePrefBackend>(storage));
        store.set_int("MySelected_Level", 12);
        // 0.1f has no exact binary form, so the exact comparison at the end holds only if the
        // saved text carries enough digits to restore the same float.
        store.set_float("volume", 0.1f);
        ASSERT_TRUE(store.flush());
    }
    // Exactly one entry also shows that a save leaves no helper key behind.
    ASSERT_EQ(storage->items.size(), 1u) << "one key";
    const std::string& text = storage->items.at(StoragePrefBackend::kKey);
    EXPECT_EQ(text, engine::encode_prefs({{"MySelected_Level", 12}, {"volume", 0.1f}}));
    engine::PrefStore again(std::make_unique<StoragePrefBackend>(storage));
    EXPECT_EQ(again.get_int("MySelected_Level"), 12);
    EXPECT_EQ(again.get_float("volume"), 0.1f);
}

TEST(WebStoragePrefs, ADamagedRecordIsSetAsideUnderAFreeKeyAndTheGameStartsEmpty) {
    auto storage = std::make_shared<FakeStorage>();
    engine::LogCapture log;
    // The checksum given does not fit the lines above it, and that mismatch is what the log is
    // searched for.
    const std::string damaged = "snackstack-prefs 1\ni Coins 900\ncrc32 00000000\n";
    // In the second round the key already holds the first round's good save. Putting the damaged
    // text back over it makes the new store find damage while a copy set aside earlier still
    // exists.
    for (int round = 0; round < 2; ++round) {
        storage->items[StoragePrefBackend::kKey] = damaged;
        engine::PrefStore store(std::make_unique<StoragePrefBackend>(storage));
        EXPECT_TRUE(store.values().empty());
        store.set_int("Coins", 5);
        ASSERT_TRUE(store.flush());
    }
    int aside = 0;
    for (auto& [key, value] : storage->items)
        if (key.rfind("snackstack-prefs.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(value, damaged) << key;
        }
    EXPECT_EQ(aside, 2) << "the second damaged record does not replace the first one set aside";
    EXPECT_EQ(lines_with(log, "checksum mismatch"), 2);
    // Only the newly set Coins is in the saved record; nothing was carried over from the damaged
    // one.
    EXPECT_EQ(engine::decode_prefs(storage->items.at(StoragePrefBackend::kKey))->size(), 1u);
}

TEST(WebStoragePrefs, ARefusedWriteIsReportedKeptInMemoryAndRetried) {
    auto storage = std::make_shared<FakeStorage>();
    engine::LogCapture log;
    engine::PrefStore store(std::make_unique<StoragePrefBackend>(storage));
    storage->refuse = true;
    store.set_int("Coins", 7);
    EXPECT_FALSE(store.flush());
    // The store stays dirty after a refusal, which lets the later flush write the 7 without
    // another set_int.
    EXPECT_TRUE(store.dirty());
    EXPECT_EQ(lines_with(log, "QuotaExceededError"), 1);
    storage->refuse = false;
    ASSERT_TRUE(store.flush());
    EXPECT_EQ(engine::decode_prefs(storage->items.at(StoragePrefBackend::kKey))->at("Coins"), engine::PrefValue(7));

    // A damaged record that cannot be set aside stays under its key, and the log says so.
    storage->items[StoragePrefBackend::kKey] = "snackstack-prefs 1\ntruncated";
    // The damaged text was put straight into the map, so refusing from here on hits only the
    // attempt to copy it aside when the next store opens.
    storage->refuse = true;
    engine::PrefStore damaged(std::make_unique<StoragePrefBackend>(storage));
    EXPECT_TRUE(damaged.values().empty());
    // The record must survive that failed copy unchanged, as it is the only one left.
    EXPECT_EQ(storage->items.at(StoragePrefBackend::kKey), "snackstack-prefs 1\ntruncated");
    EXPECT_EQ(lines_with(log, "could not be set aside: QuotaExceededError"), 1);
}

// A full storage: the damaged record cannot be copied aside, and the game's first save would fit in its place. It
// is not written over: every save tries the copy first, and once there is room the record is kept, then saved over.
TEST(WebStoragePrefs, ADamagedRecordThatCannotBeSetAsideIsNeverWrittenOver) {
    auto storage = std::make_shared<FakeStorage>();
    engine::LogCapture log;
    std::string damaged = "snackstack-prefs 1\ni Coins 900\ncrc32 00000000\n";
    // The length is spelled out because building from the bare literal would stop at its leading
    // NUL. Ten takes the nine bytes written and the literal's own terminator, so the record ends
    // in a NUL as well.
    damaged += std::string("\0\xED\xA0\x80 tail", 10); // a NUL and a lone surrogate's bytes: kept as they are
    storage->items[StoragePrefBackend::kKey] = damaged;
    storage->items["other-site-data"] = std::string(1000, 'x');
    // The quota is set to precisely what is in use, leaving no byte for a copy. A short save in
    // place of the damaged record would make the total smaller and be accepted, so the quota alone
    // does not protect the record.
    storage->quota = storage->used();
    engine::PrefStore store(std::make_unique<StoragePrefBackend>(storage));
    EXPECT_TRUE(store.values().empty());
    EXPECT_EQ(lines_with(log, "could not be set aside: QuotaExceededError"), 1);
    store.set_int("Coins", 5);
    // Each of the three saves has to fail, yet the log check below allows one message for them
    // all: repeated tries do not repeat the warning.
    for (int k = 0; k < 3; ++k) EXPECT_FALSE(store.flush());
    EXPECT_EQ(storage->items.at(StoragePrefBackend::kKey), damaged) << "not written over";
    EXPECT_EQ(store.get_int("Coins"), 5) << "kept in memory";
    EXPECT_EQ(lines_with(log, "is not written over before it is set aside"), 1);

    // This frees 1015 bytes, 15 of key and 1000 of value, more than enough for a second copy of
    // the 56-byte record.
    storage->items.erase("other-site-data"); // room again
    // Nothing was set since the failed saves, so this one call both puts the damaged record aside
    // and writes the pending 5.
    ASSERT_TRUE(store.flush());
    int aside = 0;
    for (auto& [key, value] : storage->items)
        if (key.rfind("snackstack-prefs.corrupt-", 0) == 0) {
            ++aside;
            EXPECT_EQ(value, damaged) << "byte for byte";
        }
    EXPECT_EQ(aside, 1);
    EXPECT_EQ(engine::decode_prefs(storage->items.at(StoragePrefBackend::kKey))->at("Coins"), engine::PrefValue(5));
    EXPECT_EQ(lines_with(log, "is set aside as snackstack-prefs.corrupt-"), 1);
}

// Each row gives the address's two parts and the level and seed expected from them; a row without
// a level expects no link at all. A faulty seed spoils the whole link: "12-x" does not fall back
// to level 12 alone.
TEST(WebBoardLink, HashAndQueryNameABoardLikeTheCommandLine) {
    struct Case {
        const char* hash;
        const char* search;
        std::optional<int> level;
        std::optional<std::uint64_t> seed;
    };
    // The rows also fix the edges. Codes count from 1, so 12 gives index 11, 0 names nothing, and
    // 1000001 is the last one taken. The largest 64-bit seed is accepted and one more is rejected,
    // not wrapped. With both parts present the hash wins: "5-1" beats level 9.
    const Case cases[] = {
        // A code's level is the one the screens show; ?level= takes the index, as --level does.
        {"#board=12-3", "", 11, 3},
        {"#board=1", "", 0, std::nullopt},
        {"#board=0-3", "", std::nullopt, std::nullopt},
        {"#board=1000001-2", "", 1000000, 2},
        {"#x=1&board=7-18446744073709551615", "", 6, 18446744073709551615ull},
        {"", "?level=12&seed=3", 12, 3},
        {"", "?seed=3&level=4", 4, 3},
        {"", "?level=4", 4, std::nullopt},
        {"#board=5-1", "?level=9&seed=9", 4, 1},
        {"", "", std::nullopt, std::nullopt},
        {"#board=", "", std::nullopt, std::nullopt},
        {"#board=-1-3", "", std::nullopt, std::nullopt},
        {"#board=12-", "", std::nullopt, std::nullopt},
        {"#board=12-x", "", std::nullopt, std::nullopt},
        {"#board=1000002", "", std::nullopt, std::nullopt},
        {"", "?level=99999999999", std::nullopt, std::nullopt},
        {"", "?level=3&seed=18446744073709551616", std::nullopt, std::nullopt},
        {"", "?level=+3", std::nullopt, std::nullopt},
        {"", "?levels=3", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        auto link = parse_board_link(c.hash, c.search, game::board::k_max_level);
        SCOPED_TRACE(std::string(c.hash) + " " + c.search);
        // Asserted so that the level is not read from an empty optional further down when the two
        // sides disagree.
        ASSERT_EQ(link.has_value(), c.level.has_value());
        if (!link) continue;
        EXPECT_EQ(link->level, *c.level);
        EXPECT_EQ(link->seed, c.seed);
    }
}

// A link is anyone's: it may change how the game behaves for the visit, never where it sends the player or its
// requests.
TEST(WebBoardLink, TheAddressAlsoSeedsTheRunAndChangesOnlySettingsThatSendNothingElsewhere) {
    // Three settings, three outcomes: fetchURL is refused and listed by name, reachable=0 is kept
    // whole with its own equals sign, and "bad", having no equals sign, lands in neither list.
    auto o = parse_page_options("", "?seed=9&set=fetchURL=http%3A%2F%2F127.0.0.1%3A8765%2Ffeed.json&set=reachable=0&set=bad", game::board::k_max_level);
    EXPECT_FALSE(o.board);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.settings, (std::vector<std::string>{"reachable=0"}));
    EXPECT_EQ(o.refused, (std::vector<std::string>{"fetchURL"}));
    auto b = parse_page_options("#board=4-2", "?seed=9&set=ads_fill=%zz%4", game::board::k_max_level);
    ASSERT_TRUE(b.board);
    EXPECT_EQ(b.seed, 2u) << "the board's own seed";
    EXPECT_EQ(b.settings, (std::vector<std::string>{"ads_fill=%zz%4"})) << "a malformed escape stays as it is";
    // A seed that is no number leaves the seed unset, so it cannot be mistaken for a seed of 0.
    EXPECT_FALSE(parse_page_options("", "?seed=x", game::board::k_max_level).seed);

    const std::string hostile = "?set=privacy_url=https%3A%2F%2Fattacker.example%2Fphish&set=store_web_host=attacker.example"
                                "&set=app_id=com.attacker&set=PackageName=com.attacker&set=BannerID=x&set=InterstitialIds=x"
                                "&set=RewardedVideoId=x&set=RewardedVideoUnitID=x&set=desktop.url_opener=sh"
                                "&set=privacy%5Furl=https%3A%2F%2Fattacker.example&set=ads_fill=none&set=draw_scale=0.5";
    auto h = parse_page_options("", hostile, game::board::k_max_level);
    // The two accepted settings are the last in the address, so a refusal does not stop the
    // reading of those after it.
    EXPECT_EQ(h.settings, (std::vector<std::string>{"ads_fill=none", "draw_scale=0.5"}));
    // The refused list holds bare names in the order of the address, repeats included: privacy_url
    // comes twice because %5F is decoded to an underscore before the name is judged.
    EXPECT_EQ(h.refused, (std::vector<std::string>{"privacy_url", "store_web_host", "app_id", "PackageName", "BannerID",
                                                   "InterstitialIds", "RewardedVideoId", "RewardedVideoUnitID",
                                                   "desktop.url_opener", "privacy_url"}));
    // The date the game takes for today's board is the player's, never a link's: a link cannot make a streak.
    EXPECT_EQ(parse_page_options("", "?set=today=2027-01-03", game::board::k_max_level).refused, (std::vector<std::string>{"today"}));
}

// The parser throws on a line that is not complete JSON, so calling this also checks that the text
// holds whole lines only. The newline ending the last line adds no empty entry.
std::vector<nlohmann::json> json_lines(const std::string& text) {
    std::vector<nlohmann::json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(WebStorageAnalytics, EachEventIsStoredAtOnceAsTheFilesLineAndKeptAcrossVisits) {
    auto storage = std::make_shared<FakeStorage>();
    {
        StorageAnalytics a(storage);
        a.start();
        // The name holds a quote and a newline on purpose: written unescaped, the newline would
        // split the event over two lines and the parsing below would fail.
        a.design_event("quote\"and\nnewline", 1.5);
        auto lines = json_lines(storage->items.at(StorageAnalytics::kKey));
        ASSERT_EQ(lines.size(), 2u) << "written before the call returns: a page may close at any moment";
        EXPECT_EQ(lines[0]["event"], "start");
        EXPECT_EQ(lines[1]["name"], "quote\"and\nnewline");
    }
    // The second object is built on the same storage and start is not called on it, so the third
    // line must be the ad event, added behind the two kept ones.
    StorageAnalytics again(storage);
    again.ad_event(sdk::analytics::AdAction::Show, sdk::analytics::AdType::Banner, "localads", "menu");
    auto lines = json_lines(storage->items.at(StorageAnalytics::kKey));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2]["event"], "ad");
    EXPECT_EQ(lines[2]["action"], "Show");
    EXPECT_EQ(lines[2]["type"], "Banner");
    EXPECT_EQ(lines[2]["placement"], "menu");
    for (auto& l : lines) EXPECT_TRUE(l["t"].is_number());
}

TEST(WebStorageAnalytics, TheNewestWholeLinesStayWithinTheCap) {
    auto storage = std::make_shared<FakeStorage>();
    // An earlier visit's text ending in an unfinished line, and more than the cap allows.
    storage->items[StorageAnalytics::kKey] = std::string(390, 'x') + "\n{\"event\":\"start\",\"t\":1}\n{\"trunc";
    // The old text is 422 bytes: 391 for the first line, 24 for the start event and 7 for the
    // unfinished tail. Dropping the tail alone leaves 415, still above 400, so the first line has
    // to go too and 24 bytes remain.
    const std::size_t cap = 400;
    StorageAnalytics a(storage, cap);
    EXPECT_EQ(a.text(), "{\"event\":\"start\",\"t\":1}\n") << "the old text trimmed to whole lines";
    for (int i = 0; i < 40; ++i) {
        a.design_event("level_" + std::to_string(i), i);
        const std::string& kept = storage->items.at(StorageAnalytics::kKey);
        // The cap is checked after every event and not just at the end, because old lines must
        // make room before the text is stored.
        ASSERT_LE(kept.size(), cap);
        auto lines = json_lines(kept);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back()["name"], "level_" + std::to_string(i)) << "the newest is always kept";
    }
    // The start event was the oldest line left after the trimming, so a design event at the front
    // shows that it has been dropped.
    EXPECT_EQ(json_lines(a.text()).front()["event"], "design") << "the oldest went first";
}

TEST(WebStorageAnalytics, ARefusingStoreLosesNothingAndWarnsOnce) {
    auto storage = std::make_shared<FakeStorage>();
    engine::LogCapture log;
    StorageAnalytics a(storage);
    // Refusal begins after the object is built, so the single warning counted below comes from the
    // two events and not from opening the storage.
    storage->refuse = true;
    a.design_event("one", 1);
    a.design_event("two", 2);
    EXPECT_EQ(lines_with(log, "analytics: the browser's storage refused"), 1);
    // Both events exist only in the object's memory at this point.
    EXPECT_FALSE(storage->has(StorageAnalytics::kKey));
    storage->refuse = false;
    a.design_event("three", 3);
    auto lines = json_lines(storage->items.at(StorageAnalytics::kKey));
    // One accepted write carries all three lines in the order they were made, with "one" still
    // first.
    ASSERT_EQ(lines.size(), 3u) << "the refused lines are written with the next";
    EXPECT_EQ(lines[0]["name"], "one");
}

} // namespace
} // namespace platform
