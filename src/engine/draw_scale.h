// Picks the drawing buffer's resolution from the times between drawn frames: full while frames fit their
// budget, a step lower while they do not.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

// The times come from the frames that were drawn one after the other: a still picture draws nothing and a
// hidden page gets no frames, so the first frame after either starts a new run and its wait is not counted.
// On a 60 Hz display a frame that fits comes 16.7 ms after the last, whether its work took 3 ms or 15: a
// frame that fits shows no room, so the scale goes back up only after a long run of them, and waits twice as
// long each time that step proves too slow again.
class DrawScale {
public:
    struct Tuning {
        double budget = 1.0 / 60.0; // seconds
        // Over budget means past budget × slack: the intervals of a 60 Hz display jitter around 16.7 ms, and
        // a missed display frame makes 33 ms.
        double slack = 1.25;
        // A wait longer than this between two drawn frames is a pause (the loop's idle pace, a timer, the
        // page behind another), not a frame that took that long.
        double pause = 0.5;
        // Down one step once this many of the last `window` counted frames were over budget: a burst of slow
        // frames (a scene load, another program's moment on the cores) is not yet a picture too large to
        // shade.
        int over_to_step_down = 6;
        int window = 8; // at most 32
        // Up one step after this many counted frames in a row that fit (doubled for a step that proved too
        // slow, up to `max_backoff` times).
        int fits_to_step_up = 90;
        int max_backoff = 16;
        // A picture drawn below full scale that then stands still this long is drawn once more at full scale:
        // the lowered scale is for motion, a still board is read.
        double still = 1.0;
    };

    // The scales to choose from, largest first, the first the one to start at (a fixed array: the browser
    // build pays for every container type it instantiates).
    static constexpr std::size_t kMaxSteps = 4;
    struct Steps {
        std::array<float, kMaxSteps> scale{};
        std::size_t count = 0; // none means {1}
    };
    DrawScale(Steps steps, Tuning tuning);
    explicit DrawScale(Steps steps) : DrawScale(steps, Tuning{}) {}

    // The steps for a screen of `device_pixel_ratio` drawing pixels a CSS pixel: 1, 0.75 and 0.5 of it, and
    // none that would leave less than one drawing pixel a CSS pixel (a 1x screen keeps full resolution).
    static Steps steps_for(double device_pixel_ratio);

    // A frame was drawn; `now` in seconds, on a clock that does not jump.
    void drawn(double now);
    // A frame of the loop drew nothing: the next drawn frame starts a new run.
    void skipped() { last_.reset(); }

    // The last picture was drawn below full scale and nothing was drawn for `still` seconds since: it is due once
    // more at full_scale(). Never while the scale is forced (the player chose it).
    bool sharp_still_due(double now) const;
    float full_scale() const { return steps_.count ? steps_.scale[0] : 1.0f; }
    // That picture was drawn: it starts no run and counts no time, and the next still picture may be due again.
    void drawn_sharp(double now);
    // Fixes the scale (none: the frames choose again, from the current step).
    void force(std::optional<float> scale) { forced_ = scale; }

    float scale() const { return forced_ ? *forced_ : steps_.scale[step_]; }
    std::size_t step() const { return step_; }

    // The setting "draw_scale": "auto" (or empty) lets frames choose; a number from kMinForced to 1 fixes that
    // share of full resolution ("1" keeps it full). None with the text unreadable or the share below the floor (a
    // link is anyone's: 0.0001 would give a drawing buffer of one pixel).
    static constexpr float kMinForced = 0.25f;
    struct Choice {
        std::optional<float> forced; // none: automatic
    };
    static std::optional<Choice> parse_setting(std::string_view text);

private:
    void move_to(std::size_t step);

    Steps steps_;
    Tuning tuning_;
    std::size_t step_ = 0;
    std::optional<float> forced_;
    std::optional<double> last_;
    std::optional<double> last_drawn_at_; // the last picture drawn, run or not
    bool last_sharp_ = false;              // the last picture drawn was the still one at full scale
    // The last `window` counted frames, a bit each, set when over budget (the newest lowest).
    std::uint32_t over_ = 0;
    int fits_in_a_row_ = 0;
    // Per step, how many times longer than fits_to_step_up the run before trying it again is.
    std::array<int, kMaxSteps> backoff_{1, 1, 1, 1};
    // A step up was just taken: frames over budget before the next step up prove it too slow.
    bool trying_up_ = false;
};

} // namespace engine
