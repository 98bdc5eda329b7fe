// Level setup: difficulty bands, layout choice, the generated board and the camera fit, on the real scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>

#include <unistd.h>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "game/rules/board_code.h"
#include "game/board/graph_information.h"
#include "game/board/engine_draw.h"
#include "game/board/graph_creation.h"
#include "game/rules/level_rules.h"
#include "game/board/board_reader.h"
#include "game/level/board_framing.h"
#include "game/level/camera_properties_check.h"
#include "game/level/level_manager.h"
#include "game/scenes/board_layouts.h"
#include "game/scenes/build_table.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/play/sandwich_behavior.h"
#include "game/rules/solver.h"
#include "tools/lab_drive.h"
#include "tools/lab_session.h"

using game::levelManager;
using lab::Session;
using lab::SessionOptions;

namespace {

// What one range of levels is expected to give. All bounds are inclusive, unlike the upper bound
// of a random draw, so an add_hi of 7 stands for range(4, 8).
struct Band {
    int first, last;     // level indices
    int slice_lo, slice_hi; // inclusive
    int add_lo, add_hi;
    int layout;
};
// The bands join without a gap or an overlap, each beginning one above the end of the last. This
// table is written out by hand and not taken from the rules, so a change to the bands has to be
// made in both places.
const Band kBands[] = {
    {0, 4, 2, 2, 0, 0, 0},        {5, 9, 2, 2, 1, 1, 1},        {10, 14, 2, 2, 3, 3, 2},
    {15, 25, 3, 3, 4, 4, 3},      {26, 36, 3, 3, 5, 5, 4},      {37, 49, 3, 3, 7, 7, 5},
    {50, 79, 4, 4, 4, 7, 6},      {80, 99, 4, 4, 5, 8, 7},      {100, 124, 2, 3, 0, 9, 8},
    {125, 139, 2, 3, 0, 10, 9},   {140, 159, 2, 3, 0, 11, 9},   {160, 179, 2, 3, 0, 12, 9},
    {180, 199, 2, 3, 0, 13, 9},   {200, 100000, 2, 3, 0, 14, 9},
};

// Kinds in placement order: S S I I S S I I ..., slice places taking ingredients once slices run out.
std::vector<std::string> expected_kinds(int slices, int addons) {
    // Builds the list until it holds slices + max_item entries, which is 2 * slices - 1 + addons.
    // With 3 slices and 4 extras that is 9: S S I I S, then ingredients for the remaining four
    // places.
    std::vector<std::string> out;
    int s = 0, items = 0, max_item = addons + slices - 1;
    for (int k = 0; static_cast<int>(out.size()) < slices + max_item; ++k) {
        // Places go in groups of four, the first two for slices and the last two for ingredients.
        // Once the slices are used up, a slice place falls through to an ingredient, so no place
        // stays empty.
        bool slice_place = (k % 4 == 0 || k % 4 == 1);
        if (slice_place && s < slices) {
            out.push_back("Slice");
            ++s;
        } else {
            out.push_back("Item");
            ++items;
        }
    }
    return out;
}

// Flood fill over the cells of the pieces, in four directions. Two pieces on one cell count as one
// cell here, and no pieces at all count as connected.
bool connected(const nlohmann::json& pieces) {
    std::set<std::pair<int, int>> cells, seen;
    for (auto& p : pieces) cells.insert({p["cell"][0].get<int>(), p["cell"][1].get<int>()});
    if (cells.empty()) return true;
    std::vector<std::pair<int, int>> todo{*cells.begin()};
    while (!todo.empty()) {
        auto c = todo.back();
        todo.pop_back();
        // Neighbours are pushed without a check and sorted out when they are popped: a cell that
        // holds no piece or was visited before is dropped. This is also what ends the loop.
        if (!cells.count(c) || !seen.insert(c).second) continue;
        todo.insert(todo.end(), {{c.first + 1, c.second}, {c.first - 1, c.second}, {c.first, c.second + 1},
                                 {c.first, c.second - 1}});
    }
    // The fill began at one cell, so it has reached them all only when both sets are the same
    // size. Two separate pairs would give 2 against 4.
    return seen.size() == cells.size();
}

} // namespace

namespace {
// Draws the lowest or the highest value every time, to find a band's ranges without a seed search.
class EdgeDraw final : public game::board::Draw {
public:
    explicit EdgeDraw(bool high) : high_(high) {}
    // The upper bound is exclusive, as in the game's own draws: range(4, 8) gives 4 or 7. An empty
    // range gives min, and each call is counted even when there is only one value to choose.
    int range(int min, int max) override {
        ++draws;
        return max <= min ? min : high_ ? max - 1 : min;
    }
    int draws = 0;

private:
    bool high_;
};
} // namespace

