// End to end under a private Xvfb: the real window is played to the success panel with xdotool drags
// at the points the lab reports, and screenshots show the start, the middle and the success panel.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/prefs.h"
#include "engine/ui.h"
#include "game/level/level_manager.h"
#include "tools/lab_drive.h"
#include "tools/lab_play.h"
#include "tools/lab_session.h"
#include "x_harness.h"

namespace {
using nlohmann::json;
namespace fs = std::filesystem;

struct Case {
    const char* name;
    int level;
    int seed;
    int width, height;
    bool through_menu = false; // answer the consent question and pick the level on the selection screen
};
// Test names show the case by its level, seed and window (not its bytes, which change from one listing to the next).
void PrintTo(const Case& c, std::ostream* os) {
    *os << "level " << c.level << " seed " << c.seed << " at " << c.width << "x" << c.height << (c.through_menu ? " through the menu" : "");
}

struct Tools {
    std::string xdotool, import, convert;
};

// The real ImageMagick programs: the `convert` first on PATH may be something else.
std::optional<Tools> find_tools(std::string& missing) {
    Tools t;
    auto x = e2e::find_program("xdotool");
    auto i = e2e::find_program("/usr/bin/import");
    auto c = e2e::find_program("/usr/bin/convert");
    if (!e2e::find_program("Xvfb")) missing += " Xvfb";
    if (!x) missing += " xdotool";
    if (!i || !c) missing += " imagemagick";
    if (!missing.empty()) return std::nullopt;
    return Tools{*x, *i, *c};
}

std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

struct LabMove {
    int col, row;
    std::string dir;
};

// Everything the lab reports for one case, read through `snackstack-lab` itself.
struct LabView {
    std::vector<LabMove> moves;
    std::vector<json> dumps; // before any input, then after each move, then after eating
    std::optional<engine::ScreenRect> ok_button;
    std::optional<engine::ScreenRect> tap_to_eat;
};

std::optional<engine::ScreenRect> button_rect(const json& dump, const std::string& name) {
    for (const json& b : dump["buttons"])
        if (b["name"] == name && b["rect"].is_array())
            return engine::ScreenRect{b["rect"][0], b["rect"][1], b["rect"][2], b["rect"][3]};
    return std::nullopt;
}

engine::Vec2 centre(engine::ScreenRect r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

std::string tap_lines(engine::Vec2 p) {
    return "press " + num(p.x) + " " + num(p.y) + "\nframes 1\nrelease\nframes 2\n";
}

std::vector<json> run_drive(const Case& c, const std::string& script, int scene = 3) {
    e2e::RunResult r = e2e::run({SNACK_LAB_BIN, "drive", "--scene", std::to_string(scene), "--level", std::to_string(c.level),
                                 "--seed", std::to_string(c.seed), "--width", std::to_string(c.width), "--height",
                                 std::to_string(c.height), "--set", "ads_fill=fail=1"},
                                {}, script, 120.0);
    std::vector<json> out;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(json::parse(line));
    return out;
}

LabView ask_lab(const Case& c) {
    LabView v;
    e2e::RunResult solved = e2e::run({SNACK_LAB_BIN, "solve", "--level", std::to_string(c.level), "--seed",
                                      std::to_string(c.seed), "--width", std::to_string(c.width), "--height",
                                      std::to_string(c.height)});
    std::istringstream in(solved.out);
    LabMove m;
    while (in >> m.col >> m.row >> m.dir) v.moves.push_back(m);
    // The drive script grows in steps, as a player learns what is on screen next.
    std::vector<json> first = run_drive(c, "dump\n");
    if (first.empty()) return v;
    v.ok_button = button_rect(first[0], "Ok");
    std::string script = "dump\n";
    if (v.ok_button) script += tap_lines(centre(*v.ok_button));
    for (const LabMove& mv : v.moves) script += "swipe " + std::to_string(mv.col) + " " + std::to_string(mv.row) + " " + mv.dir + " 60\nseconds 1.5\ndump\n";
    std::vector<json> played = run_drive(c, script);
    if (played.size() != v.moves.size() + 1) return v;
    v.tap_to_eat = button_rect(played.back(), "_TapToEat");
    if (v.tap_to_eat)
        for (int i = 0; i < 4; ++i) script += tap_lines(centre(*v.tap_to_eat)) + "seconds 0.3\n";
    script += "seconds 3\ndump\n";
    v.dumps = run_drive(c, script);
    return v;
}

std::optional<engine::Vec2> stack_point(const json& dump, int col, int row) {
    for (const json& s : dump["stacks"])
        if (s["cell"][0] == col && s["cell"][1] == row) return engine::Vec2(s["screen"][0], s["screen"][1]);
    return std::nullopt;
}

bool active(const json& dump, const std::string& name) {
    for (const json& n : dump["active"])
        if (n == name) return true;
    return false;
}

// The success panel as the game's own scene data places and colours it, read from a headless session.
struct PanelLook {
    engine::ScreenRect rect;
    engine::Vec4 colour;
};
lab::SessionOptions session_options(const Case& c) {
    lab::SessionOptions o;
    o.level = c.level;
    o.seed = static_cast<std::uint64_t>(c.seed);
    o.width = c.width;
    o.height = c.height;
    return o;
}
std::optional<PanelLook> success_panel(const Case& c) {
    lab::Session s(session_options(c));
    lab::Driver d(s);
    if (auto lm = game::levelManager::Instance; lm && lm->Tutorial_Panel && lm->Tutorial_Panel->active_self())
        d.tap("Ok");
    lab::PlayResult r = lab::autoplay(s, d);
    if (!r.ok) return std::nullopt;
    auto lm = game::levelManager::Instance;
    if (!lm || !lm->LevelComplete_Panel) return std::nullopt;
    auto* rect = lm->LevelComplete_Panel->get_component<engine::UiRect>();
    auto* image = lm->LevelComplete_Panel->get_component<engine::Image>();
    if (!rect || !image) return std::nullopt;
    return PanelLook{rect->rect(), image->colour};
}

class Window {
public:
    Window(const Tools& t, const std::string& display) : tools_(t), env_{"DISPLAY=" + display} {}
    bool locate(const Case& c, std::string& error) {
        e2e::RunResult id = e2e::run({tools_.xdotool, "search", "--sync", "--name", "^Snack Stack$"}, env_, "", 20.0);
        std::istringstream in(id.out);
        if (!(in >> id_)) return error = "no game window appeared", false;
        e2e::RunResult geo = e2e::run({tools_.xdotool, "getwindowgeometry", "--shell", id_}, env_);
        std::map<std::string, int> g;
        std::istringstream gin(geo.out);
        std::string line;
        while (std::getline(gin, line))
            if (auto eq = line.find('='); eq != std::string::npos) g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        x_ = g["X"], y_ = g["Y"], w_ = g["WIDTH"], h_ = g["HEIGHT"];
        if (w_ != c.width || h_ != c.height)
            return error = "window is " + std::to_string(w_) + "x" + std::to_string(h_), false;
        return true;
    }
    // Engine points are pixels from the bottom-left of the window; X counts from the top-left of the screen.
    std::pair<int, int> screen(engine::Vec2 p) const {
        return {x_ + static_cast<int>(std::lround(p.x)), y_ + static_cast<int>(std::lround(static_cast<float>(h_) - p.y))};
    }
    void xdo(std::vector<std::string> args) {
        args.insert(args.begin(), tools_.xdotool);
        e2e::run(args, env_);
    }
    // A key sent to the game's window itself: focus under a bare X server follows the pointer, which a busy
    // machine may not have moved yet.
    void key(const std::string& name) { xdo({"key", "--window", id_, name}); }
    void tap(engine::Vec2 p) {
        auto [x, y] = screen(p);
        xdo({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.12", "mousedown", "1", "sleep", "0.12", "mouseup",
             "1", "sleep", "0.15"});
    }
    void drag(engine::Vec2 from, engine::Vec2 by) {
        auto [x0, y0] = screen(from);
        auto [xm, ym] = screen(from + by * 0.5f);
        auto [x1, y1] = screen(from + by);
        xdo({"mousemove", std::to_string(x0), std::to_string(y0), "sleep", "0.12", "mousedown", "1", "sleep", "0.12",
             "mousemove", std::to_string(xm), std::to_string(ym), "sleep", "0.08", "mousemove", std::to_string(x1),
             std::to_string(y1), "sleep", "0.12", "mouseup", "1"});
    }
    e2e::Image shot(const std::string& path) {
        e2e::run({tools_.import, "-window", "root", path}, env_, "", 30.0);
        return e2e::load_image(tools_.convert, path);
    }
    // Waits until the picture stops changing (a move's jumps are over: the game then draws nothing new):
    // two screenshots alike, a fifth of a second apart. No fixed wait: a slow machine gets the time it
    // needs, up to `limit`. Returns the settled picture.
    e2e::Image settle(const std::string& scratch, double limit = 30.0) {
        e2e::Image last = shot(scratch);
        for (double waited = 0; waited < limit; waited += 0.2) {
            e2e::sleep_seconds(0.2);
            e2e::Image now = shot(scratch);
            if (now.rgb == last.rgb) return now;
            last = std::move(now);
        }
        return last;
    }
    // Waits until the picture is no longer `before` (what was asked for has begun), then until it settles.
    e2e::Image change_then_settle(const e2e::Image& before, const std::string& scratch, double limit = 30.0) {
        wait_for(scratch, [&](const e2e::Image& now) { return now.rgb != before.rgb; }, limit);
        return settle(scratch, limit);
    }
    // Screenshots until `ok` holds for one (returned), up to `limit` seconds; the last one otherwise.
    e2e::Image wait_for(const std::string& scratch, const std::function<bool(const e2e::Image&)>& ok, double limit = 30.0) {
        e2e::Image now = shot(scratch);
        for (double waited = 0; !ok(now) && waited < limit; waited += 0.1) {
            e2e::sleep_seconds(0.1);
            now = shot(scratch);
        }
        return now;
    }
    // The window's pixel at an engine point.
    const std::uint8_t* pixel(const e2e::Image& img, engine::Vec2 p) const {
        auto [x, y] = screen(p);
        return img.at(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1));
    }

    int x_ = 0, y_ = 0, w_ = 0, h_ = 0;

private:
    Tools tools_;
    std::vector<std::string> env_;
    std::string id_;
};

// Not blank: the window region holds many colours and real contrast.
void expect_not_blank(const Window& w, const e2e::Image& img, const std::string& what) {
    ASSERT_FALSE(img.empty()) << what << ": no screenshot";
    double sum = 0, sum2 = 0;
    std::map<int, int> buckets;
    int n = 0;
    for (int y = 0; y < w.h_; y += 4)
        for (int x = 0; x < w.w_; x += 4) {
            const std::uint8_t* p = img.at(w.x_ + x, w.y_ + y);
            double l = 0.3 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            sum += l;
            sum2 += l * l;
            ++buckets[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
            ++n;
        }
    double mean = sum / n, sd = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    EXPECT_GT(sd, 8.0) << what << ": the window looks flat";
    EXPECT_GT(buckets.size(), 30u) << what << ": too few colours";
}

// Share of sample points inside `r` (inset) whose colour is within `tol` of `colour`.
double share_matching(const Window& w, const e2e::Image& img, engine::ScreenRect r, engine::Vec3 colour, int tol) {
    int hits = 0, n = 0;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            engine::Vec2 p(r.x + r.w * (0.06f + 0.88f * static_cast<float>(i) / 8.0f),
                           r.y + r.h * (0.06f + 0.88f * static_cast<float>(j) / 8.0f));
            const std::uint8_t* px = w.pixel(img, p);
            bool ok = true;
            for (int k = 0; k < 3; ++k) ok &= std::abs(px[k] - static_cast<int>(std::lround(colour[k] * 255.0f))) <= tol;
            hits += ok;
            ++n;
        }
    return static_cast<double>(hits) / n;
}

// Polls the game's log for a line: what the game says it did, however long a slow machine takes.
// With `from` (a log_mark taken before the step), only what the game wrote since counts: a screen seen
// again says "scene N on screen" again, and the earlier line must not answer for it.
bool wait_for_line(const fs::path& log, const std::string& line, double limit = 60.0, std::size_t from = 0) {
    auto seen = [&] {
        const std::string text = e2e::read_file(log.string());
        return text.size() > from && text.find(line, from) != std::string::npos;
    };
    for (double waited = 0; waited < limit; waited += 0.05) {
        if (seen()) return true;
        e2e::sleep_seconds(0.05);
    }
    return seen();
}
// Where the log ends now.
std::size_t log_mark(const fs::path& log) { return e2e::read_file(log.string()).size(); }

class DesktopPlay : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopPlay, DragsTheSolutionToTheSuccessPanel) {
    const Case c = GetParam();
    std::string missing;
    auto tools = find_tools(missing);
    if (!tools) GTEST_SKIP() << "missing:" << missing;

