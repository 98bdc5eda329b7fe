// The screen's title as the page's heading: taken out of the view, and part of what the page shows.
#include "platform/web/page_heading.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace platform {

std::uint64_t PageHeading::signature(std::uint64_t view_signature) const {
    std::uint64_t h = view_signature;
    const auto mix = [&h](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            h ^= static_cast<const unsigned char*>(p)[i];
            h *= 1099511628211ull;
        }
    };
    mix(&shown, sizeof shown);
    if (!shown) return h;
    const std::size_t length = text.size();
    mix(&length, sizeof length);
    mix(text.data(), text.size());
    for (float v : {x, baseline, px, shadow, offset, colour.x, colour.y, colour.z}) mix(&v, sizeof v);
    return h;
}

PageHeading take_page_heading(render::SceneView& view, const render::Font* font, float css_per_px) {
    PageHeading heading;
    if (!font || !font->loaded() || view.screen.x <= 0 || view.screen.y <= 0) return heading;
    auto title = std::find_if(view.ui.rbegin(), view.ui.rend(), [](const render::UiItem& it) {
        return it.kind == render::UiItem::Kind::Text && it.object && it.object->name == "Title" && it.colour.w >= 1.0f;
    });
    if (title == view.ui.rend()) return heading;
    std::vector<render::Font::Line> lines;
    const engine::ScreenRect box = title->text_rect;
    const float px = render::fitted_text_px(*font, title->text, title->font_px, box.w, box.h, &lines);
    if (lines.size() != 1) return heading;
    engine::Vec3 colour(title->colour);
    float shadow = 0.28f;
    for (auto it = title.base(); it != view.ui.end(); ++it) {
        if (it->scrim) {
            colour = glm::mix(colour, engine::Vec3(it->colour), it->colour.w);
            shadow *= 1.0f - it->colour.w;
            continue;
        }
        const engine::ScreenRect& o = it->rect;
        if (o.x < box.x + box.w && box.x < o.x + o.w && o.y < box.y + box.h && box.y < o.y + o.h) return heading;
    }
    // Screen pixels (y up) to the page's CSS pixels (y down); the renderer centres the line's ink band (0.72 of the
    // ascent, which is 0.797 of the font's height) in the box.
    const float k = css_per_px;
    const float centre_y = box.y + box.h * 0.5f;
    heading.shown = true;
    heading.text = title->text;
    heading.x = (box.x + box.w * 0.5f) * k;
    heading.baseline = (static_cast<float>(view.screen.y) - (centre_y - 0.287f * px)) * k;
    heading.px = px * k;
    heading.colour = colour;
    heading.shadow = shadow;
    heading.offset = std::max(1.0f, 2.5f * view.ui_scale) * k;
    view.ui.erase(std::next(title).base());
    return heading;
}

} // namespace platform
