// The level generator: boards pinned by their code, from the scene and from the plain function alike.
#include <gtest/gtest.h>

#include <string>

#include "engine/log.h"
#include "game/scenes/board_layouts.h"
#include "tools/lab_session.h"

namespace {

// Layout, counts, then every piece in placement order as col,row and S or I.
std::string scene_board(int level, std::uint64_t seed) {
    // Level and seed are the only options set here, so everything else about the session keeps its
    // defaults and the board depends on the code alone.
    lab::SessionOptions o;
    o.level = level;
    o.seed = seed;
    // A new session for each call, so no row of the table inherits a board from the row before it.
    lab::Session s(o);
    const nlohmann::json j = s.generate_json();
    // The third number is not the ingredient count: the row for 0-1 reads "0 2 0 | 0,1S 1,1S
    // 1,0I", with no addons and still one ingredient.
    std::string out = std::to_string(j["layout"].get<int>()) + " " + std::to_string(j["max_slice"].get<int>()) + " " +
                      std::to_string(j["addons"].get<int>()) + " |";
    // The order of the pieces is part of the result, since the whole string is compared: the same
    // cells filled in another order fail the test. Any kind other than "Slice" is written as I.
    for (const auto& p : j["pieces"])
        out += " " + std::to_string(p["cell"][0].get<int>()) + "," + std::to_string(p["cell"][1].get<int>()) +
               (p["kind"] == "Slice" ? "S" : "I");
    return out;
}

// The same, from the functions alone.
std::string function_board(int level, std::uint64_t seed) {
    const auto b = game::board_of_code({level, seed});
    // No pinned board reads "none", so a code that yields no board shows up as a mismatch instead
    // of an empty optional being read.
    if (!b) return "none";
    std::string out = std::to_string(b->rules.layout) + " " + std::to_string(b->rules.slices) + " " +
                      std::to_string(b->rules.addons) + " |";
    // The placed entries are indices into the cells of this layout, so the cells must come from
    // the grid the rules chose before col and row can be looked up.
    const game::board::Position layout = game::board::layout_cells(game::board_layouts()[static_cast<std::size_t>(b->rules.layout)].grid);
    // placed and placed_kind run in parallel: entry i of one belongs to entry i of the other.
    for (std::size_t i = 0; i < b->board.placed.size(); ++i) {
        const game::board::Cell& cell = layout.cells[static_cast<std::size_t>(b->board.placed[i])];
        out += " " + std::to_string(cell.col) + "," + std::to_string(cell.row) +
               (b->board.placed_kind[i] == game::board::Kind::Slice ? "S" : "I");
    }
    return out;
}

// One board code, level and seed, with the exact text both functions above must produce for it.
struct Pinned {
    int level;
    // The full 64 bits are needed: the last row uses 18446744073709551615, the largest value the
    // type holds.
    std::uint64_t seed;
    const char* board;
};

// Taken from the game as it built boards before the generator became a function: the same codes must keep
// giving the same boards, cell for cell (60-61 is drawn again before it is kept).
const Pinned kPinned[] = {
    {0, 1ull, "0 2 0 | 0,1S 1,1S 1,0I"},
    {0, 7ull, "0 2 0 | 0,0S 0,1S 1,1I"},
    {4, 3ull, "0 2 0 | 2,1S 2,0S 1,0I"},
    {5, 2ull, "1 2 1 | 1,0S 0,0S 0,1I 1,1I"},
    {9, 11ull, "1 2 1 | 1,1S 0,1S 0,0I 1,0I"},
    {10, 5ull, "2 2 3 | 2,1S 2,2S 1,2I 1,1I 1,0I 0,0I"},
    {14, 100ull, "2 2 3 | 0,0S 0,1S 0,2I 1,2I 1,1I 2,1I"},
    {15, 91ull, "3 3 4 | 0,1S 0,0S 1,0I 1,1I 2,1S 2,0I 3,0I 3,1I 3,2I"},
    {25, 4ull, "3 3 4 | 3,2S 2,2S 1,2I 1,1I 0,1S 0,2I 3,1I 3,0I 2,0I"},
    {26, 951ull, "4 3 5 | 0,2S 0,1S 1,1I 1,2I 2,2S 2,1I 3,1I 3,2I 3,3I 2,3I"},
    {36, 8ull, "4 3 5 | 2,1S 2,0S 1,0I 1,1I 1,2S 2,2I 2,3I 3,3I 3,2I 3,1I"},
    {37, 160ull, "5 3 7 | 0,1S 0,0S 1,0I 1,1I 2,1S 2,2I 2,3I 3,3I 3,2I 3,1I 3,0I 2,0I"},
    {49, 12ull, "5 3 7 | 0,0S 1,0S 1,1I 2,1I 2,0S 3,0I 3,1I 3,2I 2,2I 1,2I 0,2I 0,1I"},
    {50, 33ull, "6 4 5 | 1,0S 2,0S 3,0I 4,0I 4,1S 4,2S 3,2I 3,3I 2,3I 2,2I 2,1I 3,1I"},
    {60, 61ull, "6 4 5 | 0,1S 1,1S 2,1I 2,2I 1,2S 1,3S 2,3I 3,3I 3,2I 3,1I 3,0I 4,0I"},
    {67, 406ull, "6 4 5 | 0,1S 1,1S 1,0I 2,0I 2,1S 3,1S 3,0I 4,0I 4,1I 4,2I 3,2I 2,2I"},
    {79, 2ull, "6 4 5 | 3,0S 2,0S 2,1I 2,2I 2,3S 3,3S 3,2I 4,2I 4,1I 3,1I 1,1I 0,1I"},
    {80, 17ull, "7 4 5 | 0,2S 0,3S 1,3I 1,2I 1,1S 0,1S 0,0I 1,0I 2,0I 2,1I 3,1I 3,2I"},
    {83, 624ull, "7 4 8 | 0,1S 1,1S 2,1I 2,0I 1,0S 0,0S 1,2I 2,2I 3,2I 3,1I 4,1I 4,2I 4,3I 3,3I 2,3I"},
    {99, 999ull, "7 4 6 | 3,2S 2,2S 1,2I 1,1I 1,0S 2,0S 3,0I 4,0I 4,1I 3,1I 2,1I 3,3I 2,3I"},
    {100, 796ull, "8 3 8 | 2,0S 3,0S 4,0I 4,1I 3,1S 3,2I 4,2I 3,3I 2,3I 2,2I 1,2I 1,1I 0,1I"},
    {124, 6ull, "8 3 9 | 4,1S 4,2S 3,2I 3,1I 3,0S 2,0I 1,0I 1,1I 1,2I 0,2I 0,1I 0,0I 1,3I 2,3I"},
    {125, 44ull, "9 3 6 | 4,3S 3,3S 3,2I 2,2I 2,3S 1,3I 1,4I 2,4I 3,4I 3,1I 2,1I"},
    {138, 868ull, "9 3 10 | 0,1S 1,1S 2,1I 2,2I 1,2S 1,3I 1,4I 2,4I 3,4I 3,3I 4,3I 4,2I 4,1I 3,1I 3,2I"},
    {140, 3ull, "9 3 11 | 0,1S 1,1S 1,2I 0,2I 0,3S 1,3I 2,3I 3,3I 3,2I 2,2I 2,1I 3,1I 4,1I 4,2I 4,3I 1,0I"},
    {159, 70ull, "9 2 11 | 3,1S 3,2S 4,2I 4,1I 2,2I 2,3I 1,3I 0,3I 0,2I 1,2I 1,1I 2,1I 2,0I 1,0I"},
    {160, 9ull, "9 2 6 | 0,3S 1,3S 1,2I 0,2I 0,1I 1,1I 1,0I 2,0I 2,1I"},
    {179, 300ull, "9 2 11 | 4,1S 4,2S 3,2I 3,1I 3,0I 2,0I 2,1I 1,1I 0,1I 0,2I 1,2I 2,2I 2,3I 2,4I"},
    {180, 83ull, "9 3 10 | 3,0S 2,0S 2,1I 3,1I 3,2S 2,2I 2,3I 2,4I 1,4I 1,3I 1,2I 0,2I 0,3I 3,4I 3,3I"},
    {199, 1ull, "9 3 6 | 1,3S 1,4S 2,4I 3,4I 3,3S 4,3I 4,2I 3,2I 3,1I 3,0I 2,0I"},
    {200, 5ull, "9 3 9 | 3,1S 2,1S 2,0I 3,0I 3,2S 4,2I 4,3I 3,3I 3,4I 2,4I 2,3I 2,2I 1,2I 1,1I"},
    {259, 83ull, "9 3 11 | 3,0S 2,0S 2,1I 3,1I 3,2S 2,2I 2,3I 2,4I 1,4I 1,3I 1,2I 0,2I 0,3I 3,4I 3,3I 4,3I"},
    {299, 1000ull, "9 3 2 | 3,4S 3,3S 3,2I 2,2I 2,1S 3,1I 4,1I"},
    {1000, 123456ull, "9 3 11 | 3,1S 3,2S 2,2I 2,3I 1,3S 0,3I 0,2I 1,2I 1,1I 2,1I 2,0I 3,0I 2,4I 3,4I 3,3I 4,3I"},
    {999999, 18446744073709551615ull, "9 3 13 | 2,3S 3,3S 3,4I 2,4I 1,4S 1,3I 1,2I 2,2I 2,1I 3,1I 4,1I 4,2I 4,3I 0,3I 0,2I 0,1I 1,1I 1,0I"},
};

} // namespace

TEST(Generator, PinnedBoardCodesGiveTheSameBoardsInTheScene) {
    // Logging stays off while the sessions run. The loop uses EXPECT, which carries on after a
    // mismatch; an ASSERT would leave the test early and skip switching it back on.
    engine::Log::set_stderr_enabled(false);
    for (const Pinned& p : kPinned) EXPECT_EQ(scene_board(p.level, p.seed), p.board) << p.level << "-" << p.seed;
    engine::Log::set_stderr_enabled(true);
}


// Checks against the same table as the scene test, so the scene and the plain function are also
// held equal to each other.
TEST(Generator, PinnedBoardCodesGiveTheSameBoardsFromTheFunctions) {
    for (const Pinned& p : kPinned) {
        EXPECT_EQ(function_board(p.level, p.seed), p.board) << p.level << "-" << p.seed;
        const auto b = game::board_of_code({p.level, p.seed});
        // ASSERT, because the next line reads through the optional.
        ASSERT_TRUE(b);
        // Compares two truths, so it fails both ways: 60-61 must have needed more than one draw,
        // and every other code must not, even if its board still matches.
        EXPECT_EQ(b->board.draws > 1, p.level == 60 && p.seed == 61) << p.level << "-" << p.seed;
    }
}