TEST(LevelRules, EveryBandGivesItsCountsLayoutAndRanges) {
    for (const Band& b : kBands) {
        // Both ends and the middle of the band, so a boundary that is off by one shows up at the
        // first or the last level.
        for (int level : {b.first, b.last, (b.first + b.last) / 2}) {
            SCOPED_TRACE("level " + std::to_string(level));
            // New draws for each level, because their counters are compared with the number of
            // draws that one call makes.
            EdgeDraw low(false), high(true);
            const auto lo = game::board::level_rules(level, low), hi = game::board::level_rules(level, high);
            // The result is empty for a level without rules, so it is checked before it is
            // dereferenced.
            ASSERT_TRUE(lo && hi);
            EXPECT_EQ(lo->layout, b.layout);
            EXPECT_EQ(hi->layout, b.layout);
            EXPECT_EQ(lo->slices, b.slice_lo);
            EXPECT_EQ(hi->slices, b.slice_hi);
            EXPECT_EQ(lo->addons, b.add_lo);
            EXPECT_EQ(hi->addons, b.add_hi);
            EXPECT_EQ(lo->gap, 0);
            // The first band draws nothing; the fixed bands draw one count, the last ones both (slices first).
            EXPECT_EQ(low.draws, b.first == 0 ? 0 : b.first < 100 ? 1 : 2);
            EXPECT_EQ(lo->budget_seconds, game::board::budget_seconds(b.layout));
        }
    }
    // A negative level gives no rules and must not use up a draw either, or the values drawn after
    // it would shift.
    EdgeDraw none(false);
    EXPECT_FALSE(game::board::level_rules(-1, none)) << "a level below 0 keeps the counts it had";
    EXPECT_EQ(none.draws, 0);
}

TEST(LevelRules, TheClockGivesEachLayoutThirtySecondsAndThreeAMoveOfItsLargestBoard) {
    // The largest piece count of the bands on each layout: 2 s - 1 + extras at the band's top.
    const int largest[] = {3, 4, 6, 9, 10, 12, 14, 15, 14, 19};
    for (int layout = 0; layout < game::board::k_layout_count; ++layout) {
        EXPECT_EQ(game::board::largest_pieces(layout), largest[layout]) << layout;
        // The floor of 60 s holds for small boards: 3 pieces would give 30 + 3 * 2 = 36. From 12
        // pieces on the formula takes over with 63 s, and 19 pieces get 84 s.
        EXPECT_EQ(game::board::budget_seconds(layout), std::max(60, 30 + 3 * (largest[layout] - 1))) << layout;
    }
}

TEST(LevelSetup, EveryBandGivesItsCountsLayoutAndKindOrderOverManySeeds) {
    engine::Log::set_stderr_enabled(false);
    for (const Band& b : kBands) {
        for (int level : {b.first, b.last, (b.first + b.last) / 2}) {
            for (std::uint64_t seed = 1; seed <= 12; ++seed) {
                SessionOptions o;
                o.level = level;
                // The large factor keeps the seeds of different rounds far apart, and adding the
                // level gives each level its own set.
                o.seed = seed * 7919 + static_cast<std::uint64_t>(level);
                Session s(o);
                auto j = s.generate_json();
                SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(*o.seed));
                // The scene takes the level rules' draws from the shared draw seeded with the board's seed.
                engine::Random r;
                // Seeding a second generator alike and asking the rules again repeats the scene's
                // choice. This works only while the level's counts are the first thing drawn after
                // seeding: a draw added before them in the scene would break the match.
                r.seed(*o.seed);
                game::board::EngineDraw draw(r);
                const auto rules = game::board::level_rules(level, draw);
                ASSERT_TRUE(rules);
                EXPECT_EQ(j["layout"], rules->layout);
                EXPECT_EQ(j["max_slice"], rules->slices);
                EXPECT_EQ(j["addons"], rules->addons);
                int slices = j["max_slice"], addons = j["addons"];
                // The counts are also written to the preferences, which is where the generator
                // reads them.
                EXPECT_EQ(engine::prefs().get_int("Max_Slice"), slices);
                EXPECT_EQ(engine::prefs().get_int("AddOns"), addons);
                int total = j["total_items"];
                // Ingredients number one less than the slices, plus the extras. Level 50 with 4
                // slices and 4 extras has 4 + 3 + 4 = 11 pieces.
                EXPECT_EQ(total, 2 * slices - 1 + addons);
                auto& pieces = j["pieces"];
                // The sizes must agree before the loop below indexes the pieces by their number.
                ASSERT_EQ(static_cast<int>(pieces.size()), total);
                auto kinds = expected_kinds(slices, addons);
                for (int k = 0; k < total; ++k) {
                    EXPECT_EQ(pieces[static_cast<std::size_t>(k)]["order"], k);
                    EXPECT_EQ(pieces[static_cast<std::size_t>(k)]["kind"], kinds[static_cast<std::size_t>(k)]);
                }
                EXPECT_TRUE(connected(pieces));
                // The board keeps exactly the filled nodes, each with one piece whose tag it carries.
                auto stacks = s.stacks();
                // Read back from the scene rather than from the generator's report, so leftover
                // empty nodes or two pieces on one node would be noticed.
                EXPECT_EQ(static_cast<int>(stacks.size()), total);
                for (auto& st : stacks) EXPECT_EQ(st.kinds.size(), 1u);
            }
        }
    }
    engine::Log::set_stderr_enabled(true);
}

TEST(LevelSetup, DrawsComeFromTheSharedGeneratorSliceCountFirst) {
    for (int level : {5, 50, 100, 150, 250}) {
        const std::uint64_t seed = 4242;
        SessionOptions o;
        o.level = level;
        o.seed = seed;
        Session s(o);
        auto j = s.generate_json();
        engine::Random r;
        // The same seed as the session's, so this generator yields the same sequence and the draws
        // below must follow the scene's order.
        r.seed(seed);
        int slices = 0, addons = 0;
        // The upper bound is exclusive, so range(1, 2) can only give 1.
        if (level == 5) slices = 2, addons = r.range(1, 2);
        if (level == 50) slices = 4, addons = r.range(4, 8);
        if (level >= 100) {
            // Slices are drawn before extras. Both come from one sequence, so swapping the two
            // lines would give other counts for the same seed, and stored seeds would open other
            // boards.
            slices = r.range(2, 4);
            // The tops are one above the largest count: 0 to 9 extras below level 125, 0 to 11 for
            // level 150 and 0 to 14 for level 250.
            addons = r.range(0, level < 125 ? 10 : level < 160 ? 12 : 15);
        }
        EXPECT_EQ(j["max_slice"], slices) << level;
        EXPECT_EQ(j["addons"], addons) << level;
    }
}

