// Test harness for the desktop game under X: a private Xvfb, child processes, screenshots read as pixels.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// An executable on PATH (or the absolute path itself) if it exists.
std::optional<std::string> find_program(const std::string& name);

struct RunResult {
    int exit_code = -1; // -1: did not finish in time (it was killed)
    std::string out;
};

// Runs argv to the end (killing it after `timeout_s`), with `env` added as NAME=VALUE, `input` on stdin.
RunResult run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& input = "", double timeout_s = 60.0);

// A started child, ended (by its own id) when this goes away.
class Child {
public:
    Child() = default;
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~Child();
    Child(Child&& o) noexcept : pid_(o.pid_) { o.pid_ = -1; }
    Child& operator=(Child&&) = delete;
    pid_t pid() const { return pid_; }
    bool running();
    // SIGTERM, then SIGKILL after `grace_s`; returns the exit status (or -signal).
    int stop(double grace_s = 3.0);
    // Waits for it to exit by itself; nullopt after `timeout_s`.
    std::optional<int> wait(double timeout_s);

private:
    pid_t pid_ = -1;
};

// A private X server on a display number it picks itself; stopped on destruction.
class Xvfb {
public:
    bool start(int width, int height, std::string* error);
    ~Xvfb();
    const std::string& display() const { return display_; }
    std::string display_env() const { return "DISPLAY=" + display_; }

private:
    std::optional<Child> server_;
    std::string display_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // rows top first
    const std::uint8_t* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    bool empty() const { return rgb.empty(); }
};

// Reads a PNG through ImageMagick's convert.
Image load_image(const std::string& convert, const std::string& png);

void sleep_seconds(double s);
std::string read_file(const std::string& path);

} // namespace e2e
