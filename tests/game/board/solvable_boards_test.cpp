// Every generated board can be finished: a draw the solver proves hopeless is taken back and drawn again.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/log.h"
#include "game/board/graph_creation.h"
#include "game/rules/solver.h"
#include "tools/lab_session.h"

namespace {
using game::Graph_Creation;
using game::board::solve;

// Sets how many times a hopeless draw may be drawn again, for the life of one test.
struct RedrawLimit {
    int saved = Graph_Creation::redraw_limit;
    explicit RedrawLimit(int n) { Graph_Creation::redraw_limit = n; }
    ~RedrawLimit() { Graph_Creation::redraw_limit = saved; }
};

int count_lines(const std::vector<std::string>& log, const std::string& text) {
    return static_cast<int>(std::count(log.begin(), log.end(), text));
}

struct Draw {
    int level;
    std::uint64_t seed;
};
// First draws that cannot be finished, from both bands that have them.
constexpr Draw kHopeless[] = {{60, 61}, {50, 251}, {79, 1282}, {80, 56}, {99, 1066}};

lab::Session open(const Draw& d) {
    lab::SessionOptions o;
    o.level = d.level;
    o.seed = d.seed;
    return lab::Session(o);
}

} // namespace

TEST(SolvableBoards, AHopelessFirstDrawIsProvenSoWhenKept) {
    RedrawLimit none(0);
    engine::Log::set_stderr_enabled(false);
    for (const Draw& d : kHopeless) {
        SCOPED_TRACE("level " + std::to_string(d.level) + " seed " + std::to_string(d.seed));
        engine::LogCapture log;
        lab::Session s = open(d);
        ASSERT_NE(s.generator(), nullptr);
        EXPECT_EQ(s.generator()->draws(), 1);
        const auto result = solve(s.position());
        EXPECT_FALSE(result.solved);
        EXPECT_TRUE(result.stats.exhaustive);
        EXPECT_EQ(count_lines(log.texts(), "board 1 unsolvable after 0 draws again: kept"), 1);
    }
    engine::Log::set_stderr_enabled(true);
}

TEST(SolvableBoards, AHopelessDrawIsDrawnAgainFromTheSameSequenceAndTheNewBoardIsSound) {
    for (const Draw& d : kHopeless) {
        SCOPED_TRACE("level " + std::to_string(d.level) + " seed " + std::to_string(d.seed));
        std::string first;
        {
            engine::LogCapture log;
            lab::Session s = open(d);
            auto* gen = s.generator();
            ASSERT_NE(gen, nullptr);
            ASSERT_GE(gen->draws(), 2);
            const auto texts = log.texts();
            for (int n = 1; n < gen->draws(); ++n)
                EXPECT_EQ(count_lines(texts, "board " + std::to_string(n) + " unsolvable, drawn again"), 1);
            EXPECT_EQ(
                count_lines(texts, "board " + std::to_string(gen->draws()) + " unsolvable, drawn again"), 0);
            EXPECT_TRUE(solve(s.position()).solved);

            // The board that stays is one the rules could have drawn: every count, one piece per kept node,
            // and nothing of the taken-back draw left in the scene.
            const auto j = s.generate_json();
            const int total = j["total_items"];
            EXPECT_EQ(total, 2 * j["max_slice"].get<int>() - 1 + j["addons"].get<int>());
            ASSERT_EQ(static_cast<int>(j["pieces"].size()), total);
            int slices = 0;
            for (const auto& p : j["pieces"])
                slices += p["kind"] == "Slice" ? 1 : 0;
            EXPECT_EQ(slices, j["max_slice"].get<int>());
            EXPECT_EQ(gen->transform().child_count(), total);
            for (auto* node : gen->transform().children()) {
                ASSERT_EQ(node->child_count(), 1);
                EXPECT_EQ(node->child(0)->game_object().tag, node->game_object().tag);
                EXPECT_EQ(node->game_object().name, node->game_object().tag);
            }
            int pieces_in_scene = 0;
            for (const auto& o : s.engine().scenes().active_scene()->objects())
                if (o->active_in_hierarchy() && (o->tag == "Slice" || o->tag == "Item")) ++pieces_in_scene;
            EXPECT_EQ(pieces_in_scene, 2 * total) << "each kept node and its piece, nothing more";

            first = j.dump();
        }
        // The same arguments still give the same board.
        EXPECT_EQ(open(d).generate_json().dump(), first);
    }
}
