// Walks the loaded scenes into a SceneView: visuals, particle bursts and canvases in drawing order.
#include "render/scene_view.h"

#include <algorithm>
#include <cstring>

#include "engine/camera.h"
#include "engine/focus.h"
#include "engine/particles.h"
#include "engine/sprite.h"
#include "engine/stable_sort.h"
#include "engine/ui_scale.h"
#include "render/frame_math.h"

namespace render {
using engine::GameObject;
using engine::Mat4;
using engine::Vec3;
using engine::Vec4;

namespace {

// A running 64-bit hash: each byte is xored in and the product wraps modulo 2^64, which is well
// defined for unsigned types. Every step depends on the one before, so the same values fed in
// another order give another result.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, std::size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    template <class T>
    void value(const T& v) {
        // This reads the object's raw memory, so T must hold its data inline and have no padding.
        // A string or vector would hash its pointers instead of its contents; those go through
        // bytes() or element by element.
        bytes(&v, sizeof(T));
    }
};

// Blocking panels met on the walk are kept aside in `modals` and drawn later, above the other canvases.
void walk_ui(GameObject& o, const engine::Input& input, float scale, std::vector<UiItem>& out,
             std::vector<GameObject*>* modals) {
    // An inactive object cuts off its whole subtree. Otherwise the order is parent first (image,
    // then text), then the children in turn, which puts children on top of their parent.
    if (!o.active_in_hierarchy()) return;
    // The panel's subtree is not entered here. When the caller later walks that panel it passes
    // null for `modals`, otherwise the panel would be set aside again and never drawn. A blocking
    // panel nested inside it is then drawn in place.
    if (modals) {
        if (auto* m = o.get_component<engine::ModalPanel>(); m && m->enabled()) {
            modals->push_back(&o);
            return;
        }
    }
    auto* rect = o.get_component<engine::UiRect>();
    if (rect) {
        const engine::ScreenRect r = rect->rect();
        auto* image = o.get_component<engine::Image>();
        auto* button = o.get_component<engine::Button>();
        // A fully transparent image gives no item, and a button is only shown through its image.
        // The object's text and children are still walked.
        if (image && image->enabled() && image->colour.w > 0.0f) {
            UiItem it;
            it.rect = r;
            it.colour = image->colour;
            it.sprite = image->sprite;
            it.sprite_revision = image->sprite ? engine::SpriteRegistry::global().revision(image->sprite) : 0;
            it.fill = image->fill;
            it.fill_amount = std::clamp(image->fill_amount, 0.0f, 1.0f);
            it.outline = image->outline * scale;
            if (button && button->enabled()) {
                it.kind = UiItem::Kind::Button;
                it.interactable = button->interactable;
                it.pressed = button->interactable && input.pointer_held() && r.contains(input.pointer_position());
                // Only direct children count as captions. Their own active flag is enough, since
                // this object is already known to be active in the hierarchy.
                for (auto* child : o.transform().children())
                    if (auto* t = child->game_object().get_component<engine::Text>();
                        t && t->enabled() && child->game_object().active_self() && !t->text.empty())
                        it.has_caption = true;
            } else {
                it.kind = image->sprite ? UiItem::Kind::Sprite : UiItem::Kind::Panel;
            }
            it.object = &o;
            out.push_back(it);
        }
        if (auto* text = o.get_component<engine::Text>(); text && text->enabled() && !text->text.empty()) {
            UiItem it;
            it.kind = UiItem::Kind::Text;
            it.rect = r;
            it.text_rect = r;
            it.text = text->text;
            it.colour = text->colour;
            it.font_px = text->font_size * scale;
            it.object = &o;
            // A caption on a button that also shows an icon: the icon takes the left of the face.
            if (auto* parent = o.transform().parent()) {
                auto& p = parent->game_object();
                auto* pi = p.get_component<engine::Image>();
                auto* pb = p.get_component<engine::Button>();
                auto* pr = p.get_component<engine::UiRect>();
                if (pi && pb && pr && pi->sprite) {
                    // Only the horizontal placement moves; `rect` keeps the text's own area. For a
                    // face 300 wide and 80 high the icon takes min(80, 120) = 80, so the text
                    // starts 80 in and is 300 - 88 = 212 wide, leaving 8 free on the right. On a
                    // 100 by 80 face the 40% limit applies: the icon takes 40 and the text gets
                    // 56.
                    engine::ScreenRect face = pr->rect();
                    float icon = std::min(face.h, face.w * 0.4f);
                    it.text_rect.x = face.x + icon;
                    it.text_rect.w = std::max(0.0f, face.w - icon * 1.1f);
                }
            }
            out.push_back(it);
        }
    }
    for (auto* child : o.transform().children()) walk_ui(child->game_object(), input, scale, out, modals);
}

// The bite circles of the inactive siblings of `o`, carried into `o`'s own frame.
std::vector<Vec3> sibling_bites(const GameObject& o) {
    std::vector<Vec3> out;
    const engine::Transform* parent = o.transform().parent();
    if (!parent) return out;
    // Siblings share a parent, so its world matrix cancels out and the local matrices are enough:
    // a sibling's local matrix leads up to the parent, this inverse leads down into `o`. It needs
    // a local matrix that can be inverted, so no zero scale.
    const Mat4 to_self = glm::inverse(o.transform().local_matrix());
    for (auto* t : parent->children()) {
        const GameObject& sib = t->game_object();
        // An active sibling has not been eaten, so it leaves no mark.
        if (&sib == &o || sib.active_self() || sib.visual.bite.empty()) continue;
        const Mat4 m = to_self * sib.transform().local_matrix();
        for (const Vec3& c : sib.visual.bite) {
            // The list stops at kMaxBites, the size of the renderer's array of bite uniforms.
            // Further circles are dropped in child order.
            if (out.size() == kMaxBites) return out;
            // A circle is packed as (x, z, radius), so c.y is the z coordinate here. The w of 1
            // applies the translation as well.
            const Vec3 centre = Vec3(m * engine::Vec4(c.x, 0.0f, c.y, 1.0f));
            // With w = 0 only rotation and scale act, and the length of the turned x axis is the
            // scale. A radius of 0.5 on a sibling twice as large as `o` becomes 1.0. One axis
            // stands for both, so this expects equal scale in x and z.
            const float r = c.z * glm::length(Vec3(m * engine::Vec4(1.0f, 0.0f, 0.0f, 0.0f)));
            out.emplace_back(centre.x, centre.z, r);
        }
    }
    return out;
}

// The keyboard's ring, above everything: a dark frame with a bright one inside, so it reads on any colour; a
// picked stack's ring is green and wider.
void add_focus_ring(const engine::Focus& focus, SceneView& v) {
    const std::optional<engine::ScreenRect> at = focus.ring();
    if (!at) return;
    // Never thinner than a few pixels: a small window's scale would make it a hairline.
    const float k = v.ui_scale, pad = std::max(4.0f, 14.0f * k);
    const bool picked = focus.picked();
    // At scale 1, unpicked, the pad is 14, the bright frame 9 wide and the edge 3, which makes the
    // dark frame 9 + 6 = 15 wide. At scale 0.2 the minimums take over: 4, 3.5 and 2, so 7.5 for
    // the dark one.
    const float bright = std::max(picked ? 5.0f : 3.5f, (picked ? 13.0f : 9.0f) * k), edge = std::max(2.0f, 3.0f * k);
    const float dark = bright + 2.0f * edge;
    auto frame = [&](float grow, float width, Vec4 colour) {
        UiItem it;
        it.kind = UiItem::Kind::Panel;
        it.rect = {at->x - grow, at->y - grow, at->w + 2 * grow, at->h + 2 * grow};
        it.colour = colour;
        it.outline = std::max(1.0f, width);
        v.ui.push_back(it);
    };
    // The dark frame goes in first because later items lie on top. Its rect reaches one edge
    // further out than the bright one.
    frame(pad + edge, dark, {0.10f, 0.06f, 0.03f, 1.0f});
    frame(pad, bright, picked ? Vec4(0.30f, 0.95f, 0.45f, 1.0f) : Vec4(1.0f, 0.86f, 0.16f, 1.0f));
}

} // namespace

