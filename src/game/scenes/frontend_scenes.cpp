// Scene data of the front end, set as a scene editor would.
#include "game/scenes/frontend_scenes.h"

#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/ui_scale.h"
#include "game/scenes/ads_scenes.h"
#include "game/frontend/escape_key.h"
#include "game/frontend/scene_link.h"
#include "game/frontend/screen_helpers.h"
#include "game/frontend/script_item_selection.h"
#include "game/frontend/board_code_entry.h"
#include "game/frontend/relayout_on_turn.h"
#include "game/frontend/script_level_selection.h"
#include "game/frontend/script_menu.h"
#include "game/frontend/script_mode_selection.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sounds.h"
#include "game/scenes/sprites.h"
#include "game/scenes/ui_kit.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Scene;
using engine::Vec4;

namespace {


// A landscape window lays each screen out in two columns (see engine::ui_scale): `at` picks an element's
// anchor point for the window the scene is built for.
struct Spot {
    float x, y;
};
bool wide() { return engine::ui_wide(engine::Engine::current().screen_size()); }
Spot at(Spot portrait, Spot landscape) { return wide() ? landscape : portrait; }

void camera(Scene& s) {
    auto& cam = s.create("Main Camera");
    cam.tag = "MainCamera";
    cam.transform().local_position = {0, 0, -10};
    cam.add_component<engine::Camera>().background = ui::cream();
    // Every menu screen is built for its window's shape: a turn builds it again.
    cam.add_component<Relayout_On_Turn>();
}

engine::AudioSource& click_source(Scene& s) { return s.create("clickSound").add_component<engine::AudioSource>(sounds::click()); }

// The loading panel with its percentage and bar (and a spinner where asked), hidden.
struct LoadingParts {
    GameObject* panel;
    engine::Text* status;
    engine::Image* bar;
    engine::Image* spin;
};
LoadingParts loading_panel(Scene& s, GameObject& canvas, bool spinner) {
    auto& p = ui::panel(s, "Loading", canvas, {0, 0}, {1, 1}, ui::cream());
    auto& status = ui::label(s, "loading_status", p, 0.5f, 0.5f, 400, 120, "0%", 64.0f);
    status.colour = ui::ink();
    auto& back = ui::panel(s, "BarBack", p, {0.15f, 0.4f}, {0.85f, 0.43f}, {0.3f, 0.2f, 0.1f, 1});
    auto& bar = ui::panel(s, "Loading_Bar", back, {0, 0}, {1, 1}, {0.96f, 0.55f, 0.18f, 1});
    auto* bar_img = bar.get_component<engine::Image>();
    bar_img->fill_amount = 0.0f;
    engine::Image* spin_img = nullptr;
    if (spinner) {
        auto& spin = s.create("Loading_Spin", &p);
        spin.add_component<engine::UiRect>().set_box(0.5f, 0.62f, 160, 160);
        spin_img = &spin.add_component<engine::Image>();
        spin_img->sprite = sprite::Ring;
        spin_img->fill = engine::Image::Fill::Radial;
        spin_img->fill_amount = 0.0f;
        spin_img->colour = ui::kButtonFace; // 3.8 : 1 on the cream, where a white ring would not show
    }
    ui::modal(p); // nothing of the screen before is pressed while the next one loads
    p.get_component<engine::ModalPanel>()->title = "Loading";
    p.set_active(false);
    return {&p, &status, bar_img, spin_img};
}

// Hands the loading parts to a controller's loading fields (the spinner only where it has one).
template <class C>
void attach_loading(Scene& s, GameObject& canvas, C& c) {
    constexpr bool spinner = requires { c.Loading_Spin; };
    auto lp = loading_panel(s, canvas, spinner);
    c.Loading = Ref<GameObject>(*lp.panel);
    c.loading_status = Ref<engine::Text>(*lp.status);
    c.Loading_Bar = Ref<engine::Image>(*lp.bar);
    if constexpr (spinner) c.Loading_Spin = Ref<engine::Image>(*lp.spin);
    c.Is_Load_Bar = c.is_Load_Circle = true;
}

// A button of an unlockable list: child 0 the lock, child 1 the selection marker, then its label.
GameObject& list_button(Scene& s, const std::string& name, GameObject& parent, float ax, float ay, float w, float h,
                        const std::string& caption, ui::Wire wire) {
    auto& b = ui::button(s, name, parent, ax, ay, w, h, "", std::move(wire));
    auto& lock = s.create("Lock", &b);
    lock.add_component<engine::UiRect>().set_stretch();
    auto& li = lock.add_component<engine::Image>();
    li.sprite = sprite::Lock;
    li.colour = {0.2f, 0.2f, 0.2f, 0.85f};
    li.raycast_target = false;
    // The chosen entry wears a cream bar along its foot, as a chosen tab does: a highlight, not a tick a player would
    // read as "done", and inside the tile, unlike the keyboard's ring, a frame around whatever it is on.
    auto& marker = s.create("Marker", &b);
    marker.add_component<engine::UiRect>().set_stretch({0.1f, 0.05f}, {0.9f, 0.14f});
    auto& mi = marker.add_component<engine::Image>();
    mi.colour = {0.98f, 0.91f, 0.78f, 1.0f}; // cream in either look: it lies on the button face
    mi.raycast_target = false;
    marker.set_active(false);
    ui::label(s, "Caption", b, 0.5f, 0.5f, w, h, caption, 48.0f);
    return b;
}

// The back button and the Escape key both return to the menu through the controller's loading screen.
void back_to_menu(Scene& s, GameObject& canvas, const ui::Wire& to_menu) {
    const Spot p = at({0.12f, 0.95f}, {0.93f, 0.9f});
    ui::button(s, "Back", canvas, p.x, p.y, 160, 120, "Back", to_menu, sprite::Home);
    s.create("EscapeKey").add_component<EscapeKey>().wire(to_menu);
}

// "Coins 75" on a plate: the stored balance, kept current.
void coin_balance(Scene& s, GameObject& parent, Spot p) {
    auto& plate = ui::plate(s, "CoinBalance", parent, p.x, p.y, 380, 110);
    auto& coin = s.create("CoinIcon", &plate);
    coin.add_component<engine::UiRect>().set_box(0.14f, 0.5f, 80, 80);
    auto& ci = coin.add_component<engine::Image>();
    ci.sprite = sprite::Coin;
    ci.raycast_target = false;
    ui::label(s, "Caption", plate, 0.45f, 0.5f, 150, 90, "Coins", 44.0f);
    auto& amount = ui::label(s, "Balance", plate, 0.8f, 0.5f, 130, 90, "0", 48.0f);
    plate.add_component<BalanceLabel>().Label = Ref<engine::Text>(amount);
    ui::spoken(plate, true); // "Coins 75"
}

} // namespace

void build_menu_scene(Scene& s) {
    camera(s);
    // The ad manager, the rewarded-video object and the promotion fetcher live here and stay alive.
    build_ad_services(s);
    auto& canvas = ui::canvas(s, "Canvas");
    auto& ctl_obj = s.create("Script_Menu");
    auto& m = ctl_obj.add_component<Script_Menu>();
    Ref<Script_Menu> r(m);
    m.clickSound = Ref<engine::AudioSource>(click_source(s));
    auto& music = s.create("BG_Music").add_component<engine::AudioSource>(sounds::music_loop());
    music.loop = true;
    m.BG_Music = Ref<engine::AudioSource>(music);
    m.V_ON = sprite::MusicOn;
    m.V_OFF = sprite::MusicOff;
    m.S_ON = sprite::SoundOn;
    m.S_OFF = sprite::SoundOff;

    auto& menu = s.create("menu", &canvas);
    menu.add_component<engine::UiRect>().set_stretch();
    // Portrait: one column. Landscape: the title and the way into play on the left, the rest on the right.
    Spot p = at({0.5f, 0.82f}, {0.25f, 0.8f});
    ui::label(s, "Title", menu, p.x, p.y, 900, 200, "Snack Stack", 110.0f).colour = ui::ink();
    auto said_as = [](GameObject& b, const char* label) { b.get_component<engine::Button>()->label = label; };
    p = at({0.5f, 0.6f}, {0.25f, 0.55f});
    ui::button(s, "Play", menu, p.x, p.y, 520, 160, "Play", SNACK_WIRE(r, Script_Menu, LoadScene, 5), sprite::Play);
    p = at({0.5f, 0.705f}, {0.75f, 0.745f});
    said_as(ui::button(s, "Today", menu, p.x, p.y, 520, 110, "Today's board", SNACK_WIRE(r, Script_Menu, Today, 3)),
            "Today's board");
    p = at({0.5f, 0.5f}, {0.25f, 0.38f});
    ui::button(s, "Levels", menu, p.x, p.y, 520, 140, "Levels", SNACK_WIRE(r, Script_Menu, LoadScene, 2));
    p = at({0.5f, 0.41f}, {0.25f, 0.22f});
    auto& shop = ui::button(s, "Shop", menu, p.x, p.y, 520, 140, "",
                            SNACK_WIRE_STATIC(Script_ItemSelection, SetReturnScene, 0), sprite::Shop);
    shop.get_component<engine::Button>()->on_click(SNACK_WIRE(r, Script_Menu, LoadScene, 6));
    ui::label(s, "Caption", shop, 0.5f, 0.5f, 520, 140, "Shop", 44.0f);
    p = at({0.5f, 0.32f}, {0.75f, 0.64f});
    ui::button(s, "Inventory", menu, p.x, p.y, 520, 140, "My looks", SNACK_WIRE(r, Script_Menu, Inventory));
    p = at({0.88f, 0.95f}, {0.95f, 0.9f});
    auto& speaker = ui::button(s, "SettingsButton", menu, p.x, p.y, 140, 140, "", SNACK_WIRE(r, Script_Menu, Setting),
                               sprite::SoundOn);
    auto& speaker_state = speaker.add_component<SoundStateIcon>();
    speaker_state.Icon = Ref<engine::Image>(*speaker.get_component<engine::Image>());
    speaker_state.On = sprite::SoundOn;
    speaker_state.Off = sprite::SoundOff;
    p = at({0.12f, 0.95f}, {0.05f, 0.9f});
    said_as(ui::button(s, "Rate", menu, p.x, p.y, 140, 140, "", SNACK_WIRE(r, Script_Menu, RateUsButton), sprite::Star),
            "Rate us");
    p = at({0.5f, 0.95f}, {0.75f, 0.88f});
    coin_balance(s, menu, p);
    p = at({0.25f, 0.13f}, {0.62f, 0.22f});
    ui::button(s, "PrivacyButton", menu, p.x, p.y, 300, 110, "Privacy", SNACK_WIRE(r, Script_Menu, Policy));
    p = at({0.75f, 0.13f}, {0.88f, 0.22f});
    ui::button(s, "StatisticsButton", menu, p.x, p.y, 300, 110, "Statistics", SNACK_WIRE(r, Script_Menu, Statistics));
    const float reward_y = wide() ? 0.43f : 0.2f;
    const float reward_x[3] = {wide() ? 0.6f : 0.2f, wide() ? 0.75f : 0.5f, wide() ? 0.9f : 0.8f};
    // The captions are short for the picture; a screen reader says what the video pays.
    said_as(ui::button(s, "FreeCoins", menu, reward_x[0], reward_y, 300, 130, "+100",
                       SNACK_WIRE(r, Script_Menu, Ad_Handler, "Simple_Reward"), sprite::Coin),
            "Watch a video: 100 coins");
    said_as(ui::button(s, "BonusLevel", menu, reward_x[1], reward_y, 300, 130, "+250 & next",
                       SNACK_WIRE(r, Script_Menu, Ad_Handler, "Special_Reward")),
            "Watch a video: 250 coins and the next level");
    said_as(ui::button(s, "SkipLevel", menu, reward_x[2], reward_y, 300, 130, "New board",
                       SNACK_WIRE(r, Script_Menu, New_Board), sprite::Next),
            "Watch a video: new board");
    // The menu lies beneath the consent panel, so it is there once the question is answered.
    m.menu = Ref<GameObject>(menu);

    auto& settings = ui::dialog_box(s, "settings", canvas, 864, 820, ui::wood_panel());
    ui::label(s, "Title", settings, 0.5f, 0.89f, 600, 100, "Settings", 64.0f);
    auto& mb = ui::button(s, "Music", settings, 0.3f, 0.65f, 200, 200, "", SNACK_WIRE(r, Script_Menu, MusicHandler),
                          sprite::MusicOn);
    auto& sb = ui::button(s, "Sound", settings, 0.7f, 0.65f, 200, 200, "", SNACK_WIRE(r, Script_Menu, SoundHandler),
                          sprite::SoundOn);
    m.Motion = Ref<engine::Button>(*ui::button(s, "Motion", settings, 0.5f, 0.41f, 640, 100, "Less motion: System",
                                               SNACK_WIRE(r, Script_Menu, MotionHandler))
                                        .get_component<engine::Button>());
    m.Look = Ref<engine::Button>(*ui::button(s, "Look", settings, 0.5f, 0.27f, 640, 100, "Look: System",
                                             SNACK_WIRE(r, Script_Menu, LookHandler))
                                      .get_component<engine::Button>());
    ui::button(s, "Close", settings, 0.5f, 0.1f, 260, 110, "Close", SNACK_WIRE(r, Script_Menu, SettingClose));
    ui::modal(settings, SNACK_WIRE(r, Script_Menu, SettingClose));
    settings.set_active(false);
    m.settings = Ref<GameObject>(settings);
    m.Music = Ref<engine::Button>(*mb.get_component<engine::Button>());
    m.Sound = Ref<engine::Button>(*sb.get_component<engine::Button>());

    // The ads answer given at the first start can be changed here, as often as the player likes.
    auto& privacy = ui::dialog_box(s, "Privacy", canvas, 907, 768, ui::wood_panel());
    ui::label(s, "Text", privacy, 0.5f, 0.72f, 820, 240,
              "We keep your progress on this device. Ads may use your consent choice.", 44.0f);
    m.Consent_Text = Ref<engine::Text>(ui::label(s, "Consent_Text", privacy, 0.5f, 0.46f, 820, 80, "", 42.0f));
    ui::spoken(m.Consent_Text->game_object(), true); // the answer given, and the new one after Change
    ui::button(s, "Visit", privacy, 0.2f, 0.2f, 250, 120, "Read", SNACK_WIRE(r, Script_Menu, PolicyVisit));
    ui::button(s, "ConsentChange", privacy, 0.5f, 0.2f, 250, 120, "Change", SNACK_WIRE(r, Script_Menu, ConsentChange));
    ui::button(s, "Accept", privacy, 0.8f, 0.2f, 250, 120, "OK", SNACK_WIRE(r, Script_Menu, PolicyAccept));
    ui::modal(privacy, SNACK_WIRE(r, Script_Menu, PolicyAccept));
    privacy.set_active(false);
    m.Privacy = Ref<GameObject>(privacy);

    // Statistics: four lines, the chart's words, and the last 14 days' boards as bars on a base line.
    auto& stats = ui::dialog_box(s, "Statistics", canvas, 907, 845, ui::wood_panel());
    ui::label(s, "Title", stats, 0.5f, 0.9f, 700, 90, "Statistics", 64.0f);
    for (int i = 0; i < 5; ++i) {
        auto& line = ui::label(s, "Line" + std::to_string(i), stats, 0.5f, 0.79f - 0.07f * static_cast<float>(i), 820, 56, "", 40.0f);
        ui::spoken(line.game_object(), true);
        m.Statistics_Lines.emplace_back(line);
    }
    auto& base = s.create("ChartBase", &stats);
    base.add_component<engine::UiRect>().set_box(0.5f, 0.2f, 760, 4);
    base.add_component<engine::Image>().raycast_target = false;
    for (int k = 0; k < 14; ++k) {
        auto& bar = s.create("Day" + std::to_string(k), &stats);
        auto& rect = bar.add_component<engine::UiRect>();
        rect.anchor_min = rect.anchor_max = {0.1f + 0.8f * (static_cast<float>(k) + 0.5f) / 14.0f, 0.205f};
        rect.offset_min = {-19.0f, 0.0f};
        rect.offset_max = {19.0f, 8.0f};
        auto& image = bar.add_component<engine::Image>();
        image.raycast_target = false;
        m.Statistics_Bars.emplace_back(image);
    }
    ui::button(s, "StatisticsClose", stats, 0.5f, 0.09f, 260, 110, "Close", SNACK_WIRE(r, Script_Menu, StatisticsClose));
    ui::modal(stats, SNACK_WIRE(r, Script_Menu, StatisticsClose));
    stats.set_active(false);
    m.Statistics_Panel = Ref<GameObject>(stats);

    auto& inventory = ui::dialog_box(s, "_Inventory", canvas, 907, 768, ui::wood_panel());
    ui::label(s, "Text", inventory, 0.5f, 0.66f, 820, 300, "Your ingredient looks live in the shop.", 44.0f);
    ui::button(s, "OpenShop", inventory, 0.3f, 0.2f, 300, 120, "Shop",
               SNACK_WIRE_STATIC(Script_ItemSelection, SetReturnScene, 0))
        .get_component<engine::Button>()
        ->on_click(SNACK_WIRE(r, Script_Menu, LoadScene, 6));
    ui::button(s, "Close", inventory, 0.7f, 0.2f, 300, 120, "Close", SNACK_WIRE(r, Script_Menu, InventoryClose));
    ui::modal(inventory, SNACK_WIRE(r, Script_Menu, InventoryClose));
    inventory.set_active(false);
    m._Inventory = Ref<GameObject>(inventory);

    // A video's new board drops the stored level's board: with moves made there, the player is asked first.
    auto& new_board = ui::dialog_box(s, "NewBoard", canvas, 907, 768, ui::wood_panel());
    ui::label(s, "Title", new_board, 0.5f, 0.82f, 800, 110, "A new board?", 64.0f);
    ui::label(s, "Text", new_board, 0.5f, 0.58f, 820, 200, "The moves made on this level's board are dropped.", 44.0f);
    ui::button(s, "Sure", new_board, 0.3f, 0.2f, 300, 120, "New board", SNACK_WIRE(r, Script_Menu, New_Board_Sure));
    auto& keep = ui::button(s, "Keep", new_board, 0.7f, 0.2f, 300, 120, "Keep it", SNACK_WIRE(r, Script_Menu, New_Board_Keep));
    ui::modal(new_board, SNACK_WIRE(r, Script_Menu, New_Board_Keep), keep);
    new_board.set_active(false);
    m.NewBoard = Ref<GameObject>(new_board);

    // At most 880 high: the least height a landscape window's canvas has above the banner's strip.
    auto& consent = ui::dialog_box(s, "Concent", canvas, 950, 880, ui::wood_panel());
    ui::label(s, "Text", consent, 0.5f, 0.7f, 840, 300,
              "May we show ads chosen for you? You can play either way.", 48.0f);
    ui::button(s, "Agree", consent, 0.5f, 0.36f, 560, 140, "Yes, personalise",
               SNACK_WIRE(r, Script_Menu, Concent_Agree));
    ui::button(s, "NoThanks", consent, 0.5f, 0.15f, 560, 130, "No thanks",
               SNACK_WIRE(r, Script_Menu, Concent_NoThanks));
    ui::modal(consent); // the question is answered, never closed: the first run asks before anything else
    consent.set_active(false);
    m.Concent = Ref<GameObject>(consent);

    auto& exit = ui::dialog_box(s, "Exit", canvas, 864, 460, ui::wood_panel());
    ui::label(s, "Text", exit, 0.5f, 0.7f, 700, 120, "Leave the deli?", 56.0f);
    ui::button(s, "ExitYes", exit, 0.3f, 0.25f, 260, 120, "Quit", SNACK_WIRE(r, Script_Menu, ExitYes));
    auto& stay = ui::button(s, "ExitNo", exit, 0.7f, 0.25f, 260, 120, "Stay", SNACK_WIRE(r, Script_Menu, ExitNo));
    // Escape then Enter must not quit: the ring starts on Stay.
    ui::modal(exit, SNACK_WIRE(r, Script_Menu, ExitNo), stay);
    exit.set_active(false);
    m.Exit = Ref<GameObject>(exit);

    attach_loading(s, canvas, m);
}

// "Play a code": a button that opens the code panel, its field, its error line and its keypad.
void build_code_entry(Scene& s, GameObject& canvas, Script_LevelSelection& selection) {
    auto& entry = s.create("Board_Code_Entry").add_component<Board_Code_Entry>();
    Ref<Board_Code_Entry> e(entry);
    entry.Selection = Ref<Script_LevelSelection>(selection);
    // Landscape: beside the tray, under the title (at the bottom it would reach into the banner's strip).
    ui::button(s, "PlayCode", canvas, wide() ? 0.78f : 0.5f, wide() ? 0.67f : 0.06f, 420, 110, "Play a code",
               SNACK_WIRE(e, Board_Code_Entry, Open));
    // Portrait: the field over the keypad. Landscape: the field, its error and the panel's two buttons on the left,
    // the keypad on the right, so the panel fits a phone's height above the banner's strip.
    const bool side = wide();
    auto& panel = ui::dialog_box(s, "Code_Panel", canvas, side ? 1800 : 900, side ? 860 : 1240, ui::wood_panel());
    ui::label(s, "Title", panel, side ? 0.25f : 0.5f, side ? 0.88f : 0.93f, 800, 100, "Play a code", 64.0f);
    auto& field_back = side ? ui::panel(s, "FieldBack", panel, {0.04f, 0.6f}, {0.46f, 0.76f}, ui::card())
                            : ui::panel(s, "FieldBack", panel, {0.1f, 0.76f}, {0.9f, 0.86f}, ui::card());
    auto& field = ui::label(s, "Code_Field", field_back, 0.5f, 0.5f, 700, 110, "level-seed", 60.0f);
    field.colour = ui::ink();
    entry.Code_Field = Ref<engine::Text>(field);
    ui::spoken(field.game_object(), true, "Code: ");
    auto& error = ui::label(s, "Code_Error", panel, side ? 0.25f : 0.5f, side ? 0.47f : 0.71f, side ? 780 : 840, 70, "", 38.0f);
    error.colour = {1.0f, 0.82f, 0.55f, 1.0f};
    entry.Code_Error = Ref<engine::Text>(error);
    ui::spoken(error.game_object(), true);
    // Keypad rows: 1 2 3 / 4 5 6 / 7 8 9 / - 0 erase, then Enter.
    const char keys[] = "123456789-0";
    for (int k = 0; k < 11; ++k) {
        const char key = keys[k];
        float ax = 0.2f + 0.3f * static_cast<float>(k % 3), ay = 0.6f - 0.12f * static_cast<float>(k / 3);
        if (side) ax = 0.6f + 0.15f * static_cast<float>(k % 3), ay = 0.82f - 0.21f * static_cast<float>(k / 3);
        const std::string label(1, key);
        ui::button(s, key == '-' ? "Key_dash" : "Key_" + label, panel, ax, ay, 220, 120, label,
                   SNACK_WIRE_VALUES(e, Board_Code_Entry, Type, key));
    }
    ui::button(s, "Key_erase", panel, side ? 0.9f : 0.8f, side ? 0.19f : 0.24f, 220, 120, "<-", SNACK_WIRE(e, Board_Code_Entry, Erase))
        .get_component<engine::Button>()
        ->label = "Erase";
    auto& enter = ui::button(s, "Key_enter", panel, side ? 0.34f : 0.65f, side ? 0.19f : 0.09f, 380, 120, "Enter",
                             SNACK_WIRE(e, Board_Code_Entry, Enter));
    ui::button(s, "Close", panel, side ? 0.13f : 0.25f, side ? 0.19f : 0.09f, 260, 120, "Close", SNACK_WIRE(e, Board_Code_Entry, Close));
    // Opened by the keys, the ring starts on Enter: the digits typed go to the field, and Enter opens the code.
    ui::modal(panel, SNACK_WIRE(e, Board_Code_Entry, Close), enter);
    panel.set_active(false);
    entry.Code_Panel = Ref<GameObject>(panel);
}

void build_level_selection_scene(Scene& s) {
    camera(s);
    auto& canvas = ui::canvas(s, "Canvas");
    auto& c = s.create("Script_LevelSelection").add_component<Script_LevelSelection>();
    Ref<Script_LevelSelection> r(c);
    c.Record_Done = sprite::Selected;
    c.Record_Fewest = sprite::Star;
    c.clickSound = Ref<engine::AudioSource>(click_source(s));
    // Finishing a level only stores the next one, so a lock would hide levels a player has already
    // reached through the next button: this screen opens every level.
    c.Unlock_Levels = true;
    // Portrait: title, the tray, then the page buttons. Landscape: the tray on the left, the rest beside it.
    Spot p = at({0.5f, 0.88f}, {0.72f, 0.82f}); // landscape: clear of the back button in the corner
    ui::label(s, "Title", canvas, p.x, p.y, 800, 140, "Choose a level", 80.0f).colour = ui::ink();
    const int trays = (kLevelButtons + kLevelsPerTray - 1) / kLevelsPerTray;
    auto& dots = canvas.add_component<PageDots>();
    dots.Lit = ui::kButtonFace;
    dots.Unlit = {0.72f, 0.62f, 0.5f, 1.0f};
    for (int t = 0; t < trays; ++t) {
        auto& tray = s.create("Tray" + std::to_string(t), &canvas);
        if (wide()) tray.add_component<engine::UiRect>().set_box(0.28f, 0.5f, 970, 880);
        else tray.add_component<engine::UiRect>().set_stretch({0.05f, 0.25f}, {0.95f, 0.8f});
        for (int k = 0; k < kLevelsPerTray; ++k) {
            int level = t * kLevelsPerTray + k;
            float ax = 0.17f + 0.33f * static_cast<float>(k % 3), ay = 0.88f - 0.25f * static_cast<float>(k / 3);
            auto& b = list_button(s, "Level" + std::to_string(level + 1), tray, ax, ay, 230, 170, std::to_string(level + 1),
                                  SNACK_WIRE_VALUES(r, Script_LevelSelection, Set_Level, level));
            b.get_component<engine::Button>()->label = "Level " + std::to_string(level + 1);
            // The level's record at a glance, in the corner: a tick once finished, a star once in the fewest.
            auto& record = s.create("Record", &b);
            record.add_component<engine::UiRect>().set_box(0.86f, 0.8f, 60, 60);
            auto& ri = record.add_component<engine::Image>();
            ri.sprite = sprite::Selected;
            ri.colour = {1.0f, 0.88f, 0.35f, 1.0f};
            ri.raycast_target = false;
            record.set_active(false);
            c.Level.emplace_back(*b.get_component<engine::Button>());
        }
        tray.set_active(t == 0);
        c.Level_Tray.emplace_back(tray);
        dots.Pages.emplace_back(tray);
        // The page indicator: one dot a tray, the open one lit.
        const Spot row = at({0.5f, 0.235f}, {0.78f, 0.55f});
        auto& dot = s.create("PageDot" + std::to_string(t), &canvas);
        dot.add_component<engine::UiRect>().set_box(row.x, row.y, 36, 36, 56.0f * (static_cast<float>(t) - 0.5f * static_cast<float>(trays - 1)));
        auto& di = dot.add_component<engine::Image>();
        di.raycast_target = false;
        dots.Dots.emplace_back(di);
    }
    const float y = wide() ? 0.35f : 0.17f;
    ui::button(s, "Previous", canvas, wide() ? 0.62f : 0.15f, y, 200, 130, "<",
               SNACK_WIRE(r, Script_LevelSelection, Previous))
        .get_component<engine::Button>()
        ->label = "Previous levels";
    ui::button(s, "Next", canvas, wide() ? 0.94f : 0.85f, y, 200, 130, ">", SNACK_WIRE(r, Script_LevelSelection, Next))
        .get_component<engine::Button>()
        ->label = "Next levels";
    ui::button(s, "PlayButton", canvas, wide() ? 0.78f : 0.5f, wide() ? 0.15f : 0.17f, 360, 150, "Play",
               SNACK_WIRE(r, Script_LevelSelection, LoadScene, 3), sprite::Play);
    back_to_menu(s, canvas, SNACK_WIRE(r, Script_LevelSelection, LoadScene, 0));
    build_code_entry(s, canvas, c);
    attach_loading(s, canvas, c);
}

void build_mode_selection_scene(Scene& s) {
    camera(s);
    auto& canvas = ui::canvas(s, "Canvas");
    auto& c = s.create("Script_ModeSelection").add_component<Script_ModeSelection>();
    Ref<Script_ModeSelection> r(c);
    c.clickSound = Ref<engine::AudioSource>(click_source(s));
    // Nothing else unlocks a mode, so the screen opens both: the timed mode is a choice, not a prize.
    c.UnLock_Modes = true;
    ui::label(s, "Title", canvas, 0.5f, 0.85f, 800, 140, "Choose a mode", 80.0f).colour = ui::ink();
    const char* names[] = {"Classic", "Against the clock"};
    for (int i = 0; i < 2; ++i) {
        auto& b = list_button(s, "Mode" + std::to_string(i), canvas, 0.5f, (wide() ? 0.6f : 0.62f) - (wide() ? 0.2f : 0.17f) * static_cast<float>(i), 640, 180,
                              names[i], SNACK_WIRE_VALUES(r, Script_ModeSelection, Set_Mode, i));
        c.Mode.emplace_back(*b.get_component<engine::Button>());
    }
    ui::button(s, "PlayButton", canvas, 0.5f, 0.2f, 420, 160, "Play",
               SNACK_WIRE(r, Script_ModeSelection, LoadScene), sprite::Play);
    back_to_menu(s, canvas, SNACK_WIRE(r, Script_ModeSelection, LoadScene, 0));
    attach_loading(s, canvas, c);
}

void build_shop_scene(Scene& s) {
    camera(s);
    auto& canvas = ui::canvas(s, "Canvas");
    auto& c = s.create("Script_ItemSelection").add_component<Script_ItemSelection>();
    Ref<Script_ItemSelection> r(c);
    c.clickSound = Ref<engine::AudioSource>(click_source(s));
    c.Item_Price = 1200;
    Spot p = at({0.5f, 0.9f}, {0.35f, 0.9f});
    ui::label(s, "Title", canvas, p.x, p.y, 800, 140, "Ingredient shop", 80.0f).colour = ui::ink();
    const char* looks[mesh::kLookCount] = {"Tomato", "Cheese", "Lettuce", "Ham", "Cucumber", "Egg", "Onion", "Bacon"};
    for (int i = 0; i < mesh::kLookCount; ++i) {
        // Portrait: two columns of four. Landscape: three columns on the left, the purchase on the right.
        float ax = 0.27f + 0.46f * static_cast<float>(i % 2), ay = 0.76f - 0.12f * static_cast<float>(i / 2);
        if (wide()) ax = 0.13f + 0.22f * static_cast<float>(i % 3), ay = 0.7f - 0.25f * static_cast<float>(i / 3);
        auto& b = list_button(s, "Item" + std::to_string(i), canvas, ax, ay, 440, 190, looks[i],
                              SNACK_WIRE_VALUES(r, Script_ItemSelection, Set_Item, i));
        // The tile shows the look itself; a locked one wears a padlock on the picture's corner, clear of the name,
        // and says what it takes under the name.
        b.get_component<engine::Image>()->sprite = sprite::LookIcon + i;
        auto& lock = *b.transform().child(0)->game_object().get_component<engine::UiRect>();
        lock.set_box(0.3f, 0.27f, 80, 80);
        b.transform().child(2)->game_object().get_component<engine::UiRect>()->set_box(0.5f, 0.66f, 440, 95);
        auto& cost = ui::label(s, "Cost", b, 0.5f, 0.27f, 440, 80, "", 34.0f);
        cost.game_object().set_active(false);
        c.Item.emplace_back(*b.get_component<engine::Button>());
    }
    // "Coins 75" and "Unlock 100": each number with its word; a label's word goes with it when it hides.
    p = at({0.5f, 0.26f}, {0.83f, 0.7f});
    auto& balance_plate = ui::plate(s, "BalancePlate", canvas, p.x, p.y, 420, 110);
    auto& coin = s.create("CoinIcon", &balance_plate);
    coin.add_component<engine::UiRect>().set_box(0.12f, 0.5f, 80, 80);
    coin.add_component<engine::Image>().sprite = sprite::Coin;
    ui::label(s, "Caption", balance_plate, 0.42f, 0.5f, 160, 90, "Coins", 48.0f);
    c.Balance_Text = Ref<engine::Text>(ui::label(s, "Balance_Text", balance_plate, 0.78f, 0.5f, 160, 100, "0", 52.0f));
    ui::spoken(balance_plate, true);
    p = at({0.5f, 0.14f}, {0.83f, 0.45f});
    auto& unlock = ui::button(s, "Unlock", canvas, p.x, p.y, 420, 150, "",
                              SNACK_WIRE(r, Script_ItemSelection, UnlockRandom));
    c.Unlock = Ref<engine::Button>(*unlock.get_component<engine::Button>());
    auto& price = ui::label(s, "Price_Text", unlock, 0.72f, 0.5f, 150, 110, "100", 52.0f);
    c.Price_Text = Ref<engine::Text>(price);
    auto& word = s.create("Caption", &price.game_object());
    word.add_component<engine::UiRect>().set_box(-0.55f, 0.5f, 220, 110);
    auto& wt = word.add_component<engine::Text>();
    wt.text = "Unlock";
    wt.font_size = 52.0f;
    p = at({0.5f, 0.05f}, {0.83f, 0.25f});
    auto& note = ui::label(s, "Notification", canvas, p.x, p.y, wide() ? 640 : 800, 90, "You can unlock a new look!", 44.0f);
    note.colour = ui::ink();
    c.Notification = Ref<GameObject>(note.game_object());
    // The shop has no loading screen of its own: back goes straight to where it was opened from.
    auto& link = s.create("SceneLink").add_component<SceneLink>();
    Ref<SceneLink> lr(link);
    // The return scene is read at the press: the shop's opener sets it just before.
    const ui::Wire back = SNACK_WIRE(lr, SceneLink, LoadScene, Script_ItemSelection::ReturnScene);
    ui::button(s, "Back", canvas, wide() ? 0.05f : 0.12f, wide() ? 0.9f : 0.95f, 160, 120, "Back", back, sprite::Home);
    s.create("EscapeKey").add_component<EscapeKey>().wire(back);
}

} // namespace game
