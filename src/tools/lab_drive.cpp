// The drive script interpreter and the dump of the real scene.
#include "tools/lab_drive.h"

#include "tools/lab_args.h"

#include <chrono>
#include <cmath>
#include <string>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/accessibility.h"
#include "engine/audio.h"
#include "engine/focus.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "engine/web.h"
#include "game/level/board_framing.h"
#include "game/level/level_manager.h"
#include "game/play/hint_behavior.h"
#include "game/play/sandwich_behavior.h"
#include "game/state/game_manager.h"
#include "sdk/ads/creatives.h"
#include "sdk/vibration/vibration.h"

namespace lab {
using nlohmann::json;

// Interprets drive scripts against a live game session and reports the state of its scene as JSON.
// run_script takes the lines one at a time and passes them to run_line, which checks a command's
// arguments and then acts on the pointer, keys, pad, preferences, clock or accessibility tree.
// Commands such as press, key and stick only set input, and a later command has to step the frames
// that use it; swipe, tap, resize and the a11y commands step frames themselves. dump reads the
// scene together with what the recorders below have collected since the Driver was made.
struct Driver::Recorders {
    engine::LogCapture log;
    std::vector<std::string> start_log; // what the session logged before this capture began
    std::shared_ptr<sdk::RecordingVibrationDevice> vibration = std::make_shared<sdk::RecordingVibrationDevice>();
};

// The recorders are built in the initializer list, so log capture is already running when the body
// takes the session's earlier lines. dump() then writes those lines ahead of the captured ones.
Driver::Driver(Session& session) : s_(session), rec_(std::make_unique<Recorders>()) {
    rec_->start_log = s_.take_start_log();
    sdk::set_vibration_device(rec_->vibration);
    // Scripts hear what a screen reader would (dump's "said").
    s_.engine().accessibility().set_enabled(true);
}

// The device is set through a free function and not on the session, so it is unset here; otherwise
// later vibrations would still go to this driver's recorder. Two drivers alive at once would
// compete for it, and destroying either would clear it.
Driver::~Driver() { sdk::set_vibration_device(nullptr); }

namespace {
// The first component found stands for the scene; null where there is none, which dump() turns
// into null values for its keys.
game::Sandwich_Behavior* play_component() {
    auto v = engine::Engine::current().find_objects_of_type<game::Sandwich_Behavior>();
    return v.empty() ? nullptr : v.front();
}

// Looked up afresh on each call and kept in the order found. click() and tap() take the first
// match, so that order decides between two buttons of the same name.
std::vector<engine::Button*> active_buttons() {
    std::vector<engine::Button*> out;
    auto& e = engine::Engine::current();
    for (auto* b : e.find_objects_of_type<engine::Button>()) out.push_back(b);
    return out;
}

// Every active, enabled label by object name; a name that several share is qualified by its parent's
// ("Levels/Caption"), and a pair that still repeats gets "#2", "#3" ... in the order found.
json visible_texts() {
    // Two passes are needed: the first counts the names, because even the first label of a shared
    // name has to be qualified, and that is known only once all have been seen.
    std::vector<std::pair<std::string, const engine::Text*>> found;
    std::map<std::string, int> uses;
    for (auto* t : engine::Engine::current().find_objects_of_type<engine::Text>()) {
        if (!t->enabled() || !t->game_object().active_in_hierarchy()) continue;
        found.emplace_back(t->game_object().name, t);
        ++uses[t->game_object().name];
    }
    json out = json::object();
    for (auto& [name, t] : found) {
        std::string key = name;
        if (uses[name] > 1) {
            // A shared name without a parent gets an empty prefix, as in "/Caption".
            auto* parent = t->game_object().transform().parent();
            key = (parent ? parent->game_object().name : std::string()) + "/" + name;
        }
        std::string unique = key;
        // Two labels "Caption" under two objects both called "Levels" give the key
        // "Levels/Caption" twice; the first keeps it, and the second finds it taken and becomes
        // "Levels/Caption#2". Testing against the output itself keeps a later label from
        // overwriting an earlier one.
        for (int n = 2; out.contains(unique); ++n) unique = key + "#" + std::to_string(n);
        out[unique] = t->text;
    }
    return out;
}

json rect_json(const engine::ScreenRect& q) { return json::array({q.x, q.y, q.w, q.h}); }

// What the browser mirrors as DOM elements: the buttons a press reaches, the panel holding the input, the cells.
json accessible_json(const engine::AccessibleTree& t) {
    json buttons = json::array();
    for (const auto& b : t.buttons) {
        json one = {{"name", b.name}, {"rect", rect_json(b.rect)}, {"enabled", b.enabled}};
        // pressed has three states: a negative value leaves the key out, 1 writes true and 0
        // writes false. A reader must therefore tell a missing key from false.
        if (b.pressed >= 0) one["pressed"] = b.pressed == 1;
        if (b.first) one["first"] = true;
        buttons.push_back(std::move(one));
    }
    json texts = json::array();
    for (const auto& x : t.texts) texts.push_back(x.words);
    json cells = json::array();
    for (const auto& c : t.cells) cells.push_back({{"cell", {c.col, c.row}}, {"name", c.name}, {"rect", rect_json(c.rect)}});
    // Both arms of each conditional are wrapped as json so that they share one type. The dialog
    // name is written only for a modal tree, and an empty cell list makes the whole grid null
    // instead of a grid without cells.
    return {{"modal", t.modal},
            {"dialog", t.modal ? json(t.dialog) : json(nullptr)},
            {"buttons", buttons},
            {"texts", texts},
            {"grid", t.cells.empty() ? json(nullptr) : json{{"cols", t.cols}, {"rows", t.rows}, {"cells", cells}}}};
}

// The same array for a scene object, or null when the object has no UiRect to measure.
json rect_json(const engine::GameObject& o) {
    if (auto* r = o.get_component<engine::UiRect>()) {
        auto q = r->rect();
        return json::array({q.x, q.y, q.w, q.h});
    }
    return nullptr;
}
} // namespace

// Builds the object key by key from the live scene. It is not a pure read: it updates the focus,
// empties start_log and takes the recorded lists, so two dumps with no frame between them can
// differ.
json Driver::dump() {
    auto& e = s_.engine();
    json j;
    j["frame"] = e.time().frame;
    j["time"] = e.time().time;
    auto* scene = e.scenes().active_scene();
    j["scene"] = scene ? scene->build_index() : -1;
    j["time_scale"] = e.time().time_scale;
    auto* play = play_component();
    j["input_enabled"] = play ? json(play->Is_InputEnabled) : json(nullptr);
    j["move_count"] = play ? json(play->Move_Count) : json(nullptr);
    j["tap_count"] = play ? json(play->TapCount) : json(nullptr);
    j["total_items"] = game::Game_Manager::Instance().Total_Items;
    // The success panel's moves and the board's fewest while the panel shows; the last line shared or copied.
    j["moves"] = j["fewest"] = nullptr;
    // The two keys were set to null just above, so they are present in each dump whether or not
    // the panel is up. The manager and its panel are both tested before use, since either may be
    // null.
    if (auto lm = game::levelManager::Instance; lm && lm->LevelComplete_Panel && lm->LevelComplete_Panel->active_self()) {
        const auto& session = game::Game_Manager::Instance().Session;
        j["moves"] = session.played();
        j["fewest"] = session.fewest() ? json(*session.fewest()) : json(nullptr);
    }
    j["shared"] = game::Game_Manager::Instance().Shared_Line;
    const auto& in_play = game::Game_Manager::Instance().Session;
    j["board"] = in_play.active() ? json(game::board::format_board_code(in_play.code())) : json(nullptr);
    j["hint"] = nullptr;
    if (auto hints = e.find_objects_of_type<game::Hint_Behavior>(); !hints.empty()) {
        const game::Hint_Behavior& hint = *hints.front();
        // The key has three shapes: the string "none", an object with the move, or the null set
        // above when neither applies. Only the first hint component is consulted.
        if (hint.shown() == game::Hint_Behavior::Shown::NoWay) j["hint"] = "none";
        else if (const auto& m = hint.shown_move()) {
            j["hint"] = {{"cell", {m->col, m->row}}, {"dir", game::board::dir_name(m->dir)}};
            const auto at = hint.arrow_point();
            // A move can be shown while its arrow has no point, so "at" may be null inside an
            // otherwise complete hint.
            j["hint"]["at"] = at ? json{at->x, at->y} : json(nullptr);
        }
    }
    engine::Focus& focus = e.focus();
    focus.update(); // as the next frame finds it: a panel that came up in this frame's routines has the ring

    // A focused button gives a string, a focused cell gives [col, row], and anything else gives
    // null. The button is asked first, so it wins if both are present.
    if (const engine::Button* b = focus.button()) j["focus"] = b->game_object().name;
    else if (auto c = focus.cell()) j["focus"] = {c->x, c->y};
    else j["focus"] = nullptr;
    j["picked"] = focus.picked();
    j["focus_visible"] = focus.visible();
    json stacks = json::array();
    // "press" is null for a stack whose shown flag is off, while "screen" is written regardless,
    // so a script has to test "press" before it aims there.
    for (auto& st : s_.stacks())
        stacks.push_back({{"cell", {st.col, st.row}},
                          {"screen", {st.screen.x, st.screen.y}},
                          {"press", st.shown ? json{st.press.x, st.press.y} : json(nullptr)},
                          {"side", st.side},
                          {"top", {st.top.x, st.top.y}},
                          {"kinds", st.kinds}});
    j["stacks"] = stacks;
    // The camera's pitch (degrees below the horizon): steeper while tall stacks would hide the ones behind them.
    const auto framings = e.find_objects_of_type<game::Board_Framing>();
    j["pitch"] = framings.empty() ? json(nullptr) : json(framings.front()->Pitch());
    json active = json::array();
    // An array and not an object, since several rects may carry the same object name and each gets
    // its own entry.
    for (auto* r : e.find_objects_of_type<engine::UiRect>()) active.push_back(r->game_object().name);
    j["active"] = active;
    json buttons = json::array();
    for (auto* b : active_buttons())
        buttons.push_back({{"name", b->game_object().name},
                           {"calls", b->calls()},
                           {"interactable", b->interactable},
                           {"rect", rect_json(b->game_object())}});
    j["buttons"] = buttons;
    // The banner's strip while it is on screen: nothing of the game's may lie there.
    const engine::GameObject* banner = e.find(sdk::ads::kBannerObject);
    j["banner"] = banner && banner->active_in_hierarchy() ? rect_json(*banner) : json(nullptr);
    j["texts"] = visible_texts();
    j["a11y"] = accessible_json(e.accessibility().tree());
    j["said"] = e.accessibility().take_announcements();
    j["web_open"] = engine::web_open_urls().size();
    // exchange leaves start_log empty, so the lines from before the capture appear in the first
    // dump only.
    std::vector<std::string> log = std::exchange(rec_->start_log, {});
    for (std::string& line : rec_->log.take_texts()) log.push_back(std::move(line));
    j["log"] = log;
    j["vibrations"] = rec_->vibration->take_vibrations();
    j["sounds"] = e.audio().take_played();
    j["opened_urls"] = s_.app().platform().take_opened_urls();
    json prefs = json::object();
    for (auto& [k, v] : e.prefs().values()) {
        // A value that is not a 32-bit integer is read as a float. A third type added to the
        // variant would make std::get throw here, so it needs a branch of its own.
        if (std::holds_alternative<std::int32_t>(v)) prefs[k] = std::get<std::int32_t>(v);
        else prefs[k] = std::get<float>(v);
    }
    j["prefs"] = prefs;
    auto lm = game::levelManager::Instance;
    // Either label is enough for the key to become a pair, and the absent one is null within it.
    // Only with both absent, or no manager, is the whole key null; "loading" below follows the
    // same scheme.
    if (lm && (lm->min || lm->sec))
        j["clock"] = {lm->min ? json(lm->min->text) : json(nullptr), lm->sec ? json(lm->sec->text) : json(nullptr)};
    else
        j["clock"] = nullptr;
    if (lm && (lm->loading_status || lm->Loading_Bar || lm->Loading_Spin))
        j["loading"] = {{"text", lm->loading_status ? json(lm->loading_status->text) : json(nullptr)},
                        {"bar", lm->Loading_Bar ? json(lm->Loading_Bar->fill_amount) : json(nullptr)},
                        {"spin", lm->Loading_Spin ? json(lm->Loading_Spin->fill_amount) : json(nullptr)}};
    else
        j["loading"] = nullptr;
    return j;
}

// The start is the cell's screen point and the end lies `pixels` away along the direction's screen
// step: a step of [1, 0] with 60 pixels gives an offset of (60, 0). Both failures return before
// the pointer is touched, so a refused swipe leaves no press behind.
bool Driver::swipe(int col, int row, const std::string& dir, float pixels) {
    auto at = s_.cell_screen_point(col, row);
    if (!at) return false;
    const auto way = game::board::parse_dir(dir);
    if (!way) return false;
    const auto step = game::board::screen_step(*way);
    const engine::Vec2 d(pixels * static_cast<float>(step[0]), pixels * static_cast<float>(step[1]));
    auto& p = s_.app().platform();
    // Each pointer change gets a frame of its own. Without the frames in between, the press, the
    // move and the release would all fall before the same frame and the game could not follow the
    // drag.
    p.press(*at);
    s_.app().frame();
    p.move(*at + d);
    s_.app().frame();
    p.release();
    s_.app().frame();
    return true;
}

// A "(" in the name switches from object names to listener calls, so "levelManager.Tutorial_Ok()"
// finds the button wired to that call. The button is invoked directly, without the pointer, and no
// frame is stepped. True means that a button matched.
bool Driver::click(const std::string& name) {
    bool by_call = name.find('(') != std::string::npos;
    for (auto* b : active_buttons()) {
        bool match = false;
        if (by_call) {
            for (auto& l : b->listeners) match |= l.call == name;
        } else {
            match = b->game_object().name == name;
        }
        if (match) {
            b->click();
            return true;
        }
    }
    return false;
}

// Goes through the platform's pointer, unlike click(), so the game's own handling decides what the
// press reaches. A rect at x 100 with width 40 is pressed at x 120. True means the press and
// release were made, not that the button reacted.
bool Driver::tap(const std::string& name) {
    for (auto* b : active_buttons()) {
        if (b->game_object().name != name) continue;
        auto* r = b->game_object().get_component<engine::UiRect>();
        if (!r) return false;
        auto q = r->rect();
        engine::Vec2 c(q.x + q.w / 2, q.y + q.h / 2);
        auto& p = s_.app().platform();
        p.press(c);
        s_.app().frame();
        p.release();
        s_.app().frame();
        return true;
    }
    return false;
}

// No manager, no panel or a hidden panel all count as already closed. The frame is stepped even if
// the click failed, so a caller that gets false has still advanced the session by one frame.
bool Driver::close_tutorial() {
    auto lm = game::levelManager::Instance;
    if (!lm || !lm->Tutorial_Panel || !lm->Tutorial_Panel->active_self()) return true;
    const bool clicked = click("levelManager.Tutorial_Ok()");
    s_.app().frame();
    return clicked;
}

namespace {
bool read_float(std::istringstream& in, float& v) { return static_cast<bool>(in >> v); }
// Consumes a word, so it has to be the last check on a line. On a stream that has already failed
// it answers true, which is why callers test their own reads before it.
bool at_end(std::istringstream& in) {
    std::string rest;
    return !(in >> rest);
}
// Walks the key values from 0 up to kKeyCount, so the error text follows the enum without a second
// list to maintain.
std::string key_names() {
    std::string out;
    for (std::size_t i = 0; i < engine::kKeyCount; ++i) out += (i ? ", " : "") + std::string(engine::key_name(static_cast<engine::Key>(i)));
    return out;
}
// Exact lower-case names only. They are written out again in run_line's pad message and in the
// help text, so a button added here has to be added there as well.
std::optional<engine::PadButton> pad_button_from_name(const std::string& name) {
    static const std::map<std::string, engine::PadButton> names{
        {"a", engine::PadButton::A},          {"b", engine::PadButton::B},
        {"x", engine::PadButton::X},          {"y", engine::PadButton::Y},
        {"up", engine::PadButton::Up},        {"down", engine::PadButton::Down},
        {"left", engine::PadButton::Left},    {"right", engine::PadButton::Right},
        {"lb", engine::PadButton::LeftShoulder}, {"rb", engine::PadButton::RightShoulder},
        {"start", engine::PadButton::Start},  {"back", engine::PadButton::Back}};
    auto it = names.find(name);
    return it == names.end() ? std::nullopt : std::optional<engine::PadButton>(it->second);
}
} // namespace

// Errors use the comma operator: the message is assigned and false is returned in one statement. A
// blank or comment line counts as success.
bool Driver::run_line(const std::string& raw, std::ostream& out, std::string& error) {
    // The cut is made at the first '#' wherever it stands, even within an argument, so a name
    // containing '#' cannot be passed to click or a11y-press. Without a '#', find gives npos and
    // substr keeps the whole line.
    std::string line = raw.substr(0, raw.find('#'));
    std::istringstream in(line);
    std::string cmd;
    if (!(in >> cmd)) return true; // blank or comment
    auto& app = s_.app();
    auto& p = app.platform();
    if (cmd == "frames") {
        long n = 0;
        // The count is read as a long and bounded before the cast, so the int passed on cannot
        // overflow.
        if (!(in >> n) || n < 0 || n > 10'000'000 || !at_end(in)) return error = "frames needs a count", false;
        app.frames(static_cast<int>(n));
    } else if (cmd == "seconds") {
        float t = 0;
        if (!read_float(in, t) || t < 0 || t > 100000 || !at_end(in)) return error = "seconds needs a duration", false;
        app.seconds(t);
    } else if (cmd == "press" || cmd == "move") {
        float x = 0, y = 0;
        if (!read_float(in, x) || !read_float(in, y) || !at_end(in)) return error = cmd + " needs X Y", false;
        // No frame is stepped here, so the script must follow with frames or seconds before the
        // game can see the pointer.
        if (cmd == "press") p.press({x, y});
        else p.move({x, y});
    } else if (cmd == "release") {
        if (!at_end(in)) return error = "release takes no arguments", false;
        p.release();
    } else if (cmd == "resize") {
        // The window takes another size (a phone turns); the next frame lays the screen out for it.
        long w = 0, h = 0;
        if (!(in >> w >> h) || w < 1 || h < 1 || w > 16384 || h > 16384 || !at_end(in))
            return error = "resize needs W H, pixels from 1 to 16384", false;
        p.set_screen_size({static_cast<int>(w), static_cast<int>(h)});
        app.frame();
    } else if (cmd == "swipe") {
        int col = 0, row = 0;
        std::string dir;
        float px = 60.0f;
        if (!(in >> col >> row >> dir)) return error = "swipe needs COL ROW up|down|left|right [PIXELS]", false;
        std::string extra;
        // The word is taken as text and must be used up completely: for "60px" stof stops after 2
        // of 4 characters and the argument is refused. Left out, the distance stays at 60.
        if (in >> extra) {
            try {
                std::size_t used = 0;
                px = std::stof(extra, &used);
                if (used != extra.size()) throw std::invalid_argument("pixels");
            } catch (...) {
                return error = "swipe PIXELS must be a number", false;
            }
            if (!at_end(in)) return error = "swipe takes at most four arguments", false;
        }
        // Checked here although swipe() checks it too: with the direction known to be good, the
        // one failure left in swipe() is a missing node, and the next message can say so.
        if (!game::board::parse_dir(dir)) return error = "swipe direction must be up, down, left or right", false;
        if (!swipe(col, row, dir, px)) return error = "no node at cell " + std::to_string(col) + " " + std::to_string(row), false;
    } else if (cmd == "click") {
        std::string name;
        // The rest of the line is the name, since names may hold spaces. Blanks are trimmed at
        // both ends, and a '\r' at the back as well, so a script with CRLF line ends still
        // matches.
        std::getline(in, name);
        auto b = name.find_first_not_of(" \t");
        name = b == std::string::npos ? "" : name.substr(b);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.pop_back();
        if (name.empty()) return error = "click needs a button name", false;
        if (!click(name)) return error = "no active button '" + name + "'", false;
    } else if (cmd == "key") {
        std::string k, state;
        const auto key = (in >> k) ? engine::key_from_name(k) : std::nullopt;
        // The lookup result is tested first, so the dereference below is reached only with a known
        // key. A missing name, an unknown one and a bad state share one message.
        if (!key || !(in >> state) || (state != "down" && state != "up") || !at_end(in))
            return error = "key needs NAME down|up, NAME one of: " + key_names(), false;
        p.key(*key, state == "down");
    } else if (cmd == "pad") {
        std::string b, state;
        const auto button = (in >> b) ? pad_button_from_name(b) : std::nullopt;
        if (!button || !(in >> state) || (state != "down" && state != "up") || !at_end(in))
            return error = "pad needs a|b|x|y|up|down|left|right|lb|rb|start|back down|up", false;
        p.pad_button(*button, state == "down");
    } else if (cmd == "stick") {
        float sx = 0, sy = 0;
        // Both values are checked before either axis is set, so a bad Y does not leave a new X in
        // place.
        if (!read_float(in, sx) || !read_float(in, sy) || std::abs(sx) > 1 || std::abs(sy) > 1 || !at_end(in))
            return error = "stick needs X Y, each from -1 to 1 (y down)", false;
        p.pad_axis(engine::PadAxis::LeftX, sx);
        p.pad_axis(engine::PadAxis::LeftY, sy);
    } else if (cmd == "set-pref") {
        std::string key, type, value;
        if (!(in >> key >> type >> value) || !at_end(in)) return error = "set-pref needs KEY int|float VALUE", false;
        try {
            std::size_t used = 0;
            if (type == "int") {
                int v = std::stoi(value, &used);
                // stoi stops at the first character it cannot use: "1.5" as an int reads 1 and
                // uses 1 of 3 characters, so it is refused here and not cut short. Values out of
                // range throw from stoi itself and end in the same catch.
                if (used != value.size()) throw std::invalid_argument("int");
                s_.engine().prefs().set_int(key, v);
            } else if (type == "float") {
                float v = std::stof(value, &used);
                if (used != value.size()) throw std::invalid_argument("float");
                s_.engine().prefs().set_float(key, v);
            } else {
                return error = "set-pref type must be int or float", false;
            }
        } catch (...) {
            return error = "set-pref value '" + value + "' is not a " + type, false;
        }
    } else if (cmd == "time-scale") {
        float x = 0;
        if (!read_float(in, x) || x < 0 || !at_end(in)) return error = "time-scale needs a value of 0 or more", false;
        s_.engine().time().time_scale = x;
    } else if (cmd == "wait-web") {
        float limit = 10.0f;
        // After skipping blanks, end of input means that no argument was given and the 10 seconds
        // stand. Writing the test as !(limit > 0) refuses NaN too, which a plain limit <= 0 would
        // let through.
        if (!(in >> std::ws).eof() && (!read_float(in, limit) || !(limit > 0.0f) || limit > 600.0f || !at_end(in)))
            return error = "wait-web takes at most SECONDS, more than 0 and at most 600", false;
        return wait_web(limit, error);
    } else if (cmd == "a11y-press") {
        std::string name;
        std::getline(in >> std::ws, name);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t' || name.back() == '\r')) name.pop_back();
        if (name.empty()) return error = "a11y-press needs a button's accessible name", false;
        auto& access = s_.engine().accessibility();
        bool pressed = false;
        // Only the first button with the name is tried, and a press that is refused is reported
        // like a missing name. The slot and generation come from the same tree entry as the name.
        for (const auto& b : access.tree().buttons)
            if (b.name == name) {
                pressed = access.press(b.slot, b.generation);
                break;
            }
        if (!pressed) return error = "no usable accessible button '" + name + "'", false;
        app.frame();
    } else if (cmd == "a11y-move") {
        int col = 0, row = 0;
        std::string dir;
        if (!(in >> col >> row >> dir) || !at_end(in) || !game::board::parse_dir(dir))
            return error = "a11y-move needs COL ROW up|down|left|right", false;
        const auto d = game::step_dir(*game::board::parse_dir(dir));
        if (!s_.engine().accessibility().move(col, row, d))
            return error = "no move can start at cell " + std::to_string(col) + " " + std::to_string(row), false;
        app.frame();
    } else if (cmd == "hint") {
        if (!at_end(in)) return error = "hint takes no arguments", false;
        // A pointer tap and not a click() call, so it steps two frames.
        if (!tap("Hint")) return error = "no active button 'Hint'", false;
    } else if (cmd == "dump") {
        if (!at_end(in)) return error = "dump takes no arguments", false;
        out << json_text(dump()) << "\n";
    } else {
        return error = "unknown command '" + cmd + "'", false;
    }
    return true;
}

// The limit is in real seconds, while the game advances by one fixed frame for each pass.
bool Driver::wait_web(double limit, std::string& error) {
    using Clock = std::chrono::steady_clock;
    auto& app = s_.app();
    const auto start = Clock::now();
    // Deadlines are added up from the start instead of sleeping a fixed time after each frame. If
    // a frame overruns, the next sleep_until returns at once and the loop catches up.
    auto next = start;
    // Frames at the real rate, so simulated waits (retries, timeouts) pass as the transfers' own time does.
    // Done after two frames in a row end with nothing in flight: a routine whose request another one's
    // poll finished resumes (and may ask for more) in the frame after.
    for (int quiet = 0; quiet < 2;) {
        const auto open = engine::web_open_urls();
        // An open request resets the count. With nothing open at the outset the count goes to 1,
        // one frame runs, and the second look makes it 2, so even an idle call steps a single
        // frame.
        quiet = open.empty() ? quiet + 1 : 0;
        if (quiet == 2) break;
        // Passing the limit fails only while something is open; a first quiet look that comes late
        // still gets its second one.
        if (std::chrono::duration<double>(Clock::now() - start).count() >= limit && !open.empty()) {
            std::string list;
            for (const auto& u : open) list += (list.empty() ? "" : ", ") + u;
            std::ostringstream msg;
            msg << "wait-web: " << open.size() << (open.size() == 1 ? " web request" : " web requests")
                << " still open after " << limit << " s: " << list;
            error = msg.str();
            return false;
        }
        app.frame();
        next += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(platform::HeadlessApp::kFrame));
        std::this_thread::sleep_until(next);
    }
    return true;
}