TEST(LevelSetup, SameArgumentsGiveTheSameBoard) {
    SessionOptions o;
    o.level = 230;
    o.seed = 99;
    // Each session is a temporary that ends with its statement, so the second starts after the
    // first is gone. Equal texts show that nothing carried over between them affects the board.
    std::string a = Session(o).generate_json().dump();
    std::string b = Session(o).generate_json().dump();
    EXPECT_EQ(a, b);
}

// A stored index is never negative when read (see AStoredLevelOutsideItsRange...); the band choice itself keeps
// the fields as they were for one, and still stores and switches on with them.
TEST(LevelSetup, ANegativeIndexKeepsTheFieldValues) {
    SessionOptions o;
    o.level = 0;
    Session s(o);
    auto lm = levelManager::Instance;
    ASSERT_TRUE(lm);
    // These values differ from those of level 0, which are 2 slices, no extras and layout 0. A
    // quiet fall back to the first band would therefore be seen.
    lm->Max_Slice = 3;
    lm->AddOns = 5;
    lm->GraphNo = 4;
    lm->level_id = -3;
    lm->Set_Level();
    EXPECT_EQ(lm->Max_Slice, 3);
    EXPECT_EQ(lm->AddOns, 5);
    EXPECT_EQ(lm->GraphNo, 4);
    EXPECT_EQ(engine::prefs().get_int("Max_Slice"), 3);
    EXPECT_EQ(engine::prefs().get_int("AddOns"), 5);
    // The list must reach index 4 before it is indexed below.
    ASSERT_GT(lm->Graph.size(), 4u);
    EXPECT_TRUE(lm->Graph[4]->active_self());
    // Layout 0 was switched on when the session opened on level 0, so choosing another layout has
    // to switch it off as well.
    EXPECT_FALSE(lm->Graph[0]->active_self());
}

TEST(LevelSetup, LinksToRemovedNodesReadNoneAfterTheGeneratingFrame) {
    SessionOptions o;
    o.level = 0; // 3 pieces on a 6-node layout: three nodes go
    o.seed = 5;
    Session s(o);
    auto* gen = s.generator();
    ASSERT_NE(gen, nullptr);
    EXPECT_FALSE(gen->enabled()) << "the filter disables the generator";
    // Nodes that received no piece are removed: 6 - 3 = 3 remain. The check runs after the
    // generating frame, when the removal has taken effect.
    EXPECT_EQ(gen->transform().child_count(), 3);
    int links = 0;
    for (auto* t : gen->transform().children()) {
        auto* info = t->game_object().get_component<game::GraphInformation>();
        // Goes over the four links of the node by address. A link to a removed node must read as
        // empty, and one that is still set must lead to a node of this same board.
        for (auto* l : {&info->MyNeighbour_Up, &info->MyNeighbour_Down, &info->MyNeighbour_Left, &info->MyNeighbour_Right})
            if (*l) {
                ++links;
                EXPECT_EQ((*l)->transform().parent(), &gen->transform());
            }
        // A filled node takes the tag of its piece and is named after it, and the piece is its one
        // child. Code that reads the board can therefore tell the kind from the node alone.
        EXPECT_EQ(t->game_object().name, t->game_object().tag);
        EXPECT_EQ(t->child_count(), 1);
        EXPECT_EQ(t->child(0)->game_object().tag, t->game_object().tag);
    }
    // Three connected nodes have at least two joins, and each join is stored at both ends, which
    // makes four links.
    EXPECT_GE(links, 4) << "three connected nodes have at least two links each way";
}

