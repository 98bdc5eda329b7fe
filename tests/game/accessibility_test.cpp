// What a screen reader finds and hears in the real scenes: the buttons a press reaches with their names, the panel
// holding the input, the board's cells, and the spoken lines of a level from the first move to the last bite.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/accessibility.h"
#include "game/rules/board_model.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/state/pref_keys.h"
#include "tools/lab_drive.h"

using nlohmann::json;

namespace {

struct AccessFixture : ::testing::Test {
    std::unique_ptr<lab::Session> s;
    std::unique_ptr<lab::Driver> d;

    void open(int scene, std::optional<int> level = std::nullopt, std::uint64_t seed = 3) {
        d.reset();
        s.reset();
        lab::SessionOptions o;
        o.scene = scene;
        o.level = level;
        o.seed = seed;
        s = std::make_unique<lab::Session>(o);
        d = std::make_unique<lab::Driver>(*s);
    }
    void run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        ASSERT_EQ(d->run_script(in, out, err), 0) << err.str();
    }
    static std::vector<std::string> names(const json& a11y) {
        std::vector<std::string> out;
        for (const auto& b : a11y["buttons"]) out.push_back(b["name"]);
        return out;
    }
    static std::vector<std::string> lines(const json& dump) { return dump["said"].get<std::vector<std::string>>(); }
};

TEST_F(AccessFixture, TheMenuShowsOnlyTheTopmostPanelsButtonsAndSaysEachPanelOnce) {
    open(0);
    run("frames 20\n");
    json j = d->dump();
    // The first run's consent question holds the input: its two answers are all a reader finds.
    EXPECT_TRUE(j["a11y"]["modal"]);
    EXPECT_EQ(j["a11y"]["dialog"], "May we show ads chosen for you? You can play either way.");
    EXPECT_EQ(names(j["a11y"]), (std::vector<std::string>{"Yes, personalise", "No thanks"}));
    EXPECT_EQ(lines(j), std::vector<std::string>{"May we show ads chosen for you? You can play either way."});
    EXPECT_TRUE(j["a11y"]["grid"].is_null());

    run("a11y-press Yes, personalise\nseconds 2\n");
    j = d->dump();
    EXPECT_FALSE(j["a11y"]["modal"]);
    const auto menu = names(j["a11y"]);
    // Captions, labels given by the scene, and an object's name in words where it has neither.
    for (const char* n : {"Play", "Levels", "Shop", "Rate us", "Settings", "Watch a video: 100 coins"})
        EXPECT_NE(std::find(menu.begin(), menu.end(), n), menu.end()) << n;
    for (const auto& b : j["a11y"]["buttons"]) EXPECT_GT(b["rect"][2].get<float>(), 0.0f) << b["name"];
    EXPECT_EQ(lines(j), std::vector<std::string>{"Coins 0"}) << "the menu itself is no panel; its balance is said";

    // The settings panel: said once as it comes up, nothing more while it stays, again when it comes back.
    run("a11y-press Settings\nseconds 1\n");
    j = d->dump();
    EXPECT_EQ(j["a11y"]["dialog"], "Settings");
    EXPECT_EQ(lines(j), std::vector<std::string>{"Settings"});
    const auto inside = names(j["a11y"]);
    EXPECT_EQ(std::find(inside.begin(), inside.end(), "Play"), inside.end()) << "the menu beneath is hidden";
    EXPECT_NE(std::find(inside.begin(), inside.end(), "Close"), inside.end());
    run("seconds 1\n");
    EXPECT_TRUE(lines(d->dump()).empty());
    run("a11y-press Close\nseconds 1\na11y-press Settings\nseconds 1\n");
    EXPECT_EQ(lines(d->dump()), std::vector<std::string>{"Settings"});

    // A button of a tree that is gone cannot be pressed.
    auto& access = s->engine().accessibility();
    const auto tree = access.tree();
    const auto close = std::find_if(tree.buttons.begin(), tree.buttons.end(), [](auto& b) { return b.name == "Close"; });
    ASSERT_NE(close, tree.buttons.end());
    run("a11y-press Close\nseconds 1\n");
    EXPECT_FALSE(access.press(close->slot, close->generation)) << "the settings panel is closed";
    std::string error;
    std::ostringstream out;
    EXPECT_FALSE(d->run_line("a11y-press Close", out, error));
}