namespace {
enum class LineRead { Line, TooLong, End };

// One line of at most kMaxScriptLine bytes (without its '\n'; a last line may lack one). A longer line is read
// on to its end without being kept, so its length costs no memory.
LineRead read_line(std::istream& in, std::string& line) {
    // Reads the stream buffer directly, which does not touch the stream's state, so eofbit is set
    // by hand below. For the input "a\nb" the calls give "a", then "b", then End.
    line.clear();
    std::streambuf* sb = in.rdbuf();
    bool any = false;
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in.setstate(std::ios::eofbit);
            return any ? LineRead::Line : LineRead::End;
        }
        // Tells an empty line, which is a Line, from the end of input, where no byte was read at
        // all.
        any = true;
        if (c == '\n') return LineRead::Line;
        // Tested only once a further byte that is not '\n' has arrived, so a line of exactly 65536
        // bytes is accepted and the next byte makes it too long. The loop below starts from that
        // byte and stops after the newline, leaving the stream at the next line.
        if (line.size() == Driver::kMaxScriptLine) {
            for (int d = c; d != '\n' && d != std::char_traits<char>::eof(); d = sb->sbumpc()) {}
            return LineRead::TooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}
} // namespace

// Stops at the first bad line; what earlier lines did to the session stays done. Blank, comment
// and overlong lines are counted too, so the number matches the script as written.
int Driver::run_script(std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    int n = 0;
    for (LineRead got; (got = read_line(in, line)) != LineRead::End;) {
        ++n;
        std::string error;
        if (got == LineRead::TooLong)
            error = "longer than " + std::to_string(kMaxScriptLine) + " bytes";
        else if (run_line(line, out, error))
            continue;
        err << "snackstack-lab: line " << n << ": " << printable(error) << "\n";
        return 2;
    }
    return 0;
}

} // namespace lab
