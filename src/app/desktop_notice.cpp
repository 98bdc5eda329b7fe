// The notice line: a canvas of its own above the screens (below the full-screen ads), kept across scene loads.
#include "app/desktop_notice.h"

#include "engine/accessibility.h"
#include "engine/ui.h"

namespace app {

namespace {

constexpr const char* kName = "DesktopNotice";
constexpr int kSortOrder = engine::Canvas::kOverlayOrder - 1;

// Hides the notice once its time is up.
class NoticeTimer : public engine::ComponentT<NoticeTimer> {
public:
    double until = 0.0;
    void update() override {
        if (engine::Engine::current().time().unscaled_time >= until) game_object().set_active(false);
    }
};

} // namespace

// The notice of the current engine (a weak reference: gone with the engine that held it).
engine::Ref<engine::GameObject>& notice_root() {
    static engine::Ref<engine::GameObject> root;
    return root;
}
engine::Ref<engine::Text>& notice_text() {
    static engine::Ref<engine::Text> text;
    return text;
}

void DesktopNotice::show(engine::Engine& e, const std::string& text) {
    engine::Scene* scene = e.scenes().active_scene();
    if (!scene) return;
    if (!notice_root() || !notice_text()) {
        auto& root = scene->create(kName);
        root.add_component<engine::UiRect>().set_stretch();
        root.add_component<engine::Canvas>().sort_order = kSortOrder;
        root.add_component<NoticeTimer>();
        auto& strip = scene->create("Strip", &root);
        strip.add_component<engine::UiRect>().set_stretch({0.02f, 0.91f}, {0.98f, 0.985f});
        auto& back = strip.add_component<engine::Image>();
        back.colour = {0.12f, 0.1f, 0.09f, 0.94f};
        back.raycast_target = false; // the screen beneath still takes its presses
        auto& line = scene->create("Text", &strip);
        line.add_component<engine::UiRect>().set_stretch({0.03f, 0.0f}, {0.97f, 1.0f});
        auto& t = line.add_component<engine::Text>();
        t.font_size = 36.0f;
        t.colour = {1.0f, 0.93f, 0.8f, 1.0f};
        strip.add_component<engine::Spoken>().said = true;
        e.scenes().keep_across_loads(root);
        notice_root() = engine::Ref<engine::GameObject>(root);
        notice_text() = engine::Ref<engine::Text>(t);
    }
    notice_root()->set_active(true);
    notice_root()->get_component<NoticeTimer>()->until = e.time().unscaled_time + kSeconds;
    notice_text()->text = text;
}

std::string DesktopNotice::shown(engine::Engine&) {
    if (!notice_root() || !notice_text() || !notice_root()->active_in_hierarchy()) return "";
    return notice_text()->text;
}

} // namespace app