// Level index 2, seed 3: tomato at (1, 0), bread at (2, 0) and (2, 1); the way is (1, 0) right, then (2, 0) down.
TEST_F(AccessFixture, ALevelSaysEveryMoveRefusalUndoAndHintAndEndsOnThePlate) {
    open(3, 2);
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    run("seconds 1\n");
    json j = d->dump();
    EXPECT_EQ(lines(j), std::vector<std::string>{"Level 3"}) << "the tutorial gone, the level's number";
    ASSERT_FALSE(j["a11y"]["grid"].is_null());
    std::map<std::pair<int, int>, std::string> cells;
    for (const auto& c : j["a11y"]["grid"]["cells"]) cells[{c["cell"][0], c["cell"][1]}] = c["name"];
    EXPECT_EQ(cells, (std::map<std::pair<int, int>, std::string>{{{1, 0}, "tomato"}, {{2, 0}, "bread"}, {{2, 1}, "bread"}}));
    EXPECT_EQ(j["a11y"]["grid"]["cols"], 3);
    EXPECT_EQ(j["a11y"]["grid"]["rows"], 2);

    struct Case {
        const char* script;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"a11y-move 2 0 down\nseconds 1\n", {"bread cannot land on bread"}},
        {"a11y-move 2 1 right\nseconds 1\n", {"No stack to the right"}},
        // Bread onto the tomato leaves two stacks that are no longer neighbours: a dead end.
        {"a11y-move 2 0 left\nseconds 1\n", {"bread onto tomato: 2 stacks left", "No way from here: undo"}},
        {"hint\nframes 2\n", {"No way from here: undo"}},
        {"a11y-press Undo\nseconds 1\n", {"Move undone: 3 stacks left"}},
        {"hint\nframes 2\n", {"Hint: tomato in column 2, row 1, move right"}},
        {"a11y-move 1 0 right\nseconds 1\n", {"tomato onto bread: 2 stacks left"}},
        {"a11y-move 2 0 down\nseconds 1\n", {"tomato onto bread: 1 stack left", "Sandwich ready: tap to eat"}},
        {"a11y-press Tap to eat!\nseconds 0.4\na11y-press Tap to eat!\nseconds 0.4\n", {"Bite 1 of 4", "Bite 2 of 4"}},
    };
    for (const Case& c : cases) {
        run(c.script);
        j = d->dump();
        EXPECT_EQ(lines(j), c.said) << c.script;
    }
    EXPECT_TRUE(j["a11y"]["grid"].is_null()) << "the sandwich is on its plate: no board to play";
    const auto now = names(j["a11y"]);
    EXPECT_NE(std::find(now.begin(), now.end(), "Tap to eat!"), now.end());
    EXPECT_EQ(std::find(now.begin(), now.end(), "Undo"), now.end()) << "a finished sandwich is never undone";
    std::string error;
    std::ostringstream out;
    EXPECT_FALSE(d->run_line("a11y-move 2 0 down", out, error)) << "no move once the sandwich is ready";

    run("a11y-press Tap to eat!\nseconds 0.4\na11y-press Tap to eat!\nseconds 3\n");
    j = d->dump();
    EXPECT_EQ(lines(j), (std::vector<std::string>{"Bite 3 of 4", "Delicious!", "+25 coins"}));
    EXPECT_TRUE(j["a11y"]["modal"]);
    EXPECT_EQ(j["a11y"]["dialog"], "Delicious!");
}

// A move asked while another runs, or under a panel, starts nothing; the lines stay off until something listens.
TEST_F(AccessFixture, MovesWaitTheirTurnAndNothingIsKeptWithoutAListener) {
    open(3, 2);
    auto& access = s->engine().accessibility();
    EXPECT_FALSE(access.move(1, 0, engine::StepDir::Right)) << "the tutorial holds the input";
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    run("seconds 1\n");
    lines(d->dump());
    ASSERT_TRUE(access.move(1, 0, engine::StepDir::Right));
    EXPECT_FALSE(access.move(2, 1, engine::StepDir::Up)) << "the first move still runs";
    run("seconds 1\n");
    EXPECT_EQ(lines(d->dump()), std::vector<std::string>{"tomato onto bread: 2 stacks left"});

    access.set_enabled(false);
    run("a11y-press Undo\nseconds 1\n");
    EXPECT_TRUE(access.take_announcements().empty());
}

