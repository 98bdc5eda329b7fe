// The board layouts. Each is connected and holds at least the largest piece count its band draws;
// five columns at 1.1 units stay inside the 6.1-unit width the camera shows.
#include "game/scenes/board_layouts.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/random.h"
#include "game/board/engine_draw.h"

namespace game {
namespace {

// One block per layout (index 0 first), separated by blank lines.
constexpr const char* kLayouts = R"(
###
###

####
####

###
###
###

####
####
####

.##.
####
####
####

####
####
####
####

.####
#####
#####
.###.

#####
#####
#####
#####

#####
##.##
#####
.###.

.###.
#####
#####
#####
.###.
)";

std::vector<BoardLayout> parse() {
    std::vector<BoardLayout> out;
    // Split by hand: a string stream here would bring iostreams and their locale into the browser build.
    std::string_view text(kLayouts);
    BoardLayout cur;
    auto flush = [&] {
        if (cur.grid.empty()) return;
        cur.rows = static_cast<int>(cur.grid.size());
        out.push_back(cur);
        cur = BoardLayout{};
    };
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string line(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (line.empty()) {
            flush();
            continue;
        }
        cur.cols = std::max(cur.cols, static_cast<int>(line.size()));
        cur.grid.push_back(line);
    }
    flush();
    return out;
}

} // namespace

int BoardLayout::node_count() const {
    int n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) n += has(c, r) ? 1 : 0;
    return n;
}

bool BoardLayout::connected() const {
    std::vector<char> seen(static_cast<std::size_t>(rows * cols), 0);
    std::vector<std::pair<int, int>> todo;
    for (int r = 0; r < rows && todo.empty(); ++r)
        for (int c = 0; c < cols && todo.empty(); ++c)
            if (has(c, r)) todo.emplace_back(c, r);
    int reached = 0;
    while (!todo.empty()) {
        auto [c, r] = todo.back();
        todo.pop_back();
        if (!has(c, r)) continue;
        auto& s = seen[static_cast<std::size_t>(r * cols + c)];
        if (s) continue;
        s = 1;
        ++reached;
        todo.insert(todo.end(), {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}});
    }
    return reached == node_count();
}

const std::vector<BoardLayout>& board_layouts() {
    static const std::vector<BoardLayout> layouts = parse();
    return layouts;
}

std::optional<CodeBoard> board_of_code(const board::BoardCode& code, const board::GeneratorOptions& options) {
    engine::Random random(code.seed);
    board::EngineDraw draw(random);
    auto rules = board::level_rules(code.level, draw);
    if (!rules) return std::nullopt;
    const auto& layouts = board_layouts();
    if (rules->layout < 0 || rules->layout >= static_cast<int>(layouts.size())) return std::nullopt;
    // One copy of each layout's cells: the lab asks for hundreds of thousands of boards.
    static const std::vector<board::Position> cells = [&] {
        std::vector<board::Position> out;
        for (const BoardLayout& l : layouts) out.push_back(board::layout_cells(l.grid));
        return out;
    }();
    return CodeBoard{*rules, board::generate(rules->slices, rules->addons, cells[static_cast<std::size_t>(rules->layout)],
                                             draw, options)};
}

} // namespace game
