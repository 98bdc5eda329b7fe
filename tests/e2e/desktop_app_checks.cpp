// The desktop backend and loop in a real window under a private Xvfb: event translation, idle frames that
// draw nothing and sleep, paused drawing without focus, and sound output with and without a device.
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

#include "app/desktop_app.h"
#include "app/desktop_notice.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/camera.h"
#include "engine/settings.h"
#include "engine/prefs.h"
#include "engine/sprite.h"
#include "game/level/level_manager.h"
#include "game/scenes/sprites.h"
#include "render/scene_view.h"
#include "x_harness.h"

namespace {
using engine::InputEvent;
namespace fs = std::filesystem;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::find_program("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        std::string error;
        ASSERT_TRUE(x_.start(700, 1100, &error)) << error;
        setenv("DISPLAY", x_.display().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir_ = fs::temp_directory_path() / ("snackstack-app-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Level 12, seed 7, on a data folder of the test's own.
    app::AppOptions level_12() const {
        app::AppOptions o;
        o.level = 12;
        o.seed = 7;
        o.data_dir = (dir_ / "data").string();
        return o;
    }
    static void push_window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        SDL_PushEvent(&e);
    }
    e2e::Xvfb x_;
    fs::path dir_;
};

TEST_F(Desktop, MouseTouchAndEscapeBecomeTheOnePointerAndTheBackKey) {
    platform::SdlPlatform p;
    platform::WindowOptions w;
    w.width = 400;
    w.height = 600;
    w.msaa = 0;
    std::string error;
    ASSERT_TRUE(p.open(w, &error)) << error;
    p.pump(0.0); // the window's own start-up events
    std::vector<InputEvent> drop;
    p.poll_events(drop);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    SDL_PushEvent(&e);
    e.button.which = SDL_TOUCH_MOUSEID; // a touch's copy as a mouse: dropped, the finger event counts
    SDL_PushEvent(&e);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    SDL_PushEvent(&f);
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&k);
    k.key.repeat = 1;
    SDL_PushEvent(&k);
    k.key.keysym.sym = SDLK_a;
    k.key.repeat = 0;
    SDL_PushEvent(&k);
    platform::PumpResult r = p.pump(0.0);
    EXPECT_TRUE(r.input);
    std::vector<InputEvent> got;
    p.poll_events(got);
    ASSERT_EQ(got.size(), 3u);
    const glm::ivec2 s = p.screen_size();
    EXPECT_EQ(got[0].type, InputEvent::Type::PointerDown);
    EXPECT_EQ(got[0].pointer_id, 0);
    EXPECT_FLOAT_EQ(got[0].position.x, 10.5f * static_cast<float>(s.x) / 400.0f);
    EXPECT_FLOAT_EQ(got[0].position.y, static_cast<float>(s.y) - 20.5f * static_cast<float>(s.y) / 600.0f) << "y counts up";
    EXPECT_EQ(got[1].type, InputEvent::Type::PointerDown);
    EXPECT_GE(got[1].pointer_id, 1);
    EXPECT_FLOAT_EQ(got[1].position.x, 0.5f * static_cast<float>(s.x));
    EXPECT_FLOAT_EQ(got[1].position.y, 0.75f * static_cast<float>(s.y));
    EXPECT_EQ(got[2].type, InputEvent::Type::KeyDown);
    EXPECT_EQ(got[2].key, engine::Key::Escape);

    // Losing focus or being minimised pauses drawing and asks, once, for what must be kept to be saved.
    for (Uint8 away : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        EXPECT_FALSE(p.take_flush_request());
        push_window(away);
        p.pump(0.0);
        EXPECT_TRUE(p.drawing_paused());
        EXPECT_TRUE(p.take_flush_request());
        EXPECT_FALSE(p.take_flush_request());
        push_window(away == SDL_WINDOWEVENT_FOCUS_LOST ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_RESTORED);
        EXPECT_TRUE(p.pump(0.0).redraw);
        EXPECT_FALSE(p.drawing_paused());
    }
}

TEST_F(Desktop, KeysAndAGamePadBecomeTheGamesKeys) {
    platform::SdlPlatform p;
    platform::WindowOptions w;
    w.width = 300;
    w.height = 400;
    w.msaa = 0;
    std::string error;
    ASSERT_TRUE(p.open(w, &error)) << error;
    p.pump(0.0);
    std::vector<InputEvent> got;
    p.poll_events(got);
    got.clear();
    using engine::Key;
    const std::pair<SDL_Keycode, Key> keys[] = {
        {SDLK_UP, Key::Up},         {SDLK_DOWN, Key::Down},       {SDLK_LEFT, Key::Left},   {SDLK_RIGHT, Key::Right},
        {SDLK_RETURN, Key::Enter},  {SDLK_KP_ENTER, Key::Enter},  {SDLK_SPACE, Key::Space}, {SDLK_TAB, Key::Tab},
        {SDLK_LSHIFT, Key::Shift},  {SDLK_RSHIFT, Key::Shift},    {SDLK_u, Key::U},         {SDLK_BACKSPACE, Key::Backspace},
        {SDLK_h, Key::H},           {SDLK_0, Key::Digit0},        {SDLK_9, Key::Digit9},    {SDLK_KP_0, Key::Digit0},
        {SDLK_KP_5, Key::Digit5},   {SDLK_MINUS, Key::Dash},      {SDLK_KP_MINUS, Key::Dash}, {SDLK_ESCAPE, Key::Escape}};
    for (auto [sym, key] : keys) {
        SDL_Event k{};
        k.type = SDL_KEYUP;
        k.key.keysym.sym = sym;
        SDL_PushEvent(&k);
    }
    p.pump(0.0);
    p.poll_events(got);
    ASSERT_EQ(got.size(), std::size(keys));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].type, InputEvent::Type::KeyUp);
        EXPECT_EQ(got[i].key, keys[i].second) << i;
    }

    // A pad through SDL's own game-controller path: a virtual one, plugged in once the pads have started.
    p.start_pads();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = nullptr;
    for (int i = 0; i < 20 && !joy; ++i) {
        p.pump(0.0);
        joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
    }
    ASSERT_TRUE(joy) << "the virtual pad was not opened as a game controller";
    got.clear();
    p.poll_events(got);
    got.clear();
    auto press = [&](SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
        SDL_JoystickUpdate();
        p.pump(0.0);
    };
    press(SDL_CONTROLLER_BUTTON_A, true);
    press(SDL_CONTROLLER_BUTTON_A, false);
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 30000); // the stick down
    SDL_JoystickUpdate();
    p.pump(0.0);
    p.poll_events(got);
    std::vector<std::pair<bool, Key>> seen;
    for (const InputEvent& e : got) seen.emplace_back(e.type == InputEvent::Type::KeyDown, e.key);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, Key>>{{true, Key::Enter}, {false, Key::Enter}, {true, Key::Left}, {true, Key::Down}}));
    got.clear();
    SDL_JoystickDetachVirtual(index);
    for (int i = 0; i < 5; ++i) p.pump(0.0);
    p.poll_events(got);
    seen.clear();
    for (const InputEvent& e : got) seen.emplace_back(e.type == InputEvent::Type::KeyDown, e.key);
    std::sort(seen.begin(), seen.end());
    // SDL may let go of the controls itself as the pad goes, or leave it to the pad's removal.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, Key>>{{false, Key::Down}, {false, Key::Left}})) << "a pad pulled out lets go of what it held";
}