namespace {
// A scene with one hand-made layout, for the generator's edge cases.
engine::BuildTable one_layout_table(std::vector<std::string> grid, int slices, int addons) {
    // Builds a scene with a single board from rows of text, where '#' is a node and any other
    // character is a gap. Rows run from top to bottom, and nodes are created row by row from the
    // left.
    engine::BuildTable t;
    // The grid is captured by value because the builder runs later, when the scene is loaded, and
    // the argument is gone by then.
    t.add(0, "G", [=](engine::Scene& s) {
        auto& tmpl = s.create("T");
        // The sample slice and ingredient hang under an inactive parent, so they serve the
        // generator as patterns without taking part in the scene.
        tmpl.set_active(false);
        auto& slice = s.create("S", &tmpl);
        slice.tag = "Slice";
        auto& item = s.create("I", &tmpl);
        item.tag = "Item";
        auto& board = s.create("Tiny");
        auto& gen = board.add_component<game::Graph_Creation>();
        // The order matters: the slice is at index 0 and the ingredient at index 1.
        gen.Item = {engine::Ref<engine::GameObject>(slice), engine::Ref<engine::GameObject>(item)};
        std::vector<game::GraphInformation*> nodes;
        std::vector<std::pair<int, int>> at;
        for (int r = 0; r < static_cast<int>(grid.size()); ++r)
            for (int c = 0; c < static_cast<int>(grid[static_cast<std::size_t>(r)].size()); ++c)
                if (grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == '#') {
                    auto& n = s.create("Node", &board);
                    nodes.push_back(&n.add_component<game::GraphInformation>());
                    at.push_back({c, r});
                }
        // Links are set in a second pass because a node may point to one created after it. Row 0
        // is the top, so Up leads to row r - 1 and Down to r + 1. Nodes at an edge or beside a gap
        // keep an empty link on that side.
        for (std::size_t i = 0; i < nodes.size(); ++i)
            for (std::size_t k = 0; k < nodes.size(); ++k) {
                auto [c, r] = at[i];
                auto [c2, r2] = at[k];
                engine::Ref<engine::Transform> tk(nodes[k]->transform());
                if (c2 == c && r2 == r - 1) nodes[i]->MyNeighbour_Up = tk;
                if (c2 == c && r2 == r + 1) nodes[i]->MyNeighbour_Down = tk;
                if (c2 == c - 1 && r2 == r) nodes[i]->MyNeighbour_Left = tk;
                if (c2 == c + 1 && r2 == r) nodes[i]->MyNeighbour_Right = tk;
            }
    });
    (void)slices;
    (void)addons;
    return t;
}

// A running app that holds only the hand-made board. When the constructor returns, the generator
// has already run, so tests read its results at once.
struct TinyBoard {
    platform::HeadlessApp app;
    game::Graph_Creation* gen = nullptr;
    TinyBoard(std::vector<std::string> grid, int slices, int addons, std::uint64_t seed)
        : app(one_layout_table(grid, slices, addons)) {
        // Run state is static and may come from an earlier test, so it is reset before the scene
        // starts. The seed and the counts follow and must also be in place before the load,
        // because the generator uses them in the first frame.
        game::reset_run_state();
        app.engine().random().seed(seed);
        // This scene has no level controller to choose the counts, so they are handed to the
        // generator through the preferences.
        app.engine().prefs().set_int("Max_Slice", slices);
        app.engine().prefs().set_int("AddOns", addons);
        app.engine().scenes().load_now(0);
        app.frame();
        gen = app.engine().find("Tiny")->get_component<game::Graph_Creation>();
    }
};
} // namespace

TEST(Generator, ExactlyFullLayoutIsFilledAndNothingDestroyed) {
    for (std::uint64_t seed = 1; seed < 20; ++seed) {
        // 2 slices and no extras need 2 * 2 - 1 = 3 pieces, exactly the three nodes in the row.
        // Several seeds are tried because the growth may begin at an end or in the middle.
        TinyBoard b({"###"}, 2, 0, seed);
        EXPECT_EQ(b.gen->transform().child_count(), 3);
        EXPECT_EQ(b.gen->ActiveItems.size(), 3u);
        EXPECT_EQ(game::Game_Manager::Instance().Total_Items, 3);
        EXPECT_FALSE(b.gen->enabled());
        std::vector<std::string> kinds;
        for (auto& n : b.gen->ActiveItems) kinds.push_back(n->game_object().tag);
        // The order of kinds does not depend on where each piece lands, so it is the same for all
        // these seeds.
        EXPECT_EQ(kinds, (std::vector<std::string>{"Slice", "Slice", "Item"}));
    }
}

TEST(Generator, TooSmallOrSplitLayoutStopsWithAnErrorAndNeverStacksTwoPieces) {
    struct Case {
        std::vector<std::string> grid;
    };
    // The first grid has 2 nodes for 4 pieces. The second has 4 nodes, but in two halves of 2 that
    // no link joins, so a connected group cannot grow to 4 there.
    for (const Case& c : {Case{{"##"}}, Case{{"##.##"}}}) {
        // Capturing must start before the board is built, since the error is logged during
        // construction.
        engine::LogCapture log;
        TinyBoard b(c.grid, 2, 1, 3); // 4 pieces wanted
        for (auto* t : b.gen->transform().children()) EXPECT_LE(t->child_count(), 1);
        bool named = false;
        // The message has to name the board, so that a faulty layout can be found among the
        // others.
        for (auto& t : log.texts()) named |= t.find("board layout 'Tiny'") != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_TRUE(b.gen->generation_failed());
        // The total follows the pieces that were really placed and not the 4 that were wanted, so
        // the two numbers agree even after a failure.
        EXPECT_EQ(game::Game_Manager::Instance().Total_Items, static_cast<int>(b.gen->ActiveItems.size()));
    }
}

TEST(Generator, GroupBranchesFromTheFrontierWhenTheLastNodeIsCornered) {
    // A plus shape: growth from the centre's arm tip has nowhere to go but back through the frontier.
    int branched = 0;
    for (std::uint64_t seed = 1; seed < 40; ++seed) {
        // 2 slices and 2 extras need 2 * 2 - 1 + 2 = 5 pieces, so the centre and all four arms
        // must be filled.
        TinyBoard b({".#.", "###", ".#."}, 2, 2, seed); // 5 pieces fill all five nodes
        EXPECT_EQ(b.gen->ActiveItems.size(), 5u);
        EXPECT_EQ(b.gen->transform().child_count(), 5);
        // Consecutive placements that are not neighbours mean a frontier pick happened.
        for (std::size_t i = 1; i < b.gen->ActiveItems.size(); ++i) {
            auto* prev = b.gen->ActiveItems[i - 1]->game_object().get_component<game::GraphInformation>();
            auto cur = b.gen->ActiveItems[i];
            if (prev->MyNeighbour_Up != cur && prev->MyNeighbour_Down != cur && prev->MyNeighbour_Left != cur &&
                prev->MyNeighbour_Right != cur)
                ++branched;
        }
    }
    // Arms touch only the centre, so two arms placed in a row are never neighbours. An order such
    // as arm, centre, arm, arm, arm has two such places, and the generator can only get there by
    // going back to an earlier node.
    EXPECT_GT(branched, 0);
}

