// What a player sees is what a finger takes, on real boards of several bands at both phone sizes: along the
// solver's route, and after undoing each move, every stack shows a finger of itself, a swipe from its press point
// moves it, press points lie a finger apart, the hint's arrow is nearest the stack it names, and every frame of a
// jump shows every piece in the dump and in the grid.
#include <gtest/gtest.h>

#include "engine/log.h"
#include "tools/lab_views.h"

namespace {

struct Screen {
    int w, h;
};

TEST(Views, EveryStackShowsAndTakesAPressAlongTheRouteAndAfterEachUndo) {
    engine::Log::set_stderr_enabled(false);
    // Small first boards, the middle bands, the five-by-four layout and boards of level 150 and beyond.
    const std::vector<std::pair<int, std::uint64_t>> boards = {{6, 1},   {20, 2},  {26, 1},  {45, 2}, {85, 1},
                                                                {96, 907797}, {150, 1}, {160, 2}, {201, 1}};
    for (Screen sz : {Screen{390, 844}, Screen{844, 390}}) {
        SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
        lab::ViewAuditOptions o;
        o.width = sz.w;
        o.height = sz.h;
        const lab::ViewAudit a = lab::audit_views(boards, o);
        EXPECT_EQ(a.boards, static_cast<int>(boards.size()));
        EXPECT_GT(a.positions, 10 * a.boards) << "the routes were walked, undo and all";
        EXPECT_EQ(a.hidden_positions, 0) << a.json().dump();
        EXPECT_EQ(a.unreachable, 0) << a.json().dump();
        EXPECT_EQ(a.close_pairs, 0) << a.json().dump();
        EXPECT_EQ(a.hint_astray, 0) << a.json().dump();
        EXPECT_EQ(a.incomplete, 0) << a.json().dump();
        EXPECT_GE(a.smallest_share, 1.0f);
    }
    engine::Log::set_stderr_enabled(true);
}

} // namespace