// The camera is read first because models and particles depend on it; without one both are skipped
// and only the UI is collected. One pass over the active objects gathers models and particles and
// notes the canvases, which are walked after sorting. The UI items keep plain pointers to their
// objects, so `object` must not be used once those are destroyed.
SceneView collect_view(engine::Engine& engine) {
    SceneView v;
    v.screen = engine.screen_size();
    v.ui_scale = engine::ui_scale(v.screen);
    engine::Camera* cam = engine::Camera::main();
    if (cam) {
        v.has_camera = true;
        v.background = cam->background;
        v.view_projection = camera_view_projection(*cam, v.screen);
        v.view_direction = cam->transform().forward();
    } else {
        v.background = kDefaultBackground;
    }
    const Vec3 cam_pos = cam ? cam->transform().position() : Vec3(0.0f);
    const double now = engine.time().time;
    std::vector<std::pair<int, GameObject*>> canvases;
    for (engine::Scene* s : engine.scenes().loaded_scenes())
        for (auto& owned : s->objects()) {
            GameObject& o = *owned;
            if (!o.active_in_hierarchy()) continue;
            if (cam && o.visual.mesh != 0 && o.visual.colour.w > 0.0f) {
                MeshItem m;
                m.mesh = o.visual.mesh;
                m.model = o.transform().world_matrix();
                m.colour = o.visual.colour;
                // The fourth column of the model matrix is its position. The dot product counts
                // only distance along the view: from a camera at (0, 0, -10) looking along +z, a
                // model at (3, 0, 2) has depth 12.
                m.depth = glm::dot(Vec3(m.model[3]) - cam_pos, v.view_direction);
                m.bites = sibling_bites(o);
                v.meshes.push_back(std::move(m));
            }
            for (auto& c : o.components()) {
                if (auto* ps = dynamic_cast<engine::ParticleSystem*>(c.get())) {
                    if (!cam || !ps->enabled()) continue;
                    std::uint32_t k = 0;
                    for (const engine::Particle& p : ps->particles()) {
                        float age = ps->age_fraction(p, now);
                        ParticleItem it;
                        it.position = p.position;
                        // Particles shrink as they age, from full size at age 0 to 40% at age 1.
                        it.size = ps->size * (1.0f - 0.6f * age);
                        it.colour = ps->colour;
                        // The index term gives particles of equal age different angles, and the
                        // age term keeps each one turning.
                        it.spin = static_cast<float>(age * 9.0 + k * 2.39996);
                        ++k;
                        v.particles.push_back(it);
                    }
                } else if (auto* canvas = dynamic_cast<engine::Canvas*>(c.get())) {
                    if (canvas->enabled()) canvases.emplace_back(canvas->sort_order, &o);
                }
            }
        }
    // Only the sort order is compared. Canvases with equal order keep the order in which the
    // scenes were walked, instead of depending on pointer values, so their overlap does not change
    // between frames.
    engine::stable_sort<std::pair<int, engine::GameObject*>>(
        canvases, [](const std::pair<int, engine::GameObject*>& a,
                     const std::pair<int, engine::GameObject*>& b) { return a.first < b.first; });
    // A blocking panel that is up lies above every canvas but the full-screen overlays, on a scrim that
    // dims the screen beneath it.
    std::vector<GameObject*> modals;
    // Both canvas loops share this index. The first stops at the first overlay canvas and the
    // second goes on from there, which relies on the ascending sort.
    std::size_t i = 0;
    for (; i < canvases.size() && canvases[i].first < engine::Canvas::kOverlayOrder; ++i)
        walk_ui(*canvases[i].second, engine.input(), v.ui_scale, v.ui, &modals);
    // Each blocking panel gets its own scrim directly before its items. With two panels up, the
    // second scrim also dims the first panel.
    for (GameObject* m : modals) {
        UiItem scrim;
        scrim.kind = UiItem::Kind::Panel;
        scrim.rect = {0, 0, static_cast<float>(v.screen.x), static_cast<float>(v.screen.y)};
        scrim.colour = kScrim;
        scrim.object = m;
        scrim.scrim = true;
        v.ui.push_back(scrim);
        walk_ui(*m, engine.input(), v.ui_scale, v.ui, nullptr);
    }
    // With null passed for `modals`, a blocking panel on an overlay canvas is drawn in place and
    // gets no scrim.
    for (; i < canvases.size(); ++i) walk_ui(*canvases[i].second, engine.input(), v.ui_scale, v.ui, nullptr);
    add_focus_ring(engine.focus(), v);
    return v;
}