TEST(CameraFit, FirstWakeFitsAfreshLaterScenesApplyTheKeptSize) {
    auto dir = std::filesystem::temp_directory_path() / "snack-camera-fit";
    std::filesystem::remove_all(dir);
    {
        engine::FilePrefBackend stale(dir);
        engine::PrefStore p(std::make_unique<engine::FilePrefBackend>(dir));
        // A kept size that differs clearly from the fitted one, so a first start that reused it
        // would be noticed. It is flushed and the store is closed before the session opens the
        // folder.
        p.set_float("CameraSize", 9.5f); // left by an earlier run
        p.flush();
    }
    SessionOptions o;
    o.level = 0;
    o.data_dir = dir.string();
    Session s(o);
    float fitted = game::CameraPropertiesCheck::cameraSize;
    EXPECT_NE(fitted, 9.5f);
    // The new fit also replaces the old number in the preferences.
    EXPECT_FLOAT_EQ(engine::prefs().get_float("CameraSize"), fitted);
    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->orthographic_size, fitted);
    // Maps the left and right edges of the screen into the world, so their distance is the visible
    // width in world units.
    auto l = cam->screen_to_world({0, 0, 10}), r = cam->screen_to_world({1080, 0, 10});
    float width = glm::distance(l, r);
    EXPECT_GE(width, 6.1f - 1e-4f);
    // The fit moves in small steps and stops once the width is reached, so it may overshoot a
    // little. Exactly 6.1 units across would need a half height of 6.1 * 1920 / 1080 / 2 = 5.42.
    EXPECT_LT(width, 6.1f + 0.03f);
    // Portrait 1080 x 1920 from a starting size of 5: growth stops at the first size giving 6.1 or more.
    EXPECT_NEAR(fitted, 5.43f, 0.006f);

    // The next scene of the same run: the kept size, markers left alone.
    auto* left = s.engine().find("leftSide");
    // The marker is displaced in the old scene. The new scene brings its own at the origin, and it
    // must still be there after the frame, which shows that the kept size was applied without
    // fitting again.
    left->transform().local_position = {42, 0, 0};
    s.engine().scenes().load_now(3);
    s.app().frame();
    EXPECT_FLOAT_EQ(engine::Camera::main()->orthographic_size, fitted);
    EXPECT_EQ(s.engine().find("leftSide")->transform().local_position, engine::Vec3(0.0f));
    std::filesystem::remove_all(dir);
}

TEST(CameraFit, ShrinksFromTooLargeAndSkipsAZeroWidthScreen) {
    {
        SessionOptions o;
        o.level = 0;
        // At a half height of 5 this window shows 10 * 1080 / 1300 = 8.3 units across, so the fit
        // has to shrink.
        o.width = 1080; // a short portrait window: the start size 5 shows more than 6.1 units
        o.height = 1300;
        Session s(o);
        auto* cam = engine::Camera::main();
        float w = glm::distance(cam->screen_to_world({0, 0, 10}), cam->screen_to_world({1080, 0, 10}));
        // Shrinking stops at the first size that gives 6.1 or less, so here the width may fall
        // slightly short, where growing would overshoot.
        EXPECT_LE(w, 6.1f + 1e-4f);
        EXPECT_GT(w, 6.1f - 0.05f);
    }
    {
        // Landscape: the 6.1-unit width would crop the board, so the height bounds the fit.
        SessionOptions o;
        o.level = 0;
        o.width = 1920;
        o.height = 1080;
        Session s(o);
        auto* cam = engine::Camera::main();
        // The width fit keeps its floor; the framing then lets the board take the height (see below).
        EXPECT_GE(game::CameraPropertiesCheck::cameraSize, game::CameraPropertiesCheck::kMinHalfHeight);
        // The fitted size ends within about one step of the floor. By width alone it would fall to
        // 6.1 * 1080 / 1920 / 2 = 1.7, too low for the board's rows.
        EXPECT_LT(game::CameraPropertiesCheck::cameraSize, game::CameraPropertiesCheck::kMinHalfHeight + 0.011f);
        float w = glm::distance(cam->screen_to_world({0, 0, 10}), cam->screen_to_world({1920, 0, 10}));
        EXPECT_GT(w, 6.1f);
    }
    {
        // Capturing starts before the session, because the skipped fit is reported while the scene
        // starts.
        engine::LogCapture log;
        SessionOptions o;
        o.level = 0;
        o.width = 0;
        o.height = 100;
        Session s(o);
        // No size is recorded for a screen without width, and the camera keeps the size from the
        // scene. Dividing by that width would give no usable aspect ratio.
        EXPECT_EQ(game::CameraPropertiesCheck::cameraSize, 0.0f);
        EXPECT_FLOAT_EQ(engine::Camera::main()->orthographic_size, 5.0f) << "size kept";
        int lines = 0;
        // rfind with position 0 looks only at the start of the text, so lines that merely contain
        // the words further on are not counted.
        for (auto& t : log.texts()) lines += t.rfind("camera fit skipped", 0) == 0 ? 1 : 0;
        EXPECT_EQ(lines, 1);
    }
}

