// The UI audit over the frame's view: text contrast against what lies beneath, and overlapping widgets.
#include "tools/lab_ui_audit.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <cstdlib>
#include <set>

#include "engine/mesh.h"
#include "render/font.h"
#include "sdk/ads/creatives.h"
#include "tools/lab_commands.h"
#include "tools/lab_drive.h"

namespace lab {
using engine::GameObject;
using engine::ScreenRect;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;
using nlohmann::json;
using render::UiItem;

float relative_luminance(Vec3 c) {
    auto lin = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.x) + 0.7152f * lin(c.y) + 0.0722f * lin(c.z);
}

float contrast_ratio(Vec3 a, Vec3 b) {
    float la = relative_luminance(a), lb = relative_luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05f) / (lb + 0.05f);
}

float required_contrast(float px) { return px >= 24.0f ? 3.0f : 4.5f; }

namespace {

Vec3 over(Vec3 under, Vec4 c) { return glm::mix(under, Vec3(c), std::clamp(c.w, 0.0f, 1.0f)); }

// The colours that may show where no UI lies: the renderer's plain backdrop without a camera; with one, the
// clear colour and every model's colour (its vertex colours' mean, tinted).
std::vector<Vec3> scene_colours(const render::SceneView& v) {
    std::vector<Vec3> out;
    if (!v.has_camera) {
        // The plain background and its soft glow (render: shade 0.85 and 1.08).
        out.push_back(glm::clamp(Vec3(v.background) * 0.85f, Vec3(0.0f), Vec3(1.0f)));
        out.push_back(glm::clamp(Vec3(v.background) * 0.85f * 1.08f, Vec3(0.0f), Vec3(1.0f)));
        return out;
    }
    out.push_back(Vec3(v.background));
    std::set<int> seen;
    for (const render::MeshItem& m : v.meshes) {
        const engine::MeshData* data = engine::MeshRegistry::global().find(m.mesh);
        if (!data || data->colours.empty()) continue;
        Vec4 mean(0.0f);
        for (const Vec4& c : data->colours) mean += c;
        mean /= static_cast<float>(data->colours.size());
        Vec3 c = glm::clamp(Vec3(mean) * Vec3(m.colour), Vec3(0.0f), Vec3(1.0f));
        const int key = static_cast<int>(c.x * 255) * 65536 + static_cast<int>(c.y * 255) * 256 + static_cast<int>(c.z * 255);
        if (seen.insert(key).second) out.push_back(c);
    }
    return out;
}

// The colour item `k` lays at `p`, if it covers it with a colour the audit can know (pictures are skipped).
std::optional<Vec4> layer_at(const UiItem& k, Vec2 p) {
    if (!k.rect.contains(p)) return std::nullopt;
    if (k.outline > 0.0f) {
        const ScreenRect inner{k.rect.x + k.outline, k.rect.y + k.outline, k.rect.w - 2 * k.outline, k.rect.h - 2 * k.outline};
        if (inner.w > 0 && inner.h > 0 && inner.contains(p)) return std::nullopt; // inside the frame
    }
    if (k.fill_amount < 0.999f) {
        if (k.fill == engine::Image::Fill::Radial) return std::nullopt;
        if (p.x > k.rect.x + k.rect.w * k.fill_amount) return std::nullopt;
    }
    switch (k.kind) {
    case UiItem::Kind::Panel: return k.colour;
    case UiItem::Kind::Button: return render::button_face(k.colour, k.interactable);
    default: return std::nullopt;
    }
}

// The game's font, for the sizes and widths texts are drawn at; none where it cannot be read (then the audit
// estimates from the character count).
const render::Font* audit_font() {
    static const std::unique_ptr<render::Font> font = [] {
        auto f = std::make_unique<render::Font>();
        return f->load(render::Font::find_default(), nullptr, render::Font::Coverage::Basic) ? std::move(f) : nullptr;
    }();
    return font.get();
}

// The pixel size the renderer draws a text at: its own, made smaller where the text would not fit its box.
float drawn_px(const UiItem& t) {
    if (const render::Font* f = audit_font()) return render::fitted_text_px(*f, t.text, t.font_px, t.text_rect.w, t.text_rect.h);
    return t.font_px;
}

// Where a text's ink lies: centred in its rect, its widest line wide and one line high per line.
ScreenRect ink_rect(const UiItem& t) {
    const float px = drawn_px(t);
    const float avail = std::max(t.text_rect.w * 0.94f, 1.0f);
    float w = 0.0f, lines = 1.0f;
    if (const render::Font* f = audit_font()) {
        const auto wrapped = f->wrap(t.text, px, avail);
        for (const auto& l : wrapped) w = std::max(w, l.width);
        lines = static_cast<float>(std::max<std::size_t>(wrapped.size(), 1));
    } else {
        const float chars = static_cast<float>(t.text.size());
        w = std::min(avail, std::max(px, 0.56f * px * chars));
        lines = std::max(1.0f, std::ceil(0.56f * px * chars / avail));
    }
    w = std::min(w, avail);
    const float h = std::min(t.text_rect.h, px * 1.15f * lines);
    return {t.text_rect.x + (t.text_rect.w - w) * 0.5f, t.text_rect.y + (t.text_rect.h - h) * 0.5f, w, h};
}

std::string name_of(const GameObject* o) {
    if (!o) return "";
    const engine::Transform* parent = o->transform().parent();
    if (parent && !parent->game_object().get_component<engine::Canvas>()) return parent->game_object().name + "/" + o->name;
    return o->name;
}

bool is_ancestor(const GameObject* a, const GameObject* b) {
    for (const engine::Transform* t = b ? b->transform().parent() : nullptr; t; t = t->parent())
        if (&t->game_object() == a) return true;
    return false;
}

// The panel a widget sits on: its nearest ancestor that is a plain coloured panel, a blocking panel or a canvas.
const GameObject* panel_of(const GameObject* o) {
    for (const engine::Transform* t = o ? o->transform().parent() : nullptr; t; t = t->parent()) {
        const GameObject& g = t->game_object();
        if (g.get_component<engine::Canvas>() || g.get_component<engine::ModalPanel>()) return &g;
        auto* img = g.get_component<engine::Image>();
        if (img && img->sprite == 0 && !g.get_component<engine::Button>() && img->colour.w > 0.0f) return &g;
    }
    return nullptr;
}

bool contains(const ScreenRect& a, const ScreenRect& b) {
    const float e = 0.5f;
    return b.x >= a.x - e && b.y >= a.y - e && b.x + b.w <= a.x + a.w + e && b.y + b.h <= a.y + a.h + e;
}

float overlap_area(const ScreenRect& a, const ScreenRect& b) {
    const float w = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0.0f;
}

} // namespace

