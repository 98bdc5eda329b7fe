// The accessible tree as compact JSON for the page's layer, the layer's script loaded late, and its requests queued.
#include "platform/web/web_access.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <functional>

namespace {

// Carries the engine's accessible tree and spoken lines to the page's script, and the page's
// presses and moves back to the engine. Calls from the page only queue a Request in g_requests and
// wake the loop; run_requests plays them later, and sync sends the tree as JSON when its text has
// changed. WebAccess::start has to come first: it sets the wake callback, and sync does nothing
// before it.
struct Request {
    bool press = false;
    int a = 0, b = 0, c = 0;
};
std::vector<Request> g_requests;
// Empty until WebAccess::start, so both exported calls test it first.
std::function<void()> g_wake;

// The layer's script, named by the page (its hashed file), added once the first picture is up.
EM_JS(void, snack_access_load, (), {
    if (!window.snackAccessSrc || window.snackAccessLoading) return;
    window.snackAccessLoading = true;
    var s = document.createElement("script");
    s.src = snackAccessSrc;
    s.async = true;
    document.head.appendChild(s);
});
EM_JS(int, snack_access_ready, (), { return window.snackAccess ? 1 : 0; });
EM_JS(void, snack_access_tree, (const char* text), { snackAccess.tree(UTF8ToString(text)); });
EM_JS(void, snack_access_say, (const char* text), { snackAccess.say(UTF8ToString(text)); });

void put_string(std::string& out, const std::string& s) {
    out += '"';
    // Unsigned, as a signed char would make UTF-8 bytes from 0x80 up negative and send them to the
    // control character branch.
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    out += '"';
}

void put_number(std::string& out, double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    out += buf;
}

// Engine pixels, origin bottom-left, to CSS pixels from the top-left.
void put_rect(std::string& out, const engine::ScreenRect& r, glm::ivec2 screen, double css_to_px) {
    // A ratio of 0 or less counts as 1, which avoids dividing by zero. At ratio 2 on a screen 800
    // high, a box with y 100 and h 40 gets the top (800 - 100 - 40) / 2 = 330.
    const double k = css_to_px > 0 ? 1.0 / css_to_px : 1.0;
    put_number(out, r.x * k);
    out += ',';
    put_number(out, (screen.y - r.y - r.h) * k);
    out += ',';
    put_number(out, r.w * k);
    out += ',';
    put_number(out, r.h * k);
}

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void snack_a11y_press(int slot, int generation, int) {
    g_requests.push_back({true, slot, generation, 0});
    if (g_wake) g_wake();
}
extern "C" EMSCRIPTEN_KEEPALIVE void snack_a11y_move(int col, int row, int dir) {
    if (dir >= 0 && dir < 4) g_requests.push_back({false, col, row, dir});
    if (g_wake) g_wake();
}

namespace platform {

void WebAccess::start(engine::Accessibility& access, std::function<void()> wake) {
    if (started_) return;
    started_ = true;
    g_wake = std::move(wake);
    access.set_enabled(true);
    snack_access_load();
}

bool WebAccess::run_requests(engine::Accessibility& access) {
    if (g_requests.empty()) return false;
    std::vector<Request> todo;
    // Swapped out first, so a request queued while these run waits for the next call instead of
    // growing the vector being walked.
    todo.swap(g_requests);
    for (const Request& r : todo) {
        if (r.press) access.press(static_cast<std::uint32_t>(r.a), static_cast<std::uint32_t>(r.b));
        else if (const auto dir = engine::step_dir_of(r.c)) access.move(r.a, r.b, *dir); // the page's number, checked
    }
    // A press can change the tree without a new picture, so a read is marked as due here.
    pending_ = true;
    return true;
}

void WebAccess::sync(engine::Accessibility& access, bool drew, bool input, glm::ivec2 screen, double css_to_px) {
    if (!started_) return;
    // Taken before the ready check, so lines announced while the script loads are kept in lines_.
    for (std::string& line : access.take_announcements()) lines_.push_back(std::move(line));
    pending_ |= drew || input;
    if (since_read_ < kFramesPerRead) ++since_read_;
    ready_ = ready_ || snack_access_ready();
    if (!ready_) return;
    // When it is too early, pending_ stays set, so the last change of an animation is still read
    // once six syncs have passed since the previous read.
    if (pending_ && (input || since_read_ >= kFramesPerRead)) {
        pending_ = false;
        since_read_ = 0;
        std::string text = tree_text(access.tree(), screen, css_to_px);
        if (text != sent_) {
            sent_ = std::move(text);
            snack_access_tree(sent_.c_str());
        }
    }
    for (const std::string& line : lines_) snack_access_say(line.c_str());
    lines_.clear();
}

// Fields inside the arrays are told apart by position alone, so the page's script has to change
// with any reordering here.
std::string WebAccess::tree_text(const engine::AccessibleTree& tree, glm::ivec2 screen, double css_to_px) {
    std::string out = "{\"m\":";
    out += tree.modal ? '1' : '0';
    out += ",\"d\":";
    put_string(out, tree.dialog);
    out += ",\"b\":[";
    for (std::size_t i = 0; i < tree.buttons.size(); ++i) {
        const auto& b = tree.buttons[i];
        if (i) out += ',';
        out += '[' + std::to_string(b.slot) + ',' + std::to_string(b.generation) + ',';
        put_string(out, b.name);
        out += ',';
        put_rect(out, b.rect, screen, css_to_px);
        out += b.enabled ? ",1," : ",0,";
        // The last field is 1 for first, else 0 for may_start, else -1.
        out += std::to_string(b.pressed) + (b.first ? ",1]" : b.may_start ? ",0]" : ",-1]");
    }
    out += "],\"t\":[";
    for (std::size_t i = 0; i < tree.texts.size(); ++i) {
        if (i) out += ',';
        out += '[';
        put_string(out, tree.texts[i].words);
        out += ',';
        put_rect(out, tree.texts[i].rect, screen, css_to_px);
        out += ']';
    }
    out += "],\"c\":" + std::to_string(tree.cols) + ",\"r\":" + std::to_string(tree.rows) + ",\"g\":[";
    for (std::size_t i = 0; i < tree.cells.size(); ++i) {
        const auto& c = tree.cells[i];
        if (i) out += ',';
        out += '[' + std::to_string(c.col) + ',' + std::to_string(c.row) + ',';
        put_string(out, c.name);
        out += ',';
        put_rect(out, c.rect, screen, css_to_px);
        out += ']';
    }
    return out + "]}";
}

} // namespace platform
