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
#include "game/level/level_manager.h"
#include "game/scenes/build_table.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/start_run.h"

namespace lab {
using game::GraphInformation;

std::string json_text(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

Session::Session(const SessionOptions& o) {
    // What the store's load and the first scene's wake log, for the first dump.
    engine::LogCapture start;
    game::reset_run_state();
    std::unique_ptr<engine::PrefBackend> backend;
    std::string dir = o.data_dir;
    if (dir.empty() && o.temp_data_dir) {
        char tmpl[] = "/tmp/snackstack-lab-XXXXXX";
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
    app_.reset();
    if (!temp_dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temp_dir_, ec);
    }
}

namespace {
std::vector<engine::Transform*> nodes_of(const game::Graph_Creation* gen) {
    return gen ? game::board::board_nodes(*gen) : std::vector<engine::Transform*>{};
}
} // namespace

game::Graph_Creation* Session::generator() const {
    auto lm = game::levelManager::Instance;
    if (!lm) return nullptr;
    auto n = static_cast<std::size_t>(lm->GraphNo);
    if (n >= lm->Graph.size() || !lm->Graph[n]) return nullptr;
    return lm->Graph[n]->get_component<game::Graph_Creation>();
}


std::optional<engine::Vec2> Session::cell_screen_point(int col, int row, bool* pressable) const {
    if (pressable) *pressable = true;
    auto* cam = engine::Camera::main();
    if (!cam) return std::nullopt;
    for (auto* t : nodes_of(generator())) {
        auto* cell = t->game_object().get_component<game::BoardCell>();
        if (cell && cell->col == col && cell->row == row) {
            const engine::Vec3 s = cam->world_to_screen(t->position());
            const engine::Vec2 base(s.x, s.y);
            // Where a press picks this stack: its node, unless a tall stack in front is drawn over it; then a
            // point further up its own stack (a tall one reaches into the row above).
            auto* info = t->game_object().get_component<GraphInformation>();
            engine::Vec2 top = base;
            if (info && !info->ObjStack.empty() && info->ObjStack.back()) {
                const engine::Vec3 u = cam->world_to_screen(info->ObjStack.back()->position());
                top = {u.x, u.y};
            }
            std::vector<engine::Vec2> spots;
            for (float f : {0.0f, 1.0f, 0.5f, 0.25f, 0.75f}) spots.push_back(base + (top - base) * f);
            // Or the far half of its own cell, above a front stack's top.
            for (float dz : {0.2f, 0.35f, 0.45f}) {
                const engine::Vec3 far = cam->world_to_screen(info && !info->ObjStack.empty() && info->ObjStack.back()
                                                                  ? info->ObjStack.back()->position() + engine::Vec3(0, 0, dz)
                                                                  : t->position() + engine::Vec3(0, 0, dz));
                spots.emplace_back(far.x, far.y);
            }
            for (const engine::Vec2& at : spots) {
                const auto hit = engine::Engine::current().physics().raycast(cam->screen_point_to_ray(at), 100.0f);
                if (hit && hit->transform && &hit->transform->game_object() == &t->game_object()) return at;
            }
            if (pressable) *pressable = false; // hidden behind a taller stack in front
            return base;
        }
    }
    return std::nullopt;
}

std::vector<StackView> Session::stacks() const {
    std::vector<StackView> out;
    auto* cam = engine::Camera::main();
    for (auto* t : nodes_of(generator())) {
        auto* info = t->game_object().get_component<GraphInformation>();
        auto* cell = t->game_object().get_component<game::BoardCell>();
        if (info->IsMoved || !cell) continue;
        StackView v;
        v.col = cell->col;
        v.row = cell->row;
        if (cam) {
            // Where a press picks it: its node, or higher up where a taller stack in front is drawn over the node.
            v.screen = cell_screen_point(cell->col, cell->row).value_or(engine::Vec2(0.0f));
            const engine::Transform* top = !info->ObjStack.empty() && info->ObjStack.back() ? info->ObjStack.back().get() : t;
            const engine::Vec3 u = cam->world_to_screen(top->position());
            v.top = {u.x, u.y};
        }
        for (auto& n : info->ObjStack)
            if (n) v.kinds.push_back(n->game_object().tag);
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
