// Board framing: the free area from the HUD's rectangles, the scale that fits the nodes in use, the centring shift.
#include "game/level/board_framing.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/engine.h"
#include "engine/ui_scale.h"
#include "game/board/board_reader.h"
#include "game/board/graph_creation.h"
#include "game/board/graph_information.h"
#include "game/state/game_manager.h"
#include "sdk/ads/ads.h"

namespace game {
using engine::ScreenRect;
using engine::Vec3;

namespace {

struct Box {
    float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
    float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
    void add(Vec3 p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    float w() const { return x1 - x0; }
    float h() const { return y1 - y0; }
};

// The screen box of the points, each widened by `margin` world units on the table.
Box screen_box(const engine::Camera& cam, const std::vector<Vec3>& points, float margin) {
    Box b;
    for (const Vec3& p : points)
        for (float dx : {-margin, margin})
            // Depth shows foreshortened under the tilted view: more of it keeps the same margin on screen.
            for (float dz : {-1.3f * margin, 1.3f * margin}) b.add(cam.world_to_screen(p + Vec3(dx, 0.0f, dz)));
    return b;
}

const board::PlaySession& session() { return Game_Manager::Instance().Session; }

// Each cell's stack height in pieces, when the session's board is the one framed.
std::vector<int> heights(std::size_t cells) {
    std::vector<int> out(cells, 1);
    const board::PlaySession& s = session();
    if (!s.active() || s.position().cells.size() != cells) return out;
    for (std::size_t i = 0; i < cells; ++i) out[i] = static_cast<int>(s.position().cells[i].stack.size());
    return out;
}

} // namespace

void Board_Framing::update() {
    const glm::ivec2 screen = engine::Engine::current().screen_size();
    keep_under_the_hud();
    if (screen.x <= 0 || screen.y <= 0) return;
    if (screen != framed_for_) {
        // A window of another size than the width fit's first gets that fit again, as a fresh start on it would.
        if (Fit && CameraPropertiesCheck::fitted_for() != screen) Fit->Refit();
        if (!Frame()) return;
        framed_for_ = screen;
    }
    if (session().finished()) return; // the sandwich stands on the plate: the camera stays as it is
    // The stacks' heights change with the moves: the camera turns towards the pitch they need, framing as it goes.
    target_ = NeededPitch();
    const bool moved_on = framed_version_ != session().version() + 1;
    if (std::abs(pitch_ - target_) < 1e-3f && !moved_on) return;
    const float step = kPitchSpeed * engine::Engine::current().time().unscaled_delta;
    set_pitch(pitch_ < target_ ? std::min(target_, pitch_ + step) : std::max(target_, pitch_ - step));
    Frame();
}

void Board_Framing::set_pitch(float degrees) {
    pitch_ = degrees;
    if (!Cam) return;
    Cam->transform().set_local_euler_angles({degrees, 0.0f, 0.0f});
    const float r = glm::radians(degrees);
    base_position_ = Vec3(0.0f, kViewDistance * std::sin(r), -kViewDistance * std::cos(r));
}

float Board_Framing::NeededPitch() const {
    if (!Cam || nodes_.empty() || base_pitch_ < 0.0f) return base_pitch_;
    const glm::ivec2 screen = engine::Engine::current().screen_size();
    // A finger in world units on the screen as the camera is framed now.
    const float per_unit = static_cast<float>(screen.y) / (2.0f * std::max(Cam->orthographic_size, 1e-3f));
    // With a little to spare: the part that shows is measured on a grid of a twelfth of a finger.
    const float finger = 1.2f * finger_pixels(screen) / per_unit;
    const std::vector<int> h = heights(nodes_.size());
    // Seen at pitch p, a piece's box reaches e = hy cos p + hz sin p above and below its centre, and a point
    // at height y and depth z stands y cos p + z sin p up the screen. A stack B behind a stack A of the same column
    // shows the part of it above A's top piece: it must be a finger high.
    auto shows = [&](float p) {
        const float c = std::cos(p), s = std::sin(p), e = kPieceHalfSize.y * c + kPieceHalfSize.z * s;
        for (std::size_t a = 0; a < nodes_.size(); ++a)
            for (std::size_t b = 0; b < nodes_.size(); ++b) {
                if (h[a] <= 0 || h[b] <= 0 || std::abs(nodes_[a].x - nodes_[b].x) > 1e-3f || nodes_[b].z <= nodes_[a].z) continue;
                const float top_a = board::k_layer_height * static_cast<float>(h[a] - 1) * c + nodes_[a].z * s + e;
                const float top_b = board::k_layer_height * static_cast<float>(h[b] - 1) * c + nodes_[b].z * s + e;
                const float foot_b = nodes_[b].z * s - e;
                if (top_b - std::max(top_a, foot_b) < finger) return false;
            }
        return true;
    };
    for (float p = base_pitch_; p < kMaxPitch; p += 0.5f)
        if (shows(glm::radians(p))) return p;
    return kMaxPitch;
}

ScreenRect Board_Framing::free_area() const {
    const glm::ivec2 screen = engine::Engine::current().screen_size();
    const float w = static_cast<float>(screen.x), h = static_cast<float>(screen.y);
    const bool wide = engine::ui_wide(screen);
    const float air = 8.0f * engine::ui_scale(screen);
    float left = 0.0f, right = w, bottom = h * sdk::ads::kFullWidthBannerHeight, top = h;
    for (const auto& o : Hud) {
        if (!o || !o->active_in_hierarchy()) continue;
        const auto* r = o->get_component<engine::UiRect>();
        if (!r) continue;
        const ScreenRect q = r->rect();
        if (wide) {
            if (q.x + q.w * 0.5f < w * 0.5f) left = std::max(left, q.x + q.w + air);
            else right = std::min(right, q.x - air);
        } else {
            if (q.y + q.h * 0.5f < h * 0.5f) bottom = std::max(bottom, q.y + q.h + air);
            else top = std::min(top, q.y - air);
        }
    }
    return {left, bottom, std::max(right - left, 1.0f), std::max(top - bottom, 1.0f)};
}

bool Board_Framing::Frame() {
    if (!Cam || !Graph_Creation::Current) return false;
    if (nodes_.empty()) {
        for (engine::Transform* t : board::board_nodes(*Graph_Creation::Current)) {
            if (board::is_piece_tag(t->game_object().tag)) nodes_.push_back(t->position());
        }
        if (nodes_.empty()) return false;
    }
    engine::Transform& cam_t = Cam->transform();
    if (!has_base_) {
        has_base_ = true;
        base_position_ = cam_t.local_position;
        // The scene's pitch in hundredths of a degree: read back from the rotation it carries only to a float's
        // last digits, which differ from one platform to another.
        base_pitch_ = pitch_ = target_ = std::round(cam_t.local_euler_angles().x * 100.0f) / 100.0f;
    }
    framed_version_ = session().version() + 1;
    // The nodes and the tops of their stacks.
    std::vector<Vec3> drawn = nodes_;
    const std::vector<int> h = heights(nodes_.size());
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (h[i] > 1) drawn.push_back(nodes_[i] + Vec3(0.0f, board::k_layer_height * static_cast<float>(h[i] - 1), 0.0f));
    cam_t.local_position = base_position_;
    if (CameraPropertiesCheck::cameraSize > 0.0f) Cam->orthographic_size = CameraPropertiesCheck::cameraSize;
    area_ = free_area();
    const bool wide = engine::ui_wide(engine::Engine::current().screen_size());

    // An orthographic view scales every screen distance by 1 / size: one step finds the size that fits.
    Box board = screen_box(*Cam, drawn, kNodeMargin);
    float k = std::max(board.w() / area_.w, board.h() / area_.h);
    if (wide) {
        // The board takes the height: as large as a five-by-five board fits, smaller only if this one needs it.
        Vec3 centre(0.0f);
        for (const Vec3& p : nodes_) centre += p;
        centre /= static_cast<float>(nodes_.size());
        const Box span = screen_box(*Cam, {centre}, 0.5f * kLandscapeSpan);
        k = std::max(k, std::max(span.w() / area_.w, span.h() / area_.h));
    } else {
        k = std::max(k, 1.0f); // portrait keeps the width fit unless the board needs more room
    }
    Cam->orthographic_size *= k;

    // Then the nodes' middle goes to the middle of the free area.
    board = screen_box(*Cam, drawn, kNodeMargin);
    const float depth = Cam->world_to_screen(nodes_.front()).z;
    const Vec3 from = Cam->screen_to_world({0.5f * (board.x0 + board.x1), 0.5f * (board.y0 + board.y1), depth});
    const Vec3 to = Cam->screen_to_world({area_.x + 0.5f * area_.w, area_.y + 0.5f * area_.h, depth});
    cam_t.local_position = base_position_ + (from - to);
    centre_the_plate();
    return true;
}

// The layouts' nodes are not centred on the scene's origin, the plate's place: it goes where the free area's middle
// is, at its own height on the table.
void Board_Framing::centre_the_plate() const {
    if (!Cam || !Centred) return;
    const engine::Vec2 mid{area_.x + 0.5f * area_.w, area_.y + 0.5f * area_.h};
    const Vec3 a = Cam->screen_to_world({mid.x, mid.y, 0.25f}), b = Cam->screen_to_world({mid.x, mid.y, 0.75f});
    const float y = Centred->position().y;
    Vec3 at = a;
    if (std::abs(b.y - a.y) > 1e-6f) at = a + (b - a) * ((y - a.y) / (b.y - a.y));
    Centred->set_position(Vec3(at.x, y, at.z));
}

// Once something stands on the plate, its top stays below the free area's top (the HUD's row with the level's number).
void Board_Framing::keep_under_the_hud() const {
    if (!Cam || !Centred || !Centred->game_object().active_in_hierarchy() || Centred->children().empty()) return;
    const float top_allowed = area_.y + area_.h;
    const float base = Cam->world_to_screen(Centred->position()).y;
    float top = base;
    std::vector<const engine::Transform*> todo(Centred->children().begin(), Centred->children().end());
    while (!todo.empty()) {
        const engine::Transform* t = todo.back();
        todo.pop_back();
        if (!t->game_object().active_self()) continue; // an eaten quarter
        top = std::max(top, Cam->world_to_screen(t->position() + Vec3(0.0f, 0.35f * Centred->local_scale.y, 0.0f)).y);
        todo.insert(todo.end(), t->children().begin(), t->children().end());
    }
    if (top <= top_allowed + 0.5f || top - base < 1.0f) return;
    Centred->local_scale *= std::max(0.2f, (top_allowed - base) / (top - base));
}

} // namespace game
