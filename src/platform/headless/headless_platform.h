// The headless backend: a manual clock, scripted pointer and keys, a configurable screen, no window.
#pragma once

#include <string>
#include <vector>

#include "engine/platform.h"

namespace platform {

class HeadlessPlatform final : public engine::Platform {
public:
    explicit HeadlessPlatform(glm::ivec2 screen = {1080, 1920}) : screen_(screen) {}

    double now() override { return clock_; }
    void poll_events(std::vector<engine::InputEvent>& out) override;
    glm::ivec2 screen_size() const override { return screen_; }
    void open_url(std::string_view url) override { opened_urls_.emplace_back(url); }
    void quit() override { quit_ = true; }
    bool quit_requested() const override { return quit_; }

    void set_screen_size(glm::ivec2 size) { screen_ = size; }
    void advance(double seconds) { clock_ += seconds; }

    // Scripted input, delivered with the next frame.
    void press(engine::Vec2 at, int pointer = 0);
    void move(engine::Vec2 to, int pointer = 0);
    void release(int pointer = 0);
    void key(engine::Key key, bool down);
    // A game pad, through the same mapping onto keys as the desktop's and the browser's pads.
    void pad_button(engine::PadButton button, bool down) { pad_.button(button, down, queued_); }
    void pad_axis(engine::PadAxis axis, float value) { pad_.axis(axis, value, queued_); }

    const std::vector<std::string>& opened_urls() const { return opened_urls_; }
    std::vector<std::string> take_opened_urls();

private:
    glm::ivec2 screen_;
    double clock_ = 0.0;
    std::vector<engine::InputEvent> queued_;
    engine::PadKeys pad_;
    std::vector<engine::Vec2> last_pos_ = std::vector<engine::Vec2>(16, engine::Vec2(0.0f));
    std::vector<std::string> opened_urls_;
    bool quit_ = false;
};

} // namespace platform