TEST(LevelControls, StepOperationsStoreAndShowTheirValues) {
    SessionOptions o;
    o.level = 0;
    Session s(o);
    auto lm = levelManager::Instance;
    // One label stands in for both text fields, so it shows whatever the last operation wrote.
    // Each check of its text therefore has to follow directly on the call it is about.
    auto& label = s.engine().scenes().active_scene()->create("label").add_component<engine::Text>();
    lm->Adonss = engine::Ref<engine::Text>(label);
    lm->DisplayLevel_Text = engine::Ref<engine::Text>(label);
    auto& p = engine::prefs();
    p.set_int("AddOns", 0);
    // Already at 0, so the count stays there and does not turn negative. The label is written all
    // the same.
    lm->Decrease_Addons();
    EXPECT_EQ(p.get_int("AddOns"), 0);
    EXPECT_EQ(label.text, "0");
    lm->Increase_Addons();
    lm->Increase_Addons();
    EXPECT_EQ(p.get_int("AddOns"), 2);
    lm->Decrease_Addons();
    EXPECT_EQ(label.text, "1");
    // The value is stored as given, even above the 4 slices that a range-checked read of this key
    // allows.
    lm->SetSliceCount(7);
    EXPECT_EQ(p.get_int("Max_Slice"), 7);
    // Stops at index 0 in the same way. The two increases that follow lead to index 2, shown as
    // level 3, with nextlevel one above the index.
    lm->DecreaseLevel();
    EXPECT_EQ(p.get_int("MySelected_Level"), 0);
    EXPECT_EQ(label.text, "1") << "level index 0 shows as level 1";
    lm->IncreaseLevel();
    lm->IncreaseLevel();
    EXPECT_EQ(p.get_int("MySelected_Level"), 2);
    EXPECT_EQ(lm->nextlevel, 3);
    EXPECT_EQ(label.text, "3");
}

TEST(LevelControls, TestModeStoresTheEditorValuesBeforeTheBandChoice) {
    engine::BuildTable t = game::make_build_table();
    // The normal table with one more scene at a free index, so the real scenes stay as they are.
    t.add(9, "TestMode", [](engine::Scene& s) {
        // Builds the real gameplay scene first and then changes its controller. The temporary
        // table lives until the end of this statement, long enough for its builder to run.
        game::make_build_table().builder(3)(s);
        for (auto& o : s.objects())
            if (auto* lm = o->get_component<levelManager>()) {
                lm->Is_TestMode = true;
                lm->level_id = 12;
                lm->MyBalance = 340;
            }
    });
    game::reset_run_state();
    platform::HeadlessApp app(std::move(t));
    app.engine().scenes().load_now(9);
    app.frame();
    auto& p = app.engine().prefs();
    // The level from the fields is stored first and the band is chosen from it: index 12 lies in
    // the band from 10 to 14, which gives 2 slices, 3 extras and layout 2.
    EXPECT_EQ(p.get_int("MySelected_Level"), 12);
    EXPECT_EQ(p.get_int("MyBalance"), 340);
    EXPECT_EQ(p.get_int("Max_Slice"), 2);
    EXPECT_EQ(p.get_int("AddOns"), 3);
    EXPECT_EQ(levelManager::Instance->GraphNo, 2);
}

TEST(Layouts, EveryLayoutIsConnectedLargeEnoughAndFitsTheWidth) {
    // The largest piece count that the level bands can ask of each layout, by layout index.
    const int largest[] = {3, 4, 6, 9, 10, 12, 14, 15, 14, 19};
    const auto& layouts = game::board_layouts();
    ASSERT_EQ(layouts.size(), 10u);
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        EXPECT_TRUE(layouts[i].connected()) << i;
        // A layout with fewer nodes than its largest board would make the generator stop with an
        // error, so enlarging a band may call for a larger layout.
        EXPECT_GE(layouts[i].node_count(), largest[i]) << i;
        // The width runs from the centre of the first column to that of the last, plus half a unit
        // on each side, and must fit in the 6.1 units the camera shows in portrait.
        EXPECT_LE(static_cast<float>(layouts[i].cols - 1) * game::kNodeSpacing + 1.0f, 6.1f) << i;
    }
}