// Once nothing moves the loop draws nothing and sleeps in the event queue; a change draws again.
TEST_F(Desktop, AStillPictureIsNotDrawnAgainAndTheLoopSleeps) {
    app::DesktopApp game(level_12());
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    for (int i = 0; i < 120 && !game.idle(); ++i) game.frame();
    ASSERT_TRUE(game.idle()) << "the level never stood still";
    const auto drawn = game.frames_drawn();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 6; ++i) game.frame();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(game.frames_drawn(), drawn) << "an unchanged picture was drawn again";
    EXPECT_GT(took, 0.4) << "idle frames did not wait";
    // Something visible changes: the next frame draws.
    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    cam->background.x = 1.0f - cam->background.x;
    game.frame();
    EXPECT_TRUE(game.drew_last_frame());
}

// An icon is painted when a picture first shows it, and once uploaded only its texture is kept: the pixels go, the
// revision stays (so the texture stays current). Icons no picture showed are not painted at all.
TEST_F(Desktop, IconsArePaintedWhenShownAndOnlyTheirTexturesKept) {
    app::DesktopApp game(level_12());
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    for (int i = 0; i < 10; ++i) game.frame();
    ASSERT_GT(game.frames_drawn(), 0u);
    const engine::SpriteRegistry& icons = engine::SpriteRegistry::global();
    int shown = 0;
    for (const render::UiItem& it : render::collect_view(game.engine()).ui) {
        if (it.sprite <= 0 || it.sprite > game::sprite::kLastIcon) continue;
        ++shown;
        EXPECT_NE(icons.revision(it.sprite), 0u) << it.sprite;
        EXPECT_EQ(icons.find(it.sprite), nullptr) << it.sprite << ": its pixels are kept";
        EXPECT_TRUE(game.renderer().holds_sprite(it.sprite, icons.revision(it.sprite))) << it.sprite;
    }
    ASSERT_GT(shown, 0) << "the level shows no icon";
    int painted = 0;
    for (int id = 1; id <= game::sprite::kLastIcon; ++id) painted += icons.revision(id) != 0;
    EXPECT_LT(painted, game::sprite::kLastIcon) << "every icon was painted";
}