json ui_audit(const render::SceneView& v, float px_per_css) {
    // Everything before the topmost scrim lies dimmed beneath a blocking panel; everything before an opaque panel
    // over the whole screen (a full-screen ad) is hidden by it.
    std::size_t first = 0;
    const ScreenRect whole{0.0f, 0.0f, static_cast<float>(v.screen.x), static_cast<float>(v.screen.y)};
    for (std::size_t i = 0; i < v.ui.size(); ++i) {
        const UiItem& it = v.ui[i];
        if (it.scrim) first = i + 1;
        else if (it.kind == UiItem::Kind::Panel && it.colour.w >= 0.999f && it.outline <= 0.0f && contains(it.rect, whole)) first = i;
    }
    const std::vector<Vec3> base = scene_colours(v);
    json texts = json::array();
    for (std::size_t i = first; i < v.ui.size(); ++i) {
        const UiItem& t = v.ui[i];
        if (t.kind != UiItem::Kind::Text || t.colour.w <= 0.0f) continue;
        const ScreenRect ink = ink_rect(t);
        float worst = 21.0f;
        for (float fx : {0.1f, 0.5f, 0.9f})
            for (float fy : {0.25f, 0.5f, 0.75f}) {
                const Vec2 p(ink.x + ink.w * fx, ink.y + ink.h * fy);
                if (p.x < 0 || p.y < 0 || p.x > static_cast<float>(v.screen.x) || p.y > static_cast<float>(v.screen.y))
                    continue;
                // Composite from the last opaque layer up; with none, over each colour the scene may show.
                std::size_t from = 0;
                bool opaque = false;
                for (std::size_t k = i; k-- > 0;)
                    if (auto c = layer_at(v.ui[k], p); c && c->w >= 0.999f) {
                        from = k;
                        opaque = true;
                        break;
                    }
                const std::vector<Vec3> starts = opaque ? std::vector<Vec3>{Vec3(0.0f)} : base;
                for (Vec3 under : starts) {
                    for (std::size_t k = from; k < i; ++k)
                        if (auto c = layer_at(v.ui[k], p)) under = over(under, *c);
                    worst = std::min(worst, contrast_ratio(over(under, t.colour), under));
                }
            }
        texts.push_back({{"name", name_of(t.object)},
                         {"text", t.text},
                         {"px", std::round(drawn_px(t) * 10.0f) / 10.0f},
                         {"contrast", std::round(worst * 100.0f) / 100.0f}});
    }
    json overlaps = json::array();
    std::vector<const UiItem*> widgets;
    std::set<const GameObject*> seen;
    for (std::size_t i = first; i < v.ui.size(); ++i)
        if (!v.ui[i].scrim && v.ui[i].object && seen.insert(v.ui[i].object).second) widgets.push_back(&v.ui[i]);
    for (std::size_t i = 0; i < widgets.size(); ++i)
        for (std::size_t j = i + 1; j < widgets.size(); ++j) {
            const UiItem &a = *widgets[i], &b = *widgets[j];
            if (panel_of(a.object) == panel_of(b.object)) continue;
            if (is_ancestor(a.object, b.object) || is_ancestor(b.object, a.object)) continue;
            if (overlap_area(a.rect, b.rect) < 1.0f || contains(a.rect, b.rect) || contains(b.rect, a.rect)) continue;
            overlaps.push_back({{"a", name_of(a.object)}, {"b", name_of(b.object)}});
        }
    // A text whose ink runs into a widget beside it on the same panel (a padlock over a name): only the panels
    // and buttons the text sits on, and frames drawn around it, may share its place.
    for (std::size_t i = first; i < v.ui.size(); ++i) {
        const UiItem& t = v.ui[i];
        if (t.kind != UiItem::Kind::Text || t.colour.w <= 0.0f) continue;
        const ScreenRect ink = ink_rect(t);
        for (const UiItem* w : widgets) {
            if (w->kind == UiItem::Kind::Text || w->object == t.object || is_ancestor(w->object, t.object)) continue;
            if (panel_of(w->object) != panel_of(t.object)) continue; // across panels: the widget check above
            if (w->outline > 0.0f && contains(w->rect, ink)) continue;
            if (overlap_area(w->rect, ink) < 1.0f || contains(w->rect, ink)) continue;
            overlaps.push_back({{"a", name_of(t.object)}, {"b", name_of(w->object)}});
        }
    }
    // A widget that reaches past the screen's edge is cut there (a button's corners, part of its face).
    json off_screen = json::array();
    const ScreenRect screen{0.0f, 0.0f, static_cast<float>(v.screen.x), static_cast<float>(v.screen.y)};
    for (const UiItem* w : widgets)
        if (!contains(screen, w->rect)) off_screen.push_back(name_of(w->object));
    // The banner's strip belongs to the banner: a button of the game's beneath it would take the ad's taps.
    json under_banner = json::array();
    const UiItem* banner = nullptr;
    for (const UiItem& it : v.ui)
        if (it.object && it.object->name == sdk::ads::kBannerObject) banner = &it;
    if (banner)
        for (const UiItem* w : widgets)
            if (w->kind == UiItem::Kind::Button && w->object != banner->object && !is_ancestor(banner->object, w->object) &&
                overlap_area(w->rect, banner->rect) >= 1.0f)
                under_banner.push_back(name_of(w->object));
    // A control is a finger's target: 44 CSS px at the least, each way. The banner is the network's, at the heights
    // banners come in (a twelfth of the screen: 32 CSS px on a landscape phone); the game keeps its strip free.
    json small_targets = json::array();
    const float k = px_per_css > 0.0f ? px_per_css : 1.0f;
    for (const UiItem* w : widgets)
        if (w->kind == UiItem::Kind::Button && !(banner && w->object == banner->object) && (w->rect.w / k < kMinTargetCss - 0.05f || w->rect.h / k < kMinTargetCss - 0.05f))
            small_targets.push_back({{"name", name_of(w->object)},
                                     {"css", {std::round(w->rect.w / k * 10.0f) / 10.0f, std::round(w->rect.h / k * 10.0f) / 10.0f}}});
    return {{"texts", texts},       {"overlaps", overlaps},          {"off_screen", off_screen},
            {"under_banner", under_banner}, {"small_targets", small_targets}};
}

int cmd_ui_audit(Args& args) {
    SessionOptions o;
    if (!session_options(args, o, false)) return 2;
    float px_per_css = 1.0f;
    if (args.has("css-scale")) {
        const std::string t = args.text("css-scale");
        char* end = nullptr;
        px_per_css = std::strtof(t.c_str(), &end);
        if (t.empty() || *end || !(px_per_css > 0.0f && px_per_css <= 16.0f)) {
            args.errors.push_back("--css-scale needs the screen pixels of one CSS pixel, from above 0 to 16, not '" +
                                  printable(t) + "'");
            return 2;
        }
    }
    o.temp_data_dir = o.data_dir.empty();
    Session s(o);
    Driver d(s);
    // The script's own dumps go to stderr: stdout carries the one line of the audit.
    if (int rc = d.run_script(std::cin, std::cerr, std::cerr)) return rc;
    const json audit = ui_audit(render::collect_view(s.engine()), px_per_css);
    std::cout << json_text(audit) << "\n";
    if (!audit["small_targets"].empty()) {
        std::cerr << "snackstack-lab: controls under " << kMinTargetCss << " CSS px: " << json_text(audit["small_targets"]) << "\n";
        return 1;
    }
    return 0;
}

} // namespace lab