// The board in any window, portrait or landscape, and within a frame of the window turning or resizing to it:
// every node in use lies on the screen with half a node of margin, above the banner's strip and under no button,
// and the nodes' middle is the middle of the free area between the HUD's rows (its columns in landscape).
TEST(CameraFit, BoardsFitEveryWindowClearOfTheButtonsAndTheBannerStripAlsoAfterAResize) {
    struct Size {
        int w, h;
    };
    engine::Log::set_stderr_enabled(false);
    const Size sizes[] = {{360, 640},  {540, 960},  {1080, 1920}, {1440, 2560}, {720, 1560}, {1000, 1000}, {390, 844},
                          {1170, 2532}, {960, 540}, {1280, 720},  {1920, 1080}, {2560, 1440}, {1280, 1024}, {844, 390},
                          {2532, 1170}};
    for (Size sz : sizes)
        for (int level : {3, 85, 130}) // a small board, the widest layout (5 x 4) and the tallest (five rows)
            for (bool resized : {false, true}) {
                SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h) + " level " + std::to_string(level) +
                             (resized ? " after a turn" : ""));
                SessionOptions o;
                o.level = level;
                o.seed = 3;
                // A resized case opens with width and height swapped and turns to the wanted size
                // afterwards, so the checks below read the same for both cases.
                o.width = resized ? sz.h : sz.w; // the other way round first
                o.height = resized ? sz.w : sz.h;
                Session s(o);
                lab::Driver d(s);
                // Hidden directly, so the tutorial's own button is not among the buttons that must
                // stay clear of the board.
                if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel) lm->Tutorial_Panel->set_active(false);
                if (resized) s.app().platform().set_screen_size({sz.w, sz.h});
                // One single frame after the resize: the framing has to follow within it.
                s.app().frame();
                auto* cam = engine::Camera::main();
                ASSERT_TRUE(cam);
                auto j = d.dump();
                std::vector<engine::ScreenRect> buttons;
                for (auto& b : j["buttons"])
                    if (b["rect"].is_array())
                        buttons.push_back(engine::ScreenRect{b["rect"][0].get<float>(), b["rect"][1].get<float>(),
                                                             b["rect"][2].get<float>(), b["rect"][3].get<float>()});
                // Without any button the overlap check below would pass without testing anything.
                ASSERT_FALSE(buttons.empty());
                const float strip = static_cast<float>(sz.h) / 12.0f;
                // Starts from bounds that any node will narrow. They mean something only once a
                // node was seen, which the check for at least 3 nodes after the loop makes sure
                // of.
                float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f, spacing = 1e9f;
                int nodes = 0;
                for (engine::Transform* t : game::board::board_nodes(*game::Graph_Creation::Current)) {
                    // Only nodes carrying the tag of a piece are in use, and the others do not
                    // count towards the bounds or the centre.
                    if (!game::board::is_piece_tag(t->game_object().tag)) continue;
                    ++nodes;
                    const engine::Vec3 p = t->position();
                    const engine::Vec3 c = cam->world_to_screen(p);
                    // Half a node in pixels, found by projecting a point 0.55 units to the right
                    // and measuring the distance on the screen. This follows the camera's present
                    // size, whatever the window.
                    const float half = glm::distance(engine::Vec2(c), engine::Vec2(cam->world_to_screen(p + engine::Vec3(0.55f, 0, 0))));
                    spacing = std::min(spacing, 2.0f * half);
                    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
                    EXPECT_GE(c.x - half, -0.5f) << "node at " << c.x << "," << c.y;
                    // Screen heights count from the bottom, so the strip kept free for the banner
                    // is the lowest twelfth of the window. The half pixel allows for rounding.
                    EXPECT_GE(c.y - half, strip - 0.5f) << "node at " << c.x << "," << c.y << " reaches the banner's strip";
                    EXPECT_LE(c.x + half, static_cast<float>(sz.w) + 0.5f) << "node at " << c.x << "," << c.y;
                    EXPECT_LE(c.y + half, static_cast<float>(sz.h) + 0.5f) << "node at " << c.x << "," << c.y;
                    // The area tested against the buttons is a square with 80% of the node's
                    // reach, so a button may touch the outer margin but not the piece itself.
                    const engine::ScreenRect cell{c.x - half * 0.8f, c.y - half * 0.8f, half * 1.6f, half * 1.6f};
                    for (auto& b : buttons) {
                        // Two rectangles are apart when one ends before the other begins, on
                        // either axis. Edges that just touch count as apart.
                        const bool apart = b.x + b.w <= cell.x || cell.x + cell.w <= b.x || b.y + b.h <= cell.y || cell.y + cell.h <= b.y;
                        EXPECT_TRUE(apart) << "a button at " << b.x << "," << b.y << " covers the node at " << c.x << "," << c.y;
                    }
                }
                EXPECT_GE(nodes, 3);
                auto* framing = s.engine().find_objects_of_type<game::Board_Framing>().front();
                const engine::ScreenRect area = framing->Area();
                EXPECT_NEAR(0.5f * (x0 + x1), area.x + 0.5f * area.w, 2.0f) << "centred across on the nodes in use";
                // Up and down allows 3% of the area's height on top of the 2 pixels: an area 500
                // pixels high gives 17.
                EXPECT_NEAR(0.5f * (y0 + y1), area.y + 0.5f * area.h, 0.03f * area.h + 2.0f) << "centred up and down";
                // A phone turned to landscape draws pieces at least as large as it did before this layout (28 CSS px).
                if (sz.w == 844) {
                    EXPECT_GE(spacing, 40.0f);
                }
            }
    engine::Log::set_stderr_enabled(true);
}

// The finished sandwich stands in the middle of the free area, whatever the layout (the scene's origin, where the
// plate stood, is off the middle on the first levels' layouts), and a tall one stays clear of the level's number.
TEST(CameraFit, ThePlateStandsInTheMiddleAndATallSandwichUnderTheLevelsNumber) {
    engine::Log::set_stderr_enabled(false);
    // One phone size held upright and on its side, each with levels that lead to layouts of
    // different shapes.
    for (glm::ivec2 size : {glm::ivec2{390, 844}, glm::ivec2{844, 390}})
        for (int level : {0, 4, 9, 14, 60, 130, 199}) {
            SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y) + " level " + std::to_string(level));
            SessionOptions o;
            o.level = level;
            o.seed = 3;
            o.width = size.x;
            o.height = size.y;
            Session s(o);
            lab::Driver d(s);
            if (auto lm = levelManager::Instance; lm && lm->Tutorial_Panel) lm->Tutorial_Panel->set_active(false);
            s.app().frame();
            auto* play = s.engine().find_objects_of_type<game::Sandwich_Behavior>().front();
            // Plays the whole solution. If none were found the loop would do nothing, and the
            // check for the plate below would fail.
            for (auto& m : game::board::solve(s.position()).moves) {
                d.swipe(m.col, m.row, game::board::dir_name(m.dir), 60);
                // Waits for the move to land, for at most 600 frames, so a stuck animation cannot
                // hang the test.
                for (int i = 0; i < 600 && !play->Is_InputEnabled; ++i) s.app().frame();
            }
            s.app().frames(3);
            ASSERT_TRUE(play->Plate && play->Plate->game_object().active_self()) << "the sandwich is on its plate";
            auto* cam = engine::Camera::main();
            const engine::ScreenRect area = s.engine().find_objects_of_type<game::Board_Framing>().front()->Area();
            const engine::Vec3 at = cam->world_to_screen(play->Plate->position());
            EXPECT_NEAR(at.x, area.x + 0.5f * area.w, 2.0f) << "centred across";
            EXPECT_NEAR(at.y, area.y + 0.5f * area.h, 2.0f) << "centred up and down";
            // Looks for the highest point of the sandwich, starting from the plate itself. Each
            // active child counts with 0.3 units added above its position, to allow for its
            // thickness.
            float top = at.y;
            for (engine::Transform* t : play->Plate->children())
                if (t->game_object().active_self())
                    top = std::max(top, cam->world_to_screen(t->position() + engine::Vec3(0.0f, 0.3f, 0.0f)).y);
            const engine::ScreenRect counter = s.engine().find("LevelPlate")->get_component<engine::UiRect>()->rect();
            // Screen heights grow upwards, so counter.y is the lower edge of the number's plate
            // and the sandwich must end below it. In landscape the number does not bound the
            // height, and the top of the screen is the limit.
            if (size.x < size.y) EXPECT_LT(top, counter.y) << "the sandwich's top runs into the level's number";
            else EXPECT_LT(top, static_cast<float>(size.y)) << "the sandwich's top leaves the screen";
        }
    engine::Log::set_stderr_enabled(true);
}