// What the desktop could not do is said on the screen, not only in the log: a data folder that cannot be used
// (once a run), a link the system could not open.
TEST_F(Desktop, AFolderThatCannotBeWrittenAndALinkThatCannotOpenAreToldOnScreen) {
    fs::create_directories(dir_);
    std::ofstream(dir_ / "file") << "not a folder";
    app::AppOptions o;
    o.data_dir = (dir_ / "file" / "data").string(); // under a file: it can never be made
    o.settings = {"desktop.url_opener=/bin/false"};
    app::DesktopApp game(o);
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    game.frame();
    const std::string told = app::DesktopNotice::shown(game.engine());
    EXPECT_EQ(told.rfind("Progress cannot be saved: ", 0), 0u) << told;
    EXPECT_NE(told.find((dir_ / "file").string()), std::string::npos) << told;
    for (int i = 0; i < 60 * 7 && !app::DesktopNotice::shown(game.engine()).empty(); ++i) game.frame();
    EXPECT_TRUE(app::DesktopNotice::shown(game.engine()).empty()) << "the line goes after a few seconds";
    game.engine().prefs().set_int("MyBalance", 5);
    for (int i = 0; i < 30; ++i) game.frame();
    EXPECT_TRUE(app::DesktopNotice::shown(game.engine()).empty()) << "said once a run";

    game.platform().open_url("https://example.org/page");
    std::string link;
    for (int i = 0; i < 300 && link.empty(); ++i) {
        game.frame();
        link = app::DesktopNotice::shown(game.engine());
    }
    EXPECT_EQ(link, "This link could not be opened: https://example.org/page");
}

// A later failure of a folder that worked at start is told too.
TEST_F(Desktop, ASaveThatFailsLaterIsToldOnScreen) {
    app::AppOptions o;
    o.data_dir = (dir_ / "data").string();
    app::DesktopApp game(o);
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    game.frame();
    EXPECT_TRUE(app::DesktopNotice::shown(game.engine()).empty()) << "a folder that works says nothing";
    // The folder goes and a file takes its name: the next save cannot land.
    fs::remove_all(dir_ / "data");
    std::ofstream(dir_ / "data") << "in the way";
    game.engine().prefs().set_int("MyBalance", 7);
    std::string told;
    for (int i = 0; i < 120 && told.empty(); ++i) {
        game.frame();
        told = app::DesktopNotice::shown(game.engine());
    }
    EXPECT_EQ(told.rfind("Progress cannot be saved: ", 0), 0u) << told;
}

// Without a window manager nothing makes the window full screen: the game makes it cover the screen itself, and
// lays out for the window it really has (before, it drew for 700x1100 into a 540x960 window).
TEST_F(Desktop, FullscreenWithoutAWindowManagerLaysOutForTheRealWindow) {
    app::AppOptions o;
    o.data_dir = (dir_ / "data").string();
    o.fullscreen = true;
    o.width = 540;
    o.height = 960;
    app::DesktopApp game(o);
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    for (int i = 0; i < 5; ++i) game.frame();
    EXPECT_EQ(game.engine().screen_size(), glm::ivec2(700, 1100)) << "the X server's screen";
    const e2e::RunResult info = e2e::run({"/bin/sh", "-c", "xwininfo -root -tree | grep 'Snack Stack'"}, {x_.display_env()});
    EXPECT_NE(info.out.find("700x1100+0+0"), std::string::npos) << "the window the X server has: " << info.out;
}

