// The lab's session: scene set-up and reads of the real scene objects.
#include "tools/lab_session.h"

#include <cstdlib>
#include <utility>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/prefs.h"
#include "game/board/graph_information.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/level/camera_properties_check.h"
#include "game/level/board_framing.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"
#include "game/scenes/build_table.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"

namespace lab {
using game::GraphInformation;

// Starts one headless game run and answers questions about it from the live game objects. The
// constructor builds the app over a file or in-memory store, starts the run and plays one frame,
// so the queries find a scene that has already woken. They go through the level manager, the game
// manager, the play component and the main camera at each call instead of keeping copies, so an
// answer holds only until the game moves on. Where one of those is absent, the queries return
// null, empty or default values.
std::string json_text(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

Session::Session(const SessionOptions& o) {
    // What the store's load and the first scene's wake log, for the first dump.
    engine::LogCapture start;
    game::reset_run_state();
    std::unique_ptr<engine::PrefBackend> backend;
    std::string dir = o.data_dir;
    // A given `data_dir` wins over the temporary one. With neither, `backend` stays null.
    if (dir.empty() && o.temp_data_dir) {
        char tmpl[] = "/tmp/snackstack-lab-XXXXXX";
        // mkdtemp rewrites the X's in place, so the template must be a writable array. On failure
        // it returns null and `dir` stays empty. Only a folder made here gets into `temp_dir_`, so
        // the destructor never deletes a caller's `data_dir`.
        if (char* made = mkdtemp(tmpl)) temp_dir_ = dir = made;
    }
    if (!dir.empty()) backend = std::make_unique<engine::FilePrefBackend>(dir);
    app_ = std::make_unique<platform::HeadlessApp>(game::make_build_table(), std::move(backend),
                                                   glm::ivec2{o.width, o.height});
    game::start_run(engine(), o.scene, o.level, o.seed, o.level_from);
    app_->frame();
    start_log_ = start.take_texts();
}

std::vector<std::string> Session::take_start_log() { return std::exchange(start_log_, {}); }

Session::~Session() {
    // Members would be destroyed only after this body, so the app is dropped by hand first: its
    // file store must not outlive the folder removed below.
    app_.reset();
    if (!temp_dir_.empty()) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the process.
        std::filesystem::remove_all(temp_dir_, ec);
    }
}

game::Graph_Creation* Session::generator() const {
    auto lm = game::levelManager::Instance;
    if (!lm) return nullptr;
    // A negative GraphNo wraps to a huge index here, so the single range test below rejects both
    // ends.
    auto n = static_cast<std::size_t>(lm->GraphNo);
    if (n >= lm->Graph.size() || !lm->Graph[n]) return nullptr;
    return lm->Graph[n]->get_component<game::Graph_Creation>();
}


namespace {
game::Sandwich_Behavior* play_of(engine::Engine& e) {
    auto v = e.find_objects_of_type<game::Sandwich_Behavior>();
    return v.empty() ? nullptr : v.front();
}
} // namespace

std::vector<game::VisiblePart> Session::visible_parts() const {
    auto* cam = engine::Camera::main();
    auto* play = play_of(engine::Engine::current());
    if (!cam || !play) return {};
    return game::visible_parts(*cam, play->drawn_stacks(), game::part_step(engine::Engine::current().screen_size()));
}

std::optional<engine::Vec2> Session::cell_screen_point(int col, int row, bool* pressable) const {
    // Cleared first, so every early return below leaves it false.
    if (pressable) *pressable = false;
    const auto& session = game::Game_Manager::Instance().Session;
    if (!session.active()) return std::nullopt;
    const int cell = session.position().find_cell(col, row);
    if (cell < 0) return std::nullopt;
    for (const game::VisiblePart& v : visible_parts())
        if (v.cell == cell) {
            if (pressable) *pressable = v.shown;
            // A hidden stack still gets a point, the middle of its drawn rectangle: x 100, width
            // 40 gives 120.
            return v.shown ? v.press : engine::Vec2(v.drawn.x + 0.5f * v.drawn.w, v.drawn.y + 0.5f * v.drawn.h);
        }
    // No stack there: where its cell's node stands.
    auto* play = play_of(engine::Engine::current());
    auto* cam = engine::Camera::main();
    const engine::Transform* node = play ? play->node_of_cell(cell).get() : nullptr;
    if (!node || !cam || !node->parent()) return std::nullopt;
    // The home spot is in the space of the node's parent, so the parent's matrix takes it to the
    // world; the 1 in w makes the translation count.
    const engine::Vec3 at = cam->world_to_screen(engine::Vec3(node->parent()->world_matrix() * engine::Vec4(play->home_of(cell), 1.0f)));
    return engine::Vec2(at.x, at.y);
}

std::vector<StackView> Session::stacks(bool press_points) const {
    std::vector<StackView> out;
    const auto& session = game::Game_Manager::Instance().Session;
    auto* play = play_of(engine::Engine::current());
    auto* cam = engine::Camera::main();
    if (!session.active() || !play) return out;
    const std::vector<game::VisiblePart> parts = press_points ? visible_parts() : std::vector<game::VisiblePart>{};
    const game::board::Position& at = session.position();
    // `c` is the cell index that the visible parts and `stack_nodes` are matched by. Empty cells
    // are skipped, so an index into `out` is not a cell index.
    for (std::size_t c = 0; c < at.cells.size(); ++c) {
        const game::board::Cell& cell = at.cells[c];
        if (cell.stack.empty()) continue;
        StackView v;
        v.col = cell.col;
        v.row = cell.row;
        for (game::board::Kind k : cell.stack) v.kinds.emplace_back(game::board::tag_of(k));
        for (const game::VisiblePart& p : parts)
            if (p.cell == static_cast<int>(c)) {
                v.shown = p.shown;
                v.press = v.screen = p.press;
                v.side = p.side;
            }
        const std::vector<engine::Transform*> nodes = play->stack_nodes(static_cast<int>(c));
        if (cam && !nodes.empty()) {
            const engine::Vec3 u = cam->world_to_screen(nodes.back()->position());
            v.top = {u.x, u.y};
        }
        out.push_back(std::move(v));
    }
    return out;
}

game::board::Position Session::position() const {
    const auto& session = game::Game_Manager::Instance().Session;
    return session.active() ? session.position() : scene_position();
}

game::board::Position Session::scene_position() const {
    auto* gen = generator();
    return gen ? game::board::read_board(*gen) : game::board::Position{};
}

nlohmann::json Session::generate_json() const {
    nlohmann::json j;
    auto lm = game::levelManager::Instance;
    j["level"] = lm ? lm->level_id : game::keys::read_int(engine::Engine::current().prefs(), game::keys::MySelected_Level);
    j["layout"] = lm ? lm->GraphNo : -1;
    j["max_slice"] = lm ? lm->Max_Slice : 0;
    j["addons"] = lm ? lm->AddOns : 0;
    j["total_items"] = game::Game_Manager::Instance().Total_Items;
    auto* cam = engine::Camera::main();
    j["camera_size"] = cam ? cam->orthographic_size : 0.0f;
    nlohmann::json pieces = nlohmann::json::array();
    if (auto* gen = generator()) {
        int order = 0;
        for (auto& node : gen->ActiveItems) {
            // Null entries use up no order number: item, null, item come out as 0 and 1.
            if (!node) continue;
            auto* cell = node->game_object().get_component<game::BoardCell>();
            pieces.push_back({{"cell", {cell ? cell->col : -1, cell ? cell->row : -1}},
                              {"kind", node->game_object().tag},
                              {"order", order++}});
        }
    }
    j["pieces"] = pieces;
    return j;
}

} // namespace lab