// What a sighted player reads off the screen, a reader hears or finds: the switches' states, the privacy answer, the
// code field and its errors, the pause panel's code, the clock and its banners, a purchase.
TEST_F(AccessFixture, TheTextsASightedPlayerReadsAreSaidOrFound) {
    auto button = [](const json& a11y, const std::string& name) {
        for (const auto& b : a11y["buttons"])
            if (b["name"] == name) return b;
        return json();
    };
    auto texts = [](const json& a11y) { return a11y["texts"].get<std::vector<std::string>>(); };

    open(0);
    run("frames 20\na11y-press Yes, personalise\nseconds 2\n");
    lines(d->dump());
    run("a11y-press Settings\nseconds 1\n");
    json j = d->dump();
    EXPECT_EQ(button(j["a11y"], "Music")["pressed"], true);
    EXPECT_EQ(button(j["a11y"], "Sound")["pressed"], true);
    run("a11y-press Music\nframes 2\n");
    j = d->dump();
    EXPECT_EQ(button(j["a11y"], "Music")["pressed"], false) << "music off";
    EXPECT_EQ(button(j["a11y"], "Sound")["pressed"], true);
    EXPECT_TRUE(button(j["a11y"], "Close").is_object());
    run("a11y-press Close\nseconds 1\na11y-press Privacy\nseconds 1\n");
    j = d->dump();
    ASSERT_EQ(lines(j).size(), 2u) << j["said"];
    EXPECT_NE(lines(j)[1].find("Ads chosen for you"), std::string::npos) << "the answer given: " << lines(j)[1];
    EXPECT_EQ(texts(j["a11y"]), std::vector<std::string>{lines(j)[1]}) << "and a reader finds it in the panel";
    run("a11y-press Change\nseconds 1\n");
    const auto changed = lines(d->dump());
    ASSERT_FALSE(changed.empty());
    EXPECT_NE(changed.back(), lines(j)[1]) << "the new answer is said";

    open(2);
    run("frames 20\n");
    lines(d->dump());
    run("a11y-press Play a code\nseconds 1\na11y-press 1\na11y-press 2\nframes 2\n");
    EXPECT_EQ(lines(d->dump()), (std::vector<std::string>{"Play a code", "Code: level-seed", "Code: 1", "Code: 12"}));
    run("a11y-press -\nframes 1\na11y-press -\nframes 2\n");
    EXPECT_EQ(lines(d->dump()), (std::vector<std::string>{"Code: 12-", "One dash only: level, dash, seed"}));

    open(4, 5); // the timed mode
    ASSERT_TRUE(d->click("levelManager.Tutorial_Ok()"));
    run("seconds 1\n");
    j = d->dump();
    const auto hud = texts(j["a11y"]);
    ASSERT_TRUE(std::any_of(hud.begin(), hud.end(), [](const std::string& t) { return t.rfind("Time left: 0", 0) == 0; }))
        << j["a11y"]["texts"];
    EXPECT_NE(std::find(hud.begin(), hud.end(), "Level 6"), hud.end()) << j["a11y"]["texts"];
    for (const std::string& l : lines(j)) EXPECT_EQ(l.find("Time left"), std::string::npos) << "the clock is found, not said each second";
    auto& lm = *game::levelManager::Instance;
    lm.Msgs[2]->set_active(true); // the hurry-up banner, as the clock shows it
    run("frames 2\nseconds 2\n");
    const auto hurry = lines(d->dump());
    ASSERT_EQ(hurry.size(), 1u) << "said once, though the clock runs under it";
    EXPECT_EQ(hurry[0].rfind("Hurry up! 00:", 0), 0u) << hurry[0];
    run("a11y-press Pause\nseconds 1\n");
    j = d->dump();
    ASSERT_EQ(lines(j).size(), 2u) << j["said"];
    EXPECT_EQ(lines(j)[0], "Paused");
    EXPECT_EQ(lines(j)[1], "Board 6-3") << "the board's code: " << lines(j)[1];

    open(6);
    s->engine().prefs().set_int(game::keys::MyBalance, 500);
    run("frames 5\n");
    j = d->dump();
    lines(j);
    // Named in the order its words show: the word, then the price beside it.
    EXPECT_TRUE(button(j["a11y"], "Unlock 100").is_object()) << j["a11y"]["buttons"];
    EXPECT_TRUE(button(j["a11y"], "Cheese Unlock: 100").is_object()) << j["a11y"]["buttons"];
    run("a11y-press Unlock 100\nframes 2\n");
    j = d->dump();
    const auto bought = lines(j);
    ASSERT_FALSE(bought.empty());
    EXPECT_EQ(bought.front().rfind("Unlocked: ", 0), 0u) << j["said"];
    EXPECT_EQ(bought.back(), "Coins 400");
}

} // namespace