    const fs::path dir = fs::path(SNACK_E2E_ARTEFACTS) / c.name;
    fs::remove_all(dir);
    fs::create_directories(dir);

    LabView lab = ask_lab(c);
    ASSERT_FALSE(lab.moves.empty()) << "the lab found no solution";
    ASSERT_EQ(lab.dumps.size(), lab.moves.size() + 2) << "the lab's drive did not run the whole script";
    ASSERT_TRUE(lab.tap_to_eat) << "no tap-to-eat button after the solution";
    ASSERT_TRUE(active(lab.dumps.back(), "LevelComplete_Panel")) << "the lab does not reach the success panel";
    auto panel = success_panel(c);
    ASSERT_TRUE(panel) << "the headless session does not reach the success panel";

    e2e::Xvfb x;
    std::string error;
    ASSERT_TRUE(x.start(c.width + 80, c.height + 80, &error)) << error;
    const fs::path data = dir / "data";
    const fs::path log = dir / "game.log";
    std::vector<std::string> args{SNACK_GAME_BIN, "--data-dir", data.string(), "--seed", std::to_string(c.seed), "--width",
                                  std::to_string(c.width), "--height", std::to_string(c.height), "--log", log.string(),
                                  "--set", "ads_fill=fail=1"};
    if (!c.through_menu) args.insert(args.end(), {"--level", std::to_string(c.level)});
    e2e::Child game(args,
                    // Sanitizer builds: leaks are checked headless (see sanitizer_options.cpp).
                    {x.display_env(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_TRUE(wait_for_line(log, "first frame drawn")) << e2e::read_file(log.string());

    Window w(*tools, x.display());
    ASSERT_TRUE(w.locate(c, error)) << error;
    const std::string scratch = (dir / "settle.png").string();
    w.settle(scratch);

    if (c.through_menu) {
        // The road a player takes: the consent question, the menu, the level selection, play.
        std::vector<json> menu = run_drive(c, "dump\n", 0), levels = run_drive(c, "dump\n", 2);
        ASSERT_EQ(menu.size(), 1u);
        ASSERT_EQ(levels.size(), 1u);
        auto no_thanks = button_rect(menu[0], "NoThanks"), level_list = button_rect(menu[0], "Levels");
        auto pick = button_rect(levels[0], "Level" + std::to_string(c.level + 1)), play = button_rect(levels[0], "PlayButton");
        ASSERT_TRUE(no_thanks && level_list && pick && play) << "a menu or level-selection button is missing";
        e2e::Image now = w.shot((dir / "consent.png").string());
        w.tap(centre(*no_thanks));
        now = w.change_then_settle(now, scratch);
        w.shot((dir / "menu.png").string());
        std::size_t mark = log_mark(log);
        w.tap(centre(*level_list));
        ASSERT_TRUE(wait_for_line(log, "scene 2 on screen", 60.0, mark)) << e2e::read_file(log.string());
        now = w.settle(scratch);
        w.tap(centre(*pick));
        now = w.change_then_settle(now, scratch);
        w.shot((dir / "levels.png").string());
        mark = log_mark(log);
        w.tap(centre(*play));
        // Through the loading screen to the level: settled once the board stands still.
        ASSERT_TRUE(wait_for_line(log, "scene 3 on screen", 60.0, mark)) << e2e::read_file(log.string());
        w.settle(scratch);
        ASSERT_NE(e2e::read_file((data / "prefs.txt").string()), "") << "the consent answer was not stored";
    }

    const e2e::Image start = w.shot((dir / "start.png").string());
    expect_not_blank(w, start, "start");

    if (lab.ok_button) {
        w.tap(centre(*lab.ok_button));
        w.change_then_settle(start, scratch);
    }
    const e2e::Image board = w.shot((dir / "board.png").string());
    expect_not_blank(w, board, "board");
    // Every stack the lab reports is drawn where it says: around its point the pixels are not the table's.
    const std::uint8_t* table = w.pixel(board, {4.0f, static_cast<float>(c.height) * 0.5f});
    const float reach = static_cast<float>(c.width) * 0.03f;
    for (const json& s : lab.dumps[0]["stacks"]) {
        engine::Vec2 p(s["screen"][0], s["screen"][1]);
        int differing = 0;
        for (int k = 0; k < 9; ++k) {
            float a = 0.785398f * static_cast<float>(k);
            engine::Vec2 q = k == 8 ? p : p + reach * engine::Vec2(std::cos(a), std::sin(a));
            const std::uint8_t* px = w.pixel(board, q);
            differing += std::abs(px[0] - table[0]) + std::abs(px[1] - table[1]) + std::abs(px[2] - table[2]) > 60;
        }
        EXPECT_GE(differing, 3) << "no piece drawn at the lab's point of stack " << s["cell"].dump();
    }

    e2e::Image mid;
    for (std::size_t i = 0; i < lab.moves.size(); ++i) {
        const LabMove& m = lab.moves[i];
        auto at = stack_point(lab.dumps[i], m.col, m.row);
        ASSERT_TRUE(at) << "no stack at " << m.col << " " << m.row << " before move " << i + 1;
        engine::Vec2 by = m.dir == "up" ? engine::Vec2(0, 60) : m.dir == "down" ? engine::Vec2(0, -60)
                          : m.dir == "left" ? engine::Vec2(-60, 0) : engine::Vec2(60, 0);
        const e2e::Image before = w.shot(scratch);
        w.drag(*at, by);
        w.change_then_settle(before, scratch);
        if (i + 1 == (lab.moves.size() + 1) / 2) {
            mid = w.shot((dir / "mid.png").string());
            expect_not_blank(w, mid, "mid-level");
        }
    }
    e2e::Image ready = w.settle(scratch);
    ready = w.shot((dir / "ready.png").string());
    e2e::Image bite = ready;
    for (int i = 0; i < 4; ++i) {
        w.tap(centre(*lab.tap_to_eat));
        if (i < 3) bite = w.change_then_settle(bite, scratch);
        if (i == 1) w.shot((dir / "bites.png").string()); // half eaten
    }
    // The success panel comes once the last bite's animation is over: waited for, not timed.
    const engine::Vec3 want(panel->colour);
    w.wait_for(scratch, [&](const e2e::Image& img) { return share_matching(w, img, panel->rect, want, 40) >= 0.4; });
    const e2e::Image success = w.settle(scratch);
    w.shot((dir / "success.png").string());
    expect_not_blank(w, success, "success");

    // The success panel covers its rectangle in its own colour - and did not before.
    const double now_share = share_matching(w, success, panel->rect, want, 40);
    const double before_share = share_matching(w, mid, panel->rect, want, 40);
    EXPECT_GE(now_share, 0.4) << "the success panel's colour is missing from its rectangle";
    EXPECT_LE(before_share, 0.15) << "the panel's colour was there before the level was won";

    ASSERT_TRUE(game.running()) << "the game exited early:\n" << e2e::read_file(log.string());
    EXPECT_EQ(game.stop(5.0), 0) << "the game did not close cleanly on SIGTERM";
    // A board that --level and --seed open is a linked board: played to the end, it stores nothing but its own
    // place (kept while the player was on it, free once it is done); the menu's road stores the player's progress.
    if (c.through_menu) {
        EXPECT_TRUE(fs::exists(data / "prefs.txt")) << "the preference store was not written to the data folder";
    } else if (fs::exists(data / "prefs.txt")) {
        const auto stored = engine::decode_prefs(e2e::read_file((data / "prefs.txt").string()));
        ASSERT_TRUE(stored);
        for (const auto& [key, value] : *stored)
            EXPECT_EQ(key.rfind("Board_Link_", 0), 0u) << "a visit wrote " << key << " to the preference store";
        ASSERT_TRUE(stored->count("Board_Link_Level"));
        EXPECT_EQ(std::get<std::int32_t>(stored->at("Board_Link_Level")), -1) << "the finished linked board is not kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, DesktopPlay,
                         ::testing::Values(Case{"level12_540x960", 12, 7, 540, 960},
                                           Case{"level30_720x1280", 30, 11, 720, 1280},
                                           Case{"menu_level3_540x960", 2, 5, 540, 960, true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- the screens a player trusts: panels that hold the input, every screen audited and kept as a picture ----

// A game window of its own under a private X server, with the road's helpers.
struct Desk {
    Case c;
    fs::path dir, data, log;
    std::optional<Tools> tools;
    e2e::Xvfb x;
    std::optional<e2e::Child> game;
    std::optional<Window> w;
    std::string scratch;

    // Starts the game (extra arguments after the common ones); false with `error` set.
    bool start(const Case& cs, const std::vector<std::string>& extra, std::string& error) {
        c = cs;
        std::string missing;
        tools = find_tools(missing);
        if (!tools) return error = "missing:" + missing, false;
        dir = fs::path(SNACK_E2E_ARTEFACTS) / c.name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        data = dir / "data";
        log = dir / "game.log";
        scratch = (dir / "settle.png").string();
        if (!x.start(c.width + 80, c.height + 80, &error)) return false;
        std::vector<std::string> args{SNACK_GAME_BIN, "--data-dir", data.string(), "--width", std::to_string(c.width),
                                      "--height", std::to_string(c.height), "--log", log.string(), "--set", "ads_fill=fail=1"};
        args.insert(args.end(), extra.begin(), extra.end());
        game.emplace(args, std::vector<std::string>{x.display_env(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"});
        if (!wait_for_line(log, "first frame drawn")) return error = "no first frame:\n" + e2e::read_file(log.string()), false;
        w.emplace(*tools, x.display());
        if (!w->locate(c, error)) return false;
        w->settle(scratch);
        return true;
    }
    std::string log_text() const { return e2e::read_file(log.string()); }
};

// ---- played with the keyboard: real X key presses, the ring seen on the screen ----

// Pixels of the window within `tol` of `rgb` (0-255), every other pixel of every other row.
int count_colour(const Window& w, const e2e::Image& img, std::array<int, 3> rgb, int tol) {
    int n = 0;
    for (int y = 0; y < w.h_; y += 2)
        for (int x = 0; x < w.w_; x += 2) {
            const std::uint8_t* p = img.at(w.x_ + x, w.y_ + y);
            n += std::abs(p[0] - rgb[0]) <= tol && std::abs(p[1] - rgb[1]) <= tol && std::abs(p[2] - rgb[2]) <= tol;
        }
    return n;
}

// X's names of the keys the lab presses.
std::string x_key(const std::string& key) {
    static const std::map<std::string, std::string> names{{"up", "Up"},       {"down", "Down"},   {"left", "Left"},
                                                          {"right", "Right"}, {"enter", "Return"}, {"space", "space"},
                                                          {"tab", "Tab"},     {"escape", "Escape"}, {"u", "u"},
                                                          {"h", "h"},         {"backspace", "BackSpace"}};
    auto it = names.find(key);
    return it == names.end() ? key : it->second;
}

class DesktopKeys : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopKeys, PlaysALevelWithRealKeyPresses) {
    const Case c = GetParam();
    // The keys a player presses, found headless at the same window size (the same board in the same place).
    lab::KeyPlayResult plan;
    std::optional<PanelLook> panel;
    {
        lab::Session s(session_options(c));
        lab::Driver d(s);
        plan = lab::keyplay(s, d);
        ASSERT_TRUE(plan.ok) << plan.failure;
        auto lm = game::levelManager::Instance;
        ASSERT_TRUE(lm && lm->LevelComplete_Panel);
        panel = PanelLook{lm->LevelComplete_Panel->get_component<engine::UiRect>()->rect(),
                          lm->LevelComplete_Panel->get_component<engine::Image>()->colour};
    }
    Desk k;
    std::string error;
    if (!k.start(c, {"--level", std::to_string(c.level), "--seed", std::to_string(c.seed)}, error)) {
        if (error.rfind("missing:", 0) == 0) GTEST_SKIP() << error;
        FAIL() << error;
    }
    const std::array<int, 3> ring{255, 219, 41}, picked{77, 242, 115};
    e2e::Image now = k.w->shot((k.dir / "start.png").string());
    const int ring_before = count_colour(*k.w, now, ring, 10);
    bool saw_ring = false, saw_pick = false;
    int step = 0;
    for (const lab::KeyPress& press : plan.keys) {
        SCOPED_TRACE("key " + std::to_string(step) + " " + press.key);
        k.w->key(x_key(press.key));
        // Every key shows: the ring moves or turns green, a stack jumps, a panel closes, a bite goes.
        now = k.w->change_then_settle(now, k.scratch);
        if (count_colour(*k.w, now, ring, 10) > ring_before + 40 && !saw_ring) {
            saw_ring = true;
            k.w->shot((k.dir / "ring.png").string());
        }
        if (count_colour(*k.w, now, picked, 10) > 40 && !saw_pick) {
            saw_pick = true;
            k.w->shot((k.dir / "picked.png").string());
        }
        ++step;
    }
    EXPECT_TRUE(saw_ring) << "the focus ring never showed";
    EXPECT_TRUE(saw_pick) << "a picked stack's ring never showed";
    const engine::Vec3 want(panel->colour);
    now = k.w->wait_for(k.scratch, [&](const e2e::Image& img) { return share_matching(*k.w, img, panel->rect, want, 40) >= 0.4; });
    k.w->shot((k.dir / "success.png").string());
    EXPECT_GE(share_matching(*k.w, now, panel->rect, want, 40), 0.4) << "no success panel after the keys:\n" << k.log_text();
    ASSERT_TRUE(k.game->running()) << k.log_text();
    EXPECT_EQ(k.game->stop(5.0), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopKeys,
                         ::testing::Values(Case{"keys_level12_540x960", 12, 7, 540, 960}, Case{"keys_level4_960x540", 4, 2, 960, 540}),
                         [](const auto& p) { return std::string(p.param.name); });

// The lab's view of a state: a drive script on scene `scene` ending in a dump.
json lab_state(const Case& c, int scene, const std::string& script) {
    std::vector<json> d = run_drive(c, script + "dump\n", scene);
    return d.empty() ? json() : d.back();
}

// The lab's UI audit of the same state: failures as text, empty when every text is legible and no widgets
// of different panels half-cover each other.
std::string audit_failures(const Case& c, int scene, const std::string& script, const std::string& extra = "") {
    std::vector<std::string> argv{SNACK_LAB_BIN, "ui-audit", "--scene", std::to_string(scene), "--width", std::to_string(c.width),
                                  "--height", std::to_string(c.height), "--set", "ads_fill=fail=1"};
    if (!extra.empty()) argv.insert(argv.end(), {"--level", extra, "--seed", std::to_string(c.seed)});
    e2e::RunResult r = e2e::run(argv, {}, script, 120.0);
    if (r.exit_code != 0) return "ui-audit failed: " + r.out;
    json a = json::parse(r.out, nullptr, false);
    if (a.is_discarded()) return "ui-audit printed no JSON: " + r.out;
    std::string out;
    for (const json& t : a["texts"]) {
        const float px = t["px"], ratio = t["contrast"];
        if (ratio < (px >= 24.0f ? 3.0f : 4.5f)) out += "text " + t.dump() + "\n";
    }
    for (const json& o : a["overlaps"]) out += "overlap " + o.dump() + "\n";
    if (a["texts"].empty()) out += "nothing to read\n";
    return out;
}

TEST(DesktopScreens, TheFirstRunConsentCannotBeSkippedByClickingAroundIt) {
    Desk k;
    std::string error;
    const Case c{"consent_540x960", 0, 5, 540, 960};
    if (!k.start(c, {}, error)) {
        if (error.rfind("missing:", 0) == 0) GTEST_SKIP() << error;
        FAIL() << error;
    }
    const json menu = lab_state(c, 0, "");
    auto consent_rect = [&]() -> std::optional<engine::ScreenRect> {
        auto a = button_rect(menu, "Agree"), b = button_rect(menu, "NoThanks");
        if (!a || !b) return std::nullopt;
        return engine::ScreenRect{a->x, b->y, a->w, a->y + a->h - b->y};
    }();
    ASSERT_TRUE(consent_rect);
    e2e::Image now = k.w->shot((k.dir / "consent.png").string());
    // Every menu button around the question, clicked where it lies (unless an answer lies there).
    int clicked = 0;
    for (const json& b : menu["buttons"]) {
        if (b["name"] == "Agree" || b["name"] == "NoThanks" || !b["rect"].is_array()) continue;
        const engine::ScreenRect r{b["rect"][0], b["rect"][1], b["rect"][2], b["rect"][3]};
        const engine::Vec2 p = centre(r);
        if (button_rect(menu, "Agree")->contains(p) || button_rect(menu, "NoThanks")->contains(p)) continue;
        k.w->tap(p);
        ++clicked;
    }
    EXPECT_GE(clicked, 8);
    k.w->key("Escape");
    e2e::sleep_seconds(2.5); // a load or a video would have begun by now
    now = k.w->settle(k.scratch);
    k.w->shot((k.dir / "consent_after_clicks.png").string());
    const std::string text = k.log_text();
    for (const char* sign : {"SimpleReward :", "Special :", "Skip :", "on screen"})
        if (std::string(sign) == "on screen")
            EXPECT_EQ(text.find("scene 2 on screen") + text.find("scene 5 on screen") + text.find("scene 6 on screen"),
                      3 * std::string::npos)
                << "a screen beneath the question opened:\n" << text;
        else
            EXPECT_EQ(text.find(sign), std::string::npos) << sign << " beneath the question:\n" << text;
    // The question is still up: its wood panel shows just above its first answer, where the lab puts it.
    const engine::Vec3 wood(0.45f, 0.28f, 0.16f);
    const engine::ScreenRect agree = *button_rect(menu, "Agree");
    const engine::ScreenRect above{agree.x, agree.y + agree.h + 6.0f, agree.w, 14.0f};
    EXPECT_GE(share_matching(*k.w, now, above, wood, 30), 0.8) << "the question is gone";
    EXPECT_EQ(e2e::read_file((k.data / "prefs.txt").string()).find("Concent"), std::string::npos) << "answered without an answer";
    // Answering it is what lets the menu through.
    k.w->tap(centre(*button_rect(menu, "NoThanks")));
    const e2e::Image answered = k.w->change_then_settle(now, k.scratch);
    k.w->shot((k.dir / "menu.png").string());
    EXPECT_LT(share_matching(*k.w, answered, above, wood, 30), 0.2) << "the question stays after its answer";
    EXPECT_TRUE(wait_for_line(k.data / "prefs.txt", "Concent")) << "the answer was not stored";
    EXPECT_EQ(k.game->stop(5.0), 0);
}

TEST(DesktopScreens, ADragUnderThePausePanelMovesNothing) {
    Desk k;
    std::string error;
    const Case c{"pause_540x960", 12, 7, 540, 960};
    if (!k.start(c, {"--level", "12", "--seed", "7"}, error)) {
        if (error.rfind("missing:", 0) == 0) GTEST_SKIP() << error;
        FAIL() << error;
    }
    LabView lab = ask_lab(c);
    ASSERT_FALSE(lab.moves.empty());
    ASSERT_TRUE(lab.ok_button);
    const json playing = lab_state(c, 3, "click levelManager.Tutorial_Ok()\nframes 2\n");
    const json paused = lab_state(c, 3, "click levelManager.Tutorial_Ok()\nframes 2\nclick levelManager.Pause()\nframes 2\n");
    auto pause = button_rect(playing, "_Setting"), resume = button_rect(paused, "Resume");
    ASSERT_TRUE(pause && resume);
    auto at = stack_point(lab.dumps[0], lab.moves[0].col, lab.moves[0].row);
    ASSERT_TRUE(at);
    const LabMove& m = lab.moves[0];
    const engine::Vec2 by = m.dir == "up" ? engine::Vec2(0, 80) : m.dir == "down" ? engine::Vec2(0, -80)
                            : m.dir == "left" ? engine::Vec2(-80, 0) : engine::Vec2(80, 0);
    e2e::Image now = k.w->shot(k.scratch);
    k.w->tap(centre(*lab.ok_button));
    const e2e::Image before = k.w->change_then_settle(now, k.scratch);
    k.w->shot((k.dir / "before_pause.png").string());
    k.w->tap(centre(*pause));
    now = k.w->change_then_settle(before, k.scratch);
    k.w->drag(*at, by); // on the dimmed board, under the pause panel
    e2e::sleep_seconds(1.0);
    k.w->shot((k.dir / "pause_drag.png").string());
    k.w->tap(centre(*resume));
    const e2e::Image after = k.w->change_then_settle(now, k.scratch);
    k.w->shot((k.dir / "after_resume.png").string());
    EXPECT_EQ(after.rgb, before.rgb) << "the board changed: the drag under the pause panel moved a stack";
    // The same drag with no panel up moves the stack, so the one under the panel was a real drag.
    k.w->drag(*at, by);
    const e2e::Image moved = k.w->change_then_settle(after, k.scratch);
    EXPECT_NE(moved.rgb, before.rgb);
    EXPECT_EQ(k.game->stop(5.0), 0);
}

// Every screen and panel of the player's road, reached with real clicks in the real window, kept as a
// screenshot, and audited by the lab in the same state at the same size.
class DesktopAudit : public ::testing::TestWithParam<Case> {};

TEST_P(DesktopAudit, EveryScreenAndPanelPassesTheUiAudit) {
    const Case c = GetParam();
    struct Step {
        const char* name;
        int scene;
        std::string script;   // the lab's way to the state (its drive commands)
        const char* click;    // the button the player clicks to get there (from the state before), or ""
        const char* key = ""; // a key the player presses instead
    };
    const std::string a = "click Script_Menu.Concent_NoThanks()\nseconds 1.5\n";
    const std::vector<Step> menu_road = {
        {"consent", 0, "", ""},
        {"menu", 0, a, "NoThanks"},
        {"settings", 0, a + "click Script_Menu.Setting()\n", "SettingsButton"},
        {"menu_again", 0, a, "Close"},
        {"privacy", 0, a + "click Script_Menu.Policy()\n", "PrivacyButton"},
        {"menu_after_privacy", 0, a, "Accept"},
        {"my_looks", 0, a + "click Script_Menu.Inventory()\n", "Inventory"},
        {"menu_after_looks", 0, a, "Close"},
        {"exit", 0, a + "key escape down\nframes 2\nkey escape up\nframes 1\n", "", "Escape"},
        {"menu_after_exit", 0, a, "ExitNo"},
    };
    Desk k;
    std::string error;
    if (!k.start(c, {}, error)) {
        if (error.rfind("missing:", 0) == 0) GTEST_SKIP() << error;
        FAIL() << error;
    }
    json before = lab_state(c, 0, "");
    e2e::Image now = k.w->shot(k.scratch);
    for (const Step& st : menu_road) {
        SCOPED_TRACE(st.name);
        if (*st.click) {
            auto r = button_rect(before, st.click);
            ASSERT_TRUE(r) << "no " << st.click << " to click";
            k.w->tap(centre(*r));
            now = k.w->change_then_settle(now, k.scratch);
        } else if (*st.key) {
            k.w->key(st.key);
            ASSERT_TRUE(wait_for_line(k.log, "[info] Exit\n")) << "Escape did not open the exit dialog";
            now = k.w->change_then_settle(now, k.scratch);
        }
        k.w->shot((k.dir / (std::string(st.name) + ".png")).string());
        expect_not_blank(*k.w, now, st.name);
        EXPECT_EQ(audit_failures(c, st.scene, st.script), "");
        before = lab_state(c, st.scene, st.script);
    }
    // On to the selection screens and the shop through the menu's own buttons, and back.
    struct Screen {
        const char* name;
        const char* menu_button;
        int scene;
    };
    for (const Screen& sc : {Screen{"mode_selection", "Play", 5}, Screen{"level_selection", "Levels", 2}, Screen{"shop", "Shop", 6}}) {
        SCOPED_TRACE(sc.name);
        const json menu = lab_state(c, 0, a);
        auto r = button_rect(menu, sc.menu_button);
        ASSERT_TRUE(r);
        std::size_t mark = log_mark(k.log);
        k.w->tap(centre(*r));
        ASSERT_TRUE(wait_for_line(k.log, "scene " + std::to_string(sc.scene) + " on screen", 60.0, mark)) << k.log_text();
        now = k.w->settle(k.scratch);
        k.w->shot((k.dir / (std::string(sc.name) + ".png")).string());
        expect_not_blank(*k.w, now, sc.name);
        EXPECT_EQ(audit_failures(c, sc.scene, "frames 2\n"), "");
        const json here = lab_state(c, sc.scene, "frames 2\n");
        auto back = button_rect(here, "Back");
        ASSERT_TRUE(back);
        mark = log_mark(k.log);
        k.w->tap(centre(*back));
        ASSERT_TRUE(wait_for_line(k.log, "scene 0 on screen", 60.0, mark)) << k.log_text();
        now = k.w->settle(k.scratch);
    }
    EXPECT_EQ(k.game->stop(5.0), 0);

    // The level's panels: a level opened directly, its tutorial, play, pause and the success panel.
    Desk g;
    Case lc = c;
    const std::string level_name = "audit_level_" + std::string(c.name).substr(6);
    lc.name = level_name.c_str();
    lc.level = 5;
    lc.seed = 4;
    if (!g.start(lc, {"--level", "5", "--seed", "4"}, error)) FAIL() << error;
    const std::string lv = "5";
    const json tut = lab_state(lc, 3, "");
    g.w->shot((g.dir / "tutorial.png").string());
    EXPECT_EQ(audit_failures(lc, 3, "", lv), "");
    auto ok = button_rect(tut, "Ok");
    ASSERT_TRUE(ok);
    now = g.w->shot(g.scratch);
    g.w->tap(centre(*ok));
    now = g.w->change_then_settle(now, g.scratch);
    g.w->shot((g.dir / "play.png").string());
    const std::string played = "click levelManager.Tutorial_Ok()\nframes 2\n";
    EXPECT_EQ(audit_failures(lc, 3, played, lv), "");
    const json playing = lab_state(lc, 3, played);
    auto pause = button_rect(playing, "_Setting");
    ASSERT_TRUE(pause);
    g.w->tap(centre(*pause));
    now = g.w->change_then_settle(now, g.scratch);
    g.w->shot((g.dir / "pause.png").string());
    EXPECT_EQ(audit_failures(lc, 3, played + "click levelManager.Pause()\nframes 1\n", lv), "");
    const json paused = lab_state(lc, 3, played + "click levelManager.Pause()\nframes 1\n");
    auto resume = button_rect(paused, "Resume");
    ASSERT_TRUE(resume);
    g.w->tap(centre(*resume));
    now = g.w->change_then_settle(now, g.scratch);
    // Played to the success panel with real drags and taps, as the level test does.
    LabView lab = ask_lab(lc);
    ASSERT_FALSE(lab.moves.empty());
    for (std::size_t i = 0; i < lab.moves.size(); ++i) {
        const LabMove& m = lab.moves[i];
        auto at = stack_point(lab.dumps[i], m.col, m.row);
        ASSERT_TRUE(at);
        engine::Vec2 by = m.dir == "up" ? engine::Vec2(0, 60) : m.dir == "down" ? engine::Vec2(0, -60)
                          : m.dir == "left" ? engine::Vec2(-60, 0) : engine::Vec2(60, 0);
        const e2e::Image b = g.w->shot(g.scratch);
        g.w->drag(*at, by);
        g.w->change_then_settle(b, g.scratch);
    }
    g.w->shot((g.dir / "ready.png").string());
    ASSERT_TRUE(lab.tap_to_eat);
    const std::optional<PanelLook> success = success_panel(lc);
    ASSERT_TRUE(success);
    for (int i = 0; i < 4; ++i) g.w->tap(centre(*lab.tap_to_eat));
    // Eaten: the success panel comes up a second later; then its picture settles.
    g.w->wait_for(g.scratch, [&](const e2e::Image& img) {
        return share_matching(*g.w, img, success->rect, engine::Vec3(success->colour), 40) >= 0.4;
    });
    now = g.w->settle(g.scratch);
    EXPECT_GE(share_matching(*g.w, now, success->rect, engine::Vec3(success->colour), 40), 0.4) << "no success panel after eating";
    g.w->shot((g.dir / "success.png").string());
    std::string eat;
    for (int i = 0; i < 4; ++i) eat += "press " + num(centre(*lab.tap_to_eat).x) + " " + num(centre(*lab.tap_to_eat).y) + "\nframes 1\nrelease\nframes 1\n";
    std::string solve_script = played;
    for (const LabMove& m : lab.moves) solve_script += "swipe " + std::to_string(m.col) + " " + std::to_string(m.row) + " " + m.dir + " 60\nseconds 1.5\n";
    EXPECT_EQ(audit_failures(lc, 3, solve_script, lv), "") << "ready to eat";
    EXPECT_EQ(audit_failures(lc, 3, solve_script + eat + "seconds 2\n", lv), "") << "success";
    EXPECT_EQ(g.game->stop(5.0), 0);
}

INSTANTIATE_TEST_SUITE_P(Windows, DesktopAudit,
                         ::testing::Values(Case{"audit_540x960", 0, 5, 540, 960}, Case{"audit_960x540", 0, 5, 960, 540},
                                           Case{"audit_390x844", 0, 5, 390, 844}, Case{"audit_844x390", 0, 5, 844, 390}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace
