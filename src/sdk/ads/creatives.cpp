// House creatives of the local network: layout, the close delay, the rewarded countdown and the taps.
#include "sdk/ads/creatives.h"

#include <string>

#include "engine/engine.h"

namespace sdk::ads {
using engine::GameObject;
using engine::Ref;

namespace {

GameObject& box(GameObject& parent, const char* name, engine::Vec2 amin, engine::Vec2 amax, engine::Vec4 colour) {
    GameObject& o = parent.scene().create(name, &parent);
    o.add_component<engine::UiRect>().set_stretch(amin, amax);
    o.add_component<engine::Image>().colour = colour;
    return o;
}

engine::Text& text(GameObject& parent, const char* name, engine::Vec2 amin, engine::Vec2 amax, std::string s,
                   float size) {
    GameObject& o = parent.scene().create(name, &parent);
    o.add_component<engine::UiRect>().set_stretch(amin, amax);
    auto& t = o.add_component<engine::Text>();
    t.text = std::move(s);
    t.font_size = size;
    return t;
}

engine::Button& button(GameObject& parent, const char* name, engine::Vec2 amin, engine::Vec2 amax, std::string caption,
                       engine::Vec4 colour) {
    GameObject& o = box(parent, name, amin, amax, colour);
    text(o, "Caption", engine::Vec2(0), engine::Vec2(1), std::move(caption), 44.0f);
    return o.add_component<engine::Button>();
}

} // namespace

void prepare_network_canvas(GameObject& root) {
    root.add_component<engine::UiRect>().set_stretch();
    root.add_component<engine::Canvas>().sort_order = kCanvasOrder;
}

GameObject& Creative::build_banner(Network& n, GameObject& root, std::shared_ptr<BannerView> ad) {
    // Full width: the strip spans the screen and takes a twelfth of its height; standard: 320 x 50 scaled.
    const bool full = ad->size() == AdSize::FullWidth;
    const float h = full ? kFullWidthBannerHeight : 0.05f;
    const float x0 = full ? 0.0f : 0.2f, x1 = full ? 1.0f : 0.8f;
    const bool top = ad->position() == AdPosition::Top;
    GameObject& strip = box(root, kBannerObject, {x0, top ? 1.0f - h : 0.0f}, {x1, top ? 1.0f : h},
                            {0.13f, 0.36f, 0.62f, 1.0f});
    text(strip, "AdBadge", {0.0f, 0.6f}, {0.08f, 1.0f}, "Ad", 28.0f);
    text(strip, "AdHeadline", {0.1f, 0.0f}, {0.9f, 1.0f}, "More puzzles from the kitchen - tap to see", 40.0f);
    auto& tap = strip.add_component<engine::Button>();
    std::weak_ptr<BannerView> weak = ad;
    std::weak_ptr<Network> wn = n.shared_from_this();
    tap.on_click("LocalAdNetwork.BannerTapped()", [weak, wn] {
        auto b = weak.lock();
        auto owner = wn.lock();
        // A full-screen ad covers the strip: taps then belong to it.
        if (b && owner && b->on_screen() && !owner->full_screen_showing()) owner->raise_left_application(b);
    });
    return strip;
}

GameObject& Creative::build_full_screen(Network& n, GameObject& root, std::shared_ptr<AdUnit> ad) {
    const bool rewarded = ad->format() == Format::Rewarded;
    GameObject& panel = box(root, rewarded ? kRewardedObject : kInterstitialObject, engine::Vec2(0), engine::Vec2(1),
                            {0.07f, 0.08f, 0.11f, 1.0f}); // opaque: nothing of the game shows through
    text(panel, "AdBadge", {0.04f, 0.93f}, {0.2f, 0.98f}, "Ad", 36.0f);
    text(panel, "AdHeadline", {0.1f, 0.6f}, {0.9f, 0.75f},
         rewarded ? "Watch to the end for your reward" : "Fresh puzzles every day", 64.0f);
    auto& c = panel.add_component<Creative>();
    c.net = n.shared_from_this();
    c.ad = ad;
    Ref<Creative> self(&c);
    auto& close = button(panel, kCloseButton, {0.86f, 0.92f}, {0.98f, 0.985f}, "X", {0.3f, 0.3f, 0.34f, 1.0f});
    // A finger's size in reference pixels, not a share of the screen: a share of a landscape phone's height is a sliver.
    close.game_object().get_component<engine::UiRect>()->set_box(0.92f, 0.92f, 130, 130);
    close.label = "Close the ad";
    close.on_click("LocalAdNetwork.Close()", [self] {
        if (self) self->Close();
    });
    c.close = Ref<GameObject>(&close.game_object());
    if (rewarded) {
        c.countdown = Ref<engine::Text>(&text(panel, kCountdownLabel, {0.2f, 0.4f}, {0.8f, 0.5f}, "", 72.0f));
    } else {
        auto& more = button(panel, kLearnMoreButton, {0.25f, 0.3f}, {0.75f, 0.38f}, "Learn more",
                            {0.78f, 0.3f, 0.07f, 1.0f}); // white on it keeps 4.5 : 1
        more.game_object().get_component<engine::UiRect>()->set_box(0.5f, 0.34f, 560, 130);
        more.ring_may_start = false; // a key pressed as the ad comes up is not a click-through
        more.on_click("LocalAdNetwork.Follow()", [self] {
            if (self) self->Follow();
        });
        close.game_object().set_active(false); // appears after the delay
    }
    c.start_routine(c.play());
    return panel;
}

engine::Routine Creative::play() {
    if (ad->format() != Format::Rewarded) {
        co_await engine::wait_seconds_realtime(kInterstitialCloseDelay);
        if (close) close->set_active(true);
        co_return;
    }
    for (int s = kRewardedSeconds; s > 0; --s) {
        if (countdown) countdown->text = "Reward in " + std::to_string(s);
        co_await engine::wait_seconds_realtime(1.0);
    }
    if (countdown) countdown->text = "Reward earned";
    earned = true;
    if (auto n = net.lock()) {
        auto r = std::static_pointer_cast<RewardedAd>(ad);
        n->schedule(0.0, [r] { r->on_earned_reward.raise(kHouseReward); });
    }
}

void Creative::Close() {
    if (auto n = net.lock()) n->close_full_screen(earned);
}

void Creative::Follow() {
    if (auto n = net.lock()) n->raise_left_application(ad);
}

void Creative::on_destroy() {
    // Taken down from outside (the engine's end): the network must not think it still shows.
    if (auto n = net.lock(); n && n->full_screen_ == ad) n->close_full_screen(earned);
}

} // namespace sdk::ads