// With no display at all the game says so and ends, instead of playing unseen for ever.
TEST(DesktopNoDisplay, ExitsNonZeroSayingThereIsNoDisplay) {
    const fs::path dir = fs::temp_directory_path() / ("snackstack-nodisplay-" + std::to_string(::getpid()));
    const e2e::RunResult r = e2e::run({"/bin/sh", "-c",
                                       "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(SNACK_GAME_BIN) +
                                           " --data-dir " + (dir / "data").string() + " --exit-after-frames 100000 2>&1"},
                                      {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, "", 60.0);
    fs::remove_all(dir);
    EXPECT_NE(r.exit_code, 0) << r.out;
    EXPECT_NE(r.exit_code, -1) << "it ran on until killed";
    EXPECT_NE(r.out.find("snackstack: no display"), std::string::npos) << r.out;
}

// However fast the machine, frames come at most 60 a second.
// --scene opens any build index first, the ads test panel included; an index the game lacks is refused.
// The --log file is opened as the game's own files are: never written through a link, and refused unless it is a
// regular file (opening a FIFO would stop the start for good). The start then ends saying which file and why.
TEST_F(Desktop, ALogPathThatIsNoRegularFileIsRefusedAndNothingIsWrittenThroughIt) {
    fs::create_directories(dir_);
    const fs::path victim = dir_ / "victim.txt";
    std::ofstream(victim) << "precious\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
    };
    const std::vector<Case> cases = {
        {"link", [&](const fs::path& p) { fs::create_symlink(victim, p); }},
        {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path log = dir_ / (std::string(c.name) + ".log");
        ASSERT_NO_FATAL_FAILURE(c.plant(log));
        app::AppOptions o;
        o.scene = 0;
        o.data_dir = (dir_ / "data").string();
        o.log_file = log.string();
        app::DesktopApp game(o);
        std::string error;
        auto starting = std::async(std::launch::async, [&] { return game.start(&error); });
        if (starting.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            // Let a start blocked on the FIFO go, so the failure is reported instead of hanging the run.
            const int r = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
            starting.wait();
            if (r >= 0) ::close(r);
            ADD_FAILURE() << "the start blocked on the log file";
            continue;
        }
        EXPECT_FALSE(starting.get());
        EXPECT_NE(error.find("cannot write the log file '" + log.string() + "'"), std::string::npos) << error;
        EXPECT_EQ(e2e::read_file(victim.string()), "precious\n");
    }
}

TEST_F(Desktop, SceneOptionOpensEveryBuildIndexAndRefusesOthers) {
    for (int index = 0; index <= 7; ++index) {
        const fs::path log = dir_ / ("scene" + std::to_string(index) + ".log");
        fs::create_directories(dir_);
        e2e::RunResult r = e2e::run({SNACK_GAME_BIN, "--scene", std::to_string(index), "--data-dir", (dir_ / "data").string(),
                                     "--exit-after-frames", "3", "--log", log.string()},
                                    {x_.display_env(), "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"}, "", 120.0);
        EXPECT_EQ(r.exit_code, 0) << "scene " << index;
        const std::string text = e2e::read_file(log.string());
        EXPECT_NE(text.find("first frame drawn"), std::string::npos) << "scene " << index << ":\n" << text;
        EXPECT_EQ(text.find("[error]"), std::string::npos) << "scene " << index << ":\n" << text;
    }
    e2e::RunResult bad = e2e::run({"/bin/sh", "-c", std::string(SNACK_GAME_BIN) + " --scene 8 2>&1"});
    EXPECT_EQ(bad.exit_code, 2);
    EXPECT_NE(bad.out.find("snackstack: --scene needs a build index from 0 to 7, not '8'"), std::string::npos) << bad.out;

    app::AppOptions o;
    o.scene = 7;
    o.data_dir = (dir_ / "data").string();
    app::DesktopApp game(o);
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    game.frame();
    ASSERT_NE(game.engine().scenes().active_scene(), nullptr);
    EXPECT_EQ(game.engine().scenes().active_scene()->build_index(), 7);
    EXPECT_NE(game.engine().find("successCount"), nullptr) << "the ads test panel's counters are up";
}

TEST_F(Desktop, FramesAreCappedAtSixtyASecond) {
    app::DesktopApp game(level_12());
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    game.set_always_draw(true);
    for (int i = 0; i < 5; ++i) game.frame(); // past the first frames' one-off work
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 60; ++i) game.frame();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The timetable may start up to a frame before t0 and its clock ticks in milliseconds: allow two
    // frames of phase, far less than an uncapped loop would gain. Only the lower bound is a rule: how close
    // a loaded machine keeps to the timetable is a speed figure, measured by BM_SixtyFramesAtTheCap.
    EXPECT_GE(took, 58.0 / 60.0) << "more than 60 frames a second";
    EXPECT_EQ(game.frames_drawn(), 65u) << "a frame was skipped";
}

