// What a platform backend gives the engine: a clock, input events, the screen, and outside services.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"

namespace engine {

class Platform {
public:
    virtual ~Platform() = default;
    // Monotonic seconds.
    virtual double now() = 0;
    virtual void poll_events(std::vector<InputEvent>& out) = 0;
    // Pixels.
    virtual glm::ivec2 screen_size() const = 0;
    // Hands a URL to the system; the caller has already checked its scheme.
    virtual void open_url(std::string_view url) = 0;
    // Hands a line the player chose to share, with the board's code, to the system's sharing (the browser's share
    // sheet or clipboard, the desktop's clipboard); returns the text handed on. Nothing else ever leaves the
    // device this way. Here (headless): the line and the code, handed nowhere.
    virtual std::string share(std::string_view line, std::string_view board_code) {
        return std::string(line) + " " + std::string(board_code);
    }
    virtual void quit() {}
    virtual bool quit_requested() const { return false; }
};

} // namespace engine
