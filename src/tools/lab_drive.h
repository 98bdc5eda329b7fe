// Scripted sessions: one command a line, read by `snackstack-lab drive` and used by `play`.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/lab_session.h"

namespace lab {

class Driver {
public:
    // A script line longer than this is refused (with its number) and never held whole.
    static constexpr std::size_t kMaxScriptLine = 64 * 1024;

    explicit Driver(Session& session);
    ~Driver();

    // Runs one script line. Returns false with `error` set for a bad line.
    bool run_line(const std::string& line, std::ostream& out, std::string& error);
    // Runs a whole script; returns 0, or 2 after printing "line N: ..." to `err` for a bad line (its bytes
    // shown through printable()).
    int run_script(std::istream& in, std::ostream& out, std::ostream& err);

    nlohmann::json dump();
    // A swipe at the base node of a layout cell; false if no node sits there.
    bool swipe(int col, int row, const std::string& dir, float pixels);
    // Clicks the active button named `name`, or whose wiring text is `name` when it holds "(".
    bool click(const std::string& name);
    // Presses and releases the pointer at the centre of the named active button (a real tap).
    bool tap(const std::string& name);
    // Closes the level's tutorial panel if it is up: a click on its OK, then a frame. False only if it was up and
    // its OK could not be clicked.
    bool close_tutorial();
    // Steps frames in real time, 60 a second, until no web request is open. False after `limit` seconds,
    // with `error` naming the requests still open.
    bool wait_web(double limit, std::string& error);

private:
    struct Recorders;
    Session& s_;
    std::unique_ptr<Recorders> rec_;
};

} // namespace lab