TEST_F(Desktop, WithoutFocusNothingIsDrawnAndFocusBringsThePictureBack) {
    app::DesktopApp game(level_12());
    std::string error;
    ASSERT_TRUE(game.start(&error)) << error;
    for (int i = 0; i < 5; ++i) game.frame();
    push_window(SDL_WINDOWEVENT_FOCUS_LOST);
    auto* cam = engine::Camera::main();
    ASSERT_NE(cam, nullptr);
    cam->background.x = 1.0f - cam->background.x;
    game.frame();
    EXPECT_FALSE(game.drew_last_frame()) << "drawn without focus";
    push_window(SDL_WINDOWEVENT_FOCUS_GAINED);
    game.frame();
    EXPECT_TRUE(game.drew_last_frame()) << "focus came back but nothing was drawn";
    push_window(SDL_WINDOWEVENT_MINIMIZED);
    cam->background.x = 1.0f - cam->background.x;
    game.frame();
    EXPECT_FALSE(game.drew_last_frame()) << "drawn while minimised";
    push_window(SDL_WINDOWEVENT_RESTORED);
    game.frame();
    EXPECT_TRUE(game.drew_last_frame());
}

// A new player's first start (no atlas cache yet) shows the atlas baked into the program, whole; a font
// chosen by hand builds its own, ASCII first and the full one once the first picture is up.
TEST_F(Desktop, TheFirstStartTakesTheBakedAtlasAndAnotherFontBuildsItsOwn) {
    const std::string font = render::Font::find_default();
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
    struct Reset {
        ~Reset() {
            engine::Settings::global().set("desktop.font", "");
            engine::Settings::global().set("desktop.font_cache", "1");
        }
    } reset;
    fs::create_directories(dir_);
    const std::string copy = (dir_ / "chosen.ttf").string();
    fs::copy_file(font, copy);
    for (const std::string& chosen : {std::string(), copy}) {
        SCOPED_TRACE(chosen.empty() ? "the font the build found" : "a font chosen by hand");
        app::AppOptions o;
        o.data_dir = (dir_ / ("data" + std::to_string(chosen.size()))).string();
        o.settings = {"desktop.font_cache=0", "desktop.font=" + chosen};
        app::DesktopApp game(o);
        std::string error;
        ASSERT_TRUE(game.start(&error)) << error;
        ASSERT_NE(game.renderer().font(), nullptr);
        EXPECT_EQ(game.renderer().font()->from_baked(), chosen.empty());
        EXPECT_EQ(game.renderer().font()->holds_font_bytes(), !chosen.empty()) << "the baked atlas kerns its own letters";
        EXPECT_EQ(game.renderer().font()->coverage(),
                  chosen.empty() ? render::Font::Coverage::Full : render::Font::Coverage::Basic);
        for (int i = 0; i < 600 && game.renderer().font()->coverage() != render::Font::Coverage::Full; ++i) game.frame();
        EXPECT_EQ(game.renderer().font()->coverage(), render::Font::Coverage::Full) << "the full atlas never came";
    }
}

TEST_F(Desktop, SoundPlaysThroughADeviceAndIsSilentWithOneLineWithoutOne) {
    engine::AudioMixer mixer;
    {
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        engine::LogCapture log;
        platform::SdlPlatform p;
        EXPECT_FALSE(p.start_audio(mixer));
        EXPECT_FALSE(p.audio_running());
        int lines = 0;
        for (const auto& t : log.texts()) lines += t.find("audio:") != std::string::npos;
        EXPECT_EQ(lines, 1);
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::SdlPlatform p;
    ASSERT_TRUE(p.start_audio(mixer));
    for (int i = 0; i < 1500 && !mixer.driven_by_output(); ++i) e2e::sleep_seconds(0.02); // polled: up to 30 s
    EXPECT_TRUE(mixer.driven_by_output()) << "the device never asked the mixer for sound";
    p.stop_audio();
    EXPECT_FALSE(mixer.driven_by_output()) << "the clock goes back to the frame loop once the device closes";
}

} // namespace