// Stored values are outside input: a planted or damaged level index opens a board inside the level range.
TEST(LevelSetup, AStoredLevelOutsideItsRangeOpensTheNearestLevelsBoard) {
    engine::Log::set_stderr_enabled(false);
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    const fs::path dir = fs::temp_directory_path() / ("snackstack-stored-level-" + std::to_string(::getpid()));
    struct Case {
        int stored;
        const char* shown;
    };
    // The stored index is held between 0 and 1,000,000 and shown one higher. The largest int
    // therefore reads "1000001", both negative values read "1", and 41 passes unchanged as "42".
    for (const Case& c : {Case{std::numeric_limits<int>::max(), "1000001"}, Case{std::numeric_limits<int>::min(), "1"},
                          Case{-1, "1"}, Case{41, "42"}}) {
        SCOPED_TRACE(c.stored);
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before the session reads it.
        std::ofstream(dir / "prefs.txt") << engine::encode_prefs({{"MySelected_Level", c.stored}});
        // No level is set in the options, so the session has to take the stored one.
        SessionOptions o;
        o.data_dir = dir.string();
        o.seed = 5;
        Session s(o);
        auto lm = levelManager::Instance;
        ASSERT_TRUE(lm);
        ASSERT_TRUE(lm->DisplayLevel_Text);
        EXPECT_EQ(lm->DisplayLevel_Text->text, c.shown);
        auto j = s.generate_json();
        // Asks for at least one piece, because the comparison that follows would also hold for an
        // empty board.
        EXPECT_GT(j["total_items"].get<int>(), 0);
        EXPECT_EQ(static_cast<int>(j["pieces"].size()), j["total_items"].get<int>()) << "the board is filled";
    }
    fs::remove_all(dir);
}

TEST(StoredValues, EveryNumberIsReadInsideItsRange) {
    using game::keys::read_float;
    using game::keys::read_int;
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    // The stored level and the level in a board code share one upper limit. If they differed, a
    // board could be opened by code that the preferences could not keep.
    EXPECT_EQ(game::keys::range_of(game::keys::MySelected_Level).max, game::board::k_max_level)
        << "as far as board codes and links go";
    struct Case {
        const char* key;
        int stored, read;
    };
    // Values outside a range move to its nearest end and values inside stay as they are. The tops
    // of 4 slices and 14 extras match the largest counts of the level bands. The last two rows,
    // Music and Unlocked_3, come back exactly as stored.
    const Case cases[] = {
        {"MySelected_Level", kMax, 1'000'000}, {"MySelected_Level", kMin, 0},   {"MySelected_Level", 7, 7},
        {"MyBalance", kMax, 1'000'000'000},     {"MyBalance", -5, 0},            {"MyBalance", 250, 250},
        {"Max_Slice", 0, 2},                     {"Max_Slice", kMax, 4},          {"AddOns", -1, 0},
        {"AddOns", 99, 14},                      {"Unlocked_ItemCount", kMin, 0}, {"MySelected_Item", kMax, 10'000},
        {"MySelected_Mode", -3, 0},              {"Music", kMin, kMin},           {"Unlocked_3", 5, 5},
    };
    for (const Case& c : cases) {
        // Each case gets its own store in memory holding just this one key, so no file and no
        // other value plays a part.
        engine::PrefStore prefs(std::make_unique<engine::MemoryPrefBackend>(engine::PrefMap{{c.key, c.stored}}));
        EXPECT_EQ(read_int(prefs, c.key), c.read) << c.key << " " << c.stored;
    }
    // Not a number, infinite, negative and far too large: values that a damaged file could hold
    // and that would leave the camera without a usable size.
    for (float stored : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -4.0f, 1e30f}) {
        engine::PrefStore prefs(std::make_unique<engine::MemoryPrefBackend>(engine::PrefMap{{"CameraSize", stored}}));
        const float v = read_float(prefs, "CameraSize");
        // Comparisons with NaN are false, so a NaN that came through the read would fail here
        // along with values out of range.
        EXPECT_TRUE(v >= 0.0f && v <= 1000.0f) << stored << " read as " << v;
    }
}