// Values are compared bit by bit, so the slightest change in a hashed float gives a new signature.
// `object` is left out, since the same picture may come from different objects.
std::uint64_t SceneView::signature() const {
    Hasher h;
    h.value(screen);
    h.value(has_camera);
    h.value(background);
    h.value(view_projection);
    for (const MeshItem& m : meshes) {
        h.value(m.mesh);
        h.value(m.model);
        h.value(m.colour);
        for (const Vec3& b : m.bites) h.value(b);
        // The count closes a list of varying length, so that its end is part of the hash and
        // entries cannot run unnoticed into the next field.
        h.value(m.bites.size());
    }
    h.value(particles.size());
    for (const ParticleItem& p : particles) {
        h.value(p.position);
        h.value(p.size);
        h.value(p.colour);
    }
    for (const UiItem& u : ui) {
        h.value(u.kind);
        h.value(u.rect);
        h.value(u.colour);
        h.value(u.sprite);
        h.value(u.sprite_revision);
        h.value(u.fill);
        h.value(u.fill_amount);
        h.value(u.outline);
        h.value(u.pressed);
        h.value(u.interactable);
        h.value(u.font_px);
        h.value(u.text_rect);
        // The characters are hashed, not the string object, whose bytes include an address that
        // can differ for equal texts.
        h.bytes(u.text.data(), u.text.size());
        h.value(u.text.size());
    }
    return h.h;
}

} // namespace render
