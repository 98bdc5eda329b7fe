// Driving the desktop game in-process through SDL's own event queue: the benchmarks' real drags and taps.
#pragma once

#include <SDL.h>

#include <optional>

#include "app/desktop_app.h"
#include "engine/camera.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "game/board/graph_creation.h"
#include "game/board/graph_information.h"
#include "game/rules/solver.h"
#include "game/level/level_manager.h"
#include "game/play/sandwich_behavior.h"

namespace desktop_drive {

inline game::Sandwich_Behavior* play_of(engine::Engine& e) {
    auto v = e.find_objects_of_type<game::Sandwich_Behavior>();
    return v.empty() ? nullptr : v.front();
}

// The generator of the layout the level controller switched on, or none.
inline game::Graph_Creation* generator() {
    auto lm = game::levelManager::Instance;
    if (!lm || lm->GraphNo < 0 || static_cast<std::size_t>(lm->GraphNo) >= lm->Graph.size() ||
        !lm->Graph[static_cast<std::size_t>(lm->GraphNo)])
        return nullptr;
    return lm->Graph[static_cast<std::size_t>(lm->GraphNo)]->get_component<game::Graph_Creation>();
}

// Where the base node of a layout cell is on screen (pixels, origin bottom-left).
inline std::optional<engine::Vec2> node_point(int col, int row) {
    auto* cam = engine::Camera::main();
    auto* gen = generator();
    if (!cam || !gen) return std::nullopt;
    for (auto* t : gen->transform().children())
        if (auto* c = t->game_object().get_component<game::BoardCell>(); c && c->col == col && c->row == row) {
            engine::Vec3 p = cam->world_to_screen(t->position());
            return engine::Vec2(p.x, p.y);
        }
    return std::nullopt;
}

// A mouse event at a point in engine pixels, turned into window coordinates (y down) of a `height` window.
inline void push_mouse(Uint32 type, engine::Vec2 p, int height) {
    SDL_Event e{};
    e.type = type;
    int x = static_cast<int>(p.x), y = static_cast<int>(static_cast<float>(height) - p.y);
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = 0;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
}

// A drag from `from` by `by`, one stage a frame.
inline void drag(app::DesktopApp& game, engine::Vec2 from, engine::Vec2 by, int height) {
    push_mouse(SDL_MOUSEMOTION, from, height);
    game.frame();
    push_mouse(SDL_MOUSEBUTTONDOWN, from, height);
    game.frame();
    push_mouse(SDL_MOUSEMOTION, from + by, height);
    game.frame();
    push_mouse(SDL_MOUSEBUTTONUP, from + by, height);
    game.frame();
}

inline engine::Vec2 swipe_vector(game::board::Dir d) {
    using game::board::Dir;
    return d == Dir::Up ? engine::Vec2(0, 60) : d == Dir::Down ? engine::Vec2(0, -60)
           : d == Dir::Left ? engine::Vec2(-60, 0) : engine::Vec2(60, 0);
}

// A press and release at the centre of the active button of that name; false if there is none.
inline bool tap(app::DesktopApp& game, const std::string& name, int height) {
    for (auto* b : game.engine().find_objects_of_type<engine::Button>()) {
        if (b->game_object().name != name) continue;
        auto* r = b->game_object().get_component<engine::UiRect>();
        if (!r) return false;
        const engine::ScreenRect q = r->rect();
        const engine::Vec2 c(q.x + q.w / 2, q.y + q.h / 2);
        push_mouse(SDL_MOUSEMOTION, c, height);
        game.frame();
        push_mouse(SDL_MOUSEBUTTONDOWN, c, height);
        game.frame();
        push_mouse(SDL_MOUSEBUTTONUP, c, height);
        game.frame();
        return true;
    }
    return false;
}

// Frames until `done` holds; false after `limit` frames.
template <class F>
bool frames_until(app::DesktopApp& game, F done, int limit) {
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        game.frame();
    }
    return done();
}

} // namespace desktop_drive
