// A headless game session for the lab: loads a scene, reads the real board, drives input.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/headless/headless_app.h"
#include "game/rules/board_model.h"
#include "game/play/board_picture.h"
#include "game/state/start_run.h"

namespace game {
class Graph_Creation;
}

namespace lab {

// One line of JSON. Texts from outside (pref keys, logged feed bodies) need not be valid UTF-8: such bytes
// come out as U+FFFD instead of aborting the lab.
std::string json_text(const nlohmann::json& j);

struct SessionOptions {
    int scene = 3;
    std::optional<int> level;
    std::optional<std::uint64_t> seed;
    int width = 1080;
    int height = 1920;
    std::string data_dir;      // empty: the store lives in memory
    bool temp_data_dir = false; // a fresh temporary folder, removed afterwards
    game::RunLevel level_from = game::RunLevel::Store; // ThisRunOnly: as a link or the desktop opens `level`
};

struct StackView {
    int col = 0, row = 0;
    engine::Vec2 screen{0.0f}; // where a press picks it (the same as `press`)
    engine::Vec2 press{0.0f};  // the centre of the largest square of it that shows: a press there picks it
    float side = 0.0f;         // that square's side, pixels
    bool shown = false;        // some of it shows
    engine::Vec2 top{0.0f}; // the screen point of its top piece, where a tall stack is drawn into the row above
    std::vector<std::string> kinds; // bottom first
};

class Session {
public:
    // Runs the scene up to and including its first frame.
    explicit Session(const SessionOptions& options);
    ~Session();

    platform::HeadlessApp& app() { return *app_; }
    engine::Engine& engine() { return app_->engine(); }

    game::Graph_Creation* generator() const; // of the layout the level controller switched on
    // The session's stacks, in the layout's child order; without their press points when not asked for.
    std::vector<StackView> stacks(bool press_points = true) const;
    // The part of each stack that shows, as the play component draws it now.
    std::vector<game::VisiblePart> visible_parts() const;
    game::board::Position position() const;  // the play session's position: cells in the layout's child order
    game::board::Position scene_position() const; // the same read from the scene's nodes, to check the view
    // Where a press picks the stack of that cell: the centre of the largest square of it that shows.
    // `pressable` false: no point of it shows (or no stack there: then the cell's own spot).
    std::optional<engine::Vec2> cell_screen_point(int col, int row, bool* pressable = nullptr) const;

    nlohmann::json generate_json() const;
    // The lines logged while the session started (the store's load, the first scene's wake and first frame),
    // once: the caller's own capture takes over from there.
    std::vector<std::string> take_start_log();

private:
    std::vector<std::string> start_log_;
    std::unique_ptr<platform::HeadlessApp> app_;
    std::filesystem::path temp_dir_;
};

} // namespace lab
