// Scene data of the gameplay scenes, set as a scene editor would.
#include "game/scenes/gameplay_scene.h"

#include <algorithm>

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "engine/ui_scale.h"
#include "game/frontend/board_code_label.h"
#include "game/board/graph_information.h"
#include "game/rules/board_model.h"
#include "game/board/graph_creation.h"
#include "game/rules/level_rules.h"
#include "game/level/board_framing.h"
#include "game/level/camera_properties_check.h"
#include "game/frontend/escape_key.h"
#include "game/frontend/look_follow.h"
#include "game/frontend/script_item_selection.h"
#include "game/ads/ad_calls.h"
#include "game/level/level_music.h"
#include "game/level/level_manager.h"
#include "game/play/animator_control.h"
#include "game/play/bite_sound.h"
#include "game/play/board_cells.h"
#include "game/play/board_voice.h"
#include "game/play/hint_behavior.h"
#include "game/play/ingridients.h"
#include "game/play/keyboard_play.h"
#include "game/play/quarter_model.h"
#include "game/play/sandwich_behavior.h"
#include "game/scenes/board_layouts.h"
#include "game/scenes/mesh_library.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sounds.h"
#include "game/scenes/sprites.h"
#include "game/scenes/ui_kit.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Scene;
using engine::Vec3;
using engine::Vec4;

namespace {

// Where a HUD widget stands in a landscape window: beside the board, which takes the screen's height there. The
// left column holds the shop, help, hint and undo; the right one pause, the level, the clock and the new board.
void landscape(GameObject& o, float ax, float ay, float w, float h) {
    o.get_component<engine::UiRect>()->set_landscape_box(ax, ay, w, h);
}

// Four quarter wedges of one look, named and tagged Q1..Q4, built when the look is first shown.
void add_quarters(GameObject& holder, int mesh_id, Vec4 colour) {
    auto& model = holder.add_component<QuarterModel>();
    model.mesh = mesh_id;
    model.colour = colour;
}


GameObject& make_slice_template(Scene& s, GameObject& holder) {
    auto& slice = s.create("SlicePiece", &holder);
    slice.tag = board::k_slice_tag;
    // The refusal wobble: plays when a move would land this slice on a slice; its closing event
    // switches the animator off again, so the next refusal wobbles too.
    static const engine::AnimationClipPtr wobble = [] {
        auto c = std::make_shared<engine::AnimationClip>(*engine::refusal_wobble_clip());
        c->disable_when_done = false;
        c->events.push_back({c->length, "Disable_Animator"});
        return c;
    }();
    slice.add_component<engine::Animator>(wobble).set_enabled(false);
    slice.add_component<AnimatorControl>();
    add_quarters(slice, mesh::BreadQuarter, {0.93f, 0.76f, 0.48f, 1});
    return slice;
}

GameObject& make_item_template(Scene& s, GameObject& holder) {
    auto& item = s.create("ItemPiece", &holder);
    item.tag = board::k_item_tag;
    item.add_component<Ingridients>();
    for (int look = 0; look < mesh::kLookCount; ++look) {
        auto& l = s.create("Look" + std::to_string(look), &item);
        add_quarters(l, mesh::IngredientQuarter + look, art::look_colour(look));
        l.set_active(false);
    }
    return item;
}

GameObject& make_layout(Scene& s, int index, const BoardLayout& layout, GameObject& slice, GameObject& item) {
    auto& board = s.create(std::string(kLayoutName) + std::to_string(index));
    auto& gen = board.add_component<Graph_Creation>();
    gen.Item = {Ref<GameObject>(slice), Ref<GameObject>(item)};
    std::vector<GameObject*> cells(static_cast<std::size_t>(layout.cols * layout.rows), nullptr);
    const float x0 = -0.5f * static_cast<float>(layout.cols - 1) * kNodeSpacing;
    const float z0 = 0.5f * static_cast<float>(layout.rows - 1) * kNodeSpacing;
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.cols; ++c) {
            if (!layout.has(c, r)) continue;
            auto& node = s.create("Node", &board);
            node.transform().local_position = {x0 + kNodeSpacing * static_cast<float>(c), 0.0f,
                                               z0 - kNodeSpacing * static_cast<float>(r)};
            node.add_component<GraphInformation>();
            auto& col = node.add_component<engine::BoxCollider>();
            col.center = {0.0f, 0.25f, 0.0f};
            col.size = {1.0f, 0.5f, 1.0f};
            auto& cell = node.add_component<BoardCell>();
            cell.col = c;
            cell.row = r;
            cells[static_cast<std::size_t>(r * layout.cols + c)] = &node;
        }
    auto at = [&](int c, int r) -> Ref<engine::Transform> {
        if (!layout.has(c, r)) return nullptr;
        return Ref<engine::Transform>(cells[static_cast<std::size_t>(r * layout.cols + c)]->transform());
    };
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.cols; ++c) {
            if (!layout.has(c, r)) continue;
            auto* info = cells[static_cast<std::size_t>(r * layout.cols + c)]->get_component<GraphInformation>();
            info->MyNeighbour_Up = at(c, r - 1); // row 0 is the far edge, the top of the screen
            info->MyNeighbour_Down = at(c, r + 1);
            info->MyNeighbour_Left = at(c - 1, r);
            info->MyNeighbour_Right = at(c + 1, r);
        }
    board.set_active(false);
    return board;
}

engine::AudioSource& sound_source(Scene& s, const std::string& name, engine::AudioClipPtr clip) {
    return s.create(name).add_component<engine::AudioSource>(std::move(clip));
}

// The play component with the plate, the bites, the effects and the play buttons it refers to.
void build_hint(Scene& s, GameObject& canvas, Sandwich_Behavior& play, GameObject& undo);

GameObject& build_play(Scene& s, levelManager& lm, int here) {
    auto& plate = s.create("Plate");
    plate.visual = {mesh::Plate, ui::dish()};
    auto& plate_anim = plate.add_component<engine::Animator>(engine::plate_finish_clip());
    plate_anim.set_enabled(false);
    plate.set_active(false);

    auto& eat = s.create("Eat_Particle");
    eat.transform().local_position = {0.0f, 1.0f, 0.0f};
    auto& particles = eat.add_component<engine::ParticleSystem>();

    auto& canvas = ui::canvas(s, "Canvas");
    auto& play_obj = s.create("Sandwich_Behavior");
    auto& play = play_obj.add_component<Sandwich_Behavior>();
    play_obj.add_component<Board_Voice>().Play = Ref<Sandwich_Behavior>(play);
    Ref<Sandwich_Behavior> pr(play);
    Ref<levelManager> lr(lm);

    play.Plate = Ref<engine::Transform>(plate.transform());
    play.Plate_Animator = Ref<engine::Animator>(plate_anim);
    play.Eat_Particle = Ref<engine::ParticleSystem>(particles);
    play.MoveSfx = Ref<engine::AudioSource>(sound_source(s, "MoveSfx", sounds::jump()));
    play.ErrorSfx = Ref<engine::AudioSource>(sound_source(s, "ErrorSfx", sounds::refusal()));
    play.SandwichReadySfx = Ref<engine::AudioSource>(sound_source(s, "SandwichReadySfx", sounds::ready_chime()));
    play.EatCompleteSfx = Ref<engine::AudioSource>(sound_source(s, "EatCompleteSfx", sounds::last_bite()));

    auto& tap = ui::button(s, "_TapToEat", canvas, 0.5f, 0.2f, 560, 150, "Tap to eat!",
                           SNACK_WIRE(pr, Sandwich_Behavior, TapToEat));
    play._TapToEat = Ref<GameObject>(tap);
    landscape(tap, 0.5f, 0.12f, 560, 150);
    auto& undo = ui::button(s, "_Undo", canvas, 0.2f, 0.08f, 200, 150, "Undo",
                            SNACK_WIRE(pr, Sandwich_Behavior, Undo));
    play._Undo = Ref<GameObject>(undo);
    landscape(undo, 0.09f, 0.2f, 200, 150);
    // Redo beside Undo and the hint: it plays the last move undone again.
    auto& redo = ui::button(s, "_Redo", canvas, 0.56f, 0.08f, 200, 150, "Redo",
                            SNACK_WIRE(pr, Sandwich_Behavior, Redo));
    play._Redo = Ref<GameObject>(redo);
    landscape(redo, 0.09f, 0.35f, 200, 150);
    build_hint(s, canvas, play, undo);
    for (auto& o : s.objects())
        if (auto* h = o->get_component<Hint_Behavior>()) h->_Redo = Ref<GameObject>(redo);
    auto& skip = ui::button(s, "_Skip", canvas, 0.8f, 0.08f, 200, 150, "New board", SNACK_WIRE(lr, levelManager, New_Board));
    play._Skip = Ref<GameObject>(skip);
    landscape(skip, 0.9f, 0.2f, 200, 150);
    auto& setting = ui::button(s, "_Setting", canvas, 0.9f, 0.95f, 140, 140, "||", {});
    play._Setting = Ref<GameObject>(setting);
    setting.get_component<engine::Button>()->label = "Pause";
    landscape(setting, 0.95f, 0.88f, 140, 140);
    auto& inventory = ui::button(s, "_Inventory", canvas, 0.1f, 0.95f, 140, 140, "Shop", {});
    play._Inventory = Ref<GameObject>(inventory);
    landscape(inventory, 0.05f, 0.88f, 140, 140);

    // One bite per tap: a crunch, and for the first three a few crumbs where the bite was taken (the
    // bitten quarter itself disappears from the stack). The last leaves the empty plate clean.
    for (int i = 0; i < 4; ++i) {
        auto& bite = s.create("Churp", &canvas);
        bite.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 10, 10);
        auto& crunch = bite.add_component<engine::AudioSource>(sounds::crunch());
        bite.add_component<BiteSound>().Crunch = Ref<engine::AudioSource>(crunch);
        bite.set_active(false);
        play.Churp.emplace_back(bite);
    }

    auto& complete = ui::dialog_box(s, "LevelComplete_Panel", canvas, 907, 845, ui::success());
    ui::label(s, "Title", complete, 0.5f, 0.82f, 800, 120, "Delicious!", 80.0f);
    ui::modal(complete);
    complete.set_active(false);
    lm.LevelComplete_Panel = Ref<GameObject>(complete);

    // The play buttons that lead elsewhere: settings pause the level, the shop is the inventory.
    setting.get_component<engine::Button>()->on_click(SNACK_WIRE(lr, levelManager, Pause));
    // The shop's back button returns to this level (the stored level number builds the same one again).
    inventory.get_component<engine::Button>()->on_click(SNACK_WIRE_STATIC(Script_ItemSelection, SetReturnScene, here));
    inventory.get_component<engine::Button>()->on_click(SNACK_WIRE(lr, levelManager, LoadScene, 6));
    return canvas;
}

// The hint button beside Undo, its arrow over the board and its "no way" line.
void build_hint(Scene& s, GameObject& canvas, Sandwich_Behavior& play, GameObject& undo) {
    auto& holder = s.create("Hint_Behavior");
    auto& hint = holder.add_component<Hint_Behavior>();
    Ref<Hint_Behavior> hr(hint);
    hint.Play = Ref<Sandwich_Behavior>(play);
    hint._Undo = Ref<GameObject>(undo);
    hint.Arrow_Sprites = {sprite::ArrowUp, sprite::ArrowRight, sprite::ArrowDown, sprite::ArrowLeft};
    auto& button = ui::button(s, "Hint", canvas, 0.38f, 0.08f, 150, 150, "", SNACK_WIRE(hr, Hint_Behavior, Hint),
                              sprite::Hint);
    landscape(button, 0.09f, 0.5f, 150, 150);
    hint._Hint = Ref<GameObject>(button);
    auto& arrow = s.create("Arrow", &canvas);
    arrow.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 150, 150);
    auto& image = arrow.add_component<engine::Image>();
    image.sprite = sprite::ArrowUp;
    image.colour = {1.0f, 0.85f, 0.25f, 1.0f};
    image.raycast_target = false; // the stack beneath still takes the swipe
    arrow.set_active(false);
    hint.Arrow = Ref<GameObject>(arrow);
    // On a plate of its own, as the HUD's texts are: any piece could lie under it.
    auto& no_way = ui::plate(s, "NoWay_Label", canvas, 0.5f, 0.19f, 760, 100);
    landscape(no_way, 0.5f, 0.1f, 760, 100);
    ui::label(s, "Text", no_way, 0.5f, 0.5f, 740, 96, "No way from here: undo", 52.0f);
    no_way.set_active(false);
    hint.NoWay_Label = Ref<GameObject>(no_way);
    auto& keys = s.create("Keyboard_Play").add_component<Keyboard_Play>();
    keys.Play = Ref<Sandwich_Behavior>(play);
    keys.Hint = hr;
}

// A panel with a title, a line of text and the buttons given, hidden until shown.
GameObject& dialog(Scene& s, const std::string& name, GameObject& canvas, const std::string& title, const std::string& text,
                   Vec4 colour) {
    auto& p = ui::dialog_box(s, name, canvas, 907, 845, colour);
    ui::label(s, "Title", p, 0.5f, 0.82f, 800, 110, title, 72.0f);
    if (!text.empty()) ui::label(s, "Text", p, 0.5f, 0.58f, 820, 200, text, 44.0f);
    p.set_active(false);
    return p;
}

// Panels, banners, the level label, the clock and the loading screen, wired to the controller.
void build_level_ui(Scene& s, levelManager& lm, GameObject& canvas, const GameplaySceneOptions& o) {
    Ref<levelManager> lr(lm);
    const int here = o.build_index;
    const ui::Wire again = SNACK_WIRE_VALUES(lr, levelManager, LoadScene, here);
    auto wire = [&](GameObject& panel, const char* name, float ax, float ay, const char* caption, ui::Wire w) -> GameObject& {
        return ui::button(s, name, panel, ax, ay, 270, 130, caption, std::move(w));
    };

    s.create("EscapeKey").add_component<EscapeKey>().wire(SNACK_WIRE(lr, levelManager, LoadScene, 0));

    // The HUD's texts sit on plates: over the board any piece's colour could lie under them.
    auto plate = [&](const std::string& name, float ax, float ay, float w, float h) -> GameObject& {
        return ui::plate(s, name, canvas, ax, ay, w, h);
    };
    auto& level_plate = plate("LevelPlate", 0.5f, 0.95f, 220, 120);
    landscape(level_plate, 0.86f, 0.88f, 220, 120);
    auto& level_label = ui::label(s, "DisplayLevel_Text", level_plate, 0.5f, 0.5f, 200, 110, "", 64.0f);
    lm.DisplayLevel_Text = Ref<engine::Text>(level_label);
    ui::spoken(level_plate, true, "Level ");
    auto& help = ui::button(s, "Help", canvas, 0.28f, 0.95f, 140, 140, "?", SNACK_WIRE(lr, levelManager, Show_Instructions));
    help.get_component<engine::Button>()->label = "Help";
    for (auto& obj : s.objects())
        if (auto* h = obj->get_component<Hint_Behavior>()) h->_Help = Ref<GameObject>(help);
    landscape(help, 0.12f, 0.88f, 140, 140);

    // Success: next level (with the level's coins), or the store page.
    auto& complete = *lm.LevelComplete_Panel;
    ui::spoken(ui::label(s, "Coins", complete, 0.5f, 0.515f, 700, 80, "+25 coins", 52.0f).game_object(), true);
    // The moves spent and the board's fewest, a mark for a finish in the fewest, and today's board's Share.
    lm.Moves_Text = Ref<engine::Text>(ui::label(s, "Moves", complete, 0.5f, 0.695f, 800, 80, "", 56.0f));
    auto& fewest = ui::label(s, "Fewest", complete, 0.5f, 0.605f, 800, 70, "In the fewest moves!", 46.0f);
    fewest.colour = {1.0f, 0.93f, 0.55f, 1.0f};
    lm.Fewest_Mark = Ref<GameObject>(fewest.game_object());
    fewest.game_object().set_active(false);
    auto& share = ui::button(s, "Share", complete, 0.5f, 0.385f, 270, 110, "Share", SNACK_WIRE(lr, levelManager, Share));
    share.set_active(false);
    lm.Share_Button = Ref<GameObject>(share);
    auto& next = ui::button(s, "Next", complete, 0.83f, 0.22f, 270, 130, "Next",
                            SNACK_WIRE(lr, levelManager, NextBtn));
    auto* nb = next.get_component<engine::Button>();
    nb->on_click(SNACK_WIRE(lr, levelManager, Reward, 25));
    nb->on_click(again);
    wire(complete, "Rate", 0.5f, 0.22f, "Rate us", SNACK_WIRE(lr, levelManager, RateUs));
    // Home banks what Next banks (the coins and the next level) before it goes to the menu; so does Escape.
    auto& home = ui::button(s, "Home", complete, 0.17f, 0.22f, 270, 130, "Home", SNACK_WIRE(lr, levelManager, NextBtn));
    auto* hb = home.get_component<engine::Button>();
    hb->on_click(SNACK_WIRE(lr, levelManager, Reward, 25));
    hb->on_click(SNACK_WIRE(lr, levelManager, LoadScene, 0));
    complete.get_component<engine::ModalPanel>()->close_call = hb->calls();
    complete.get_component<engine::ModalPanel>()->close = [hr = Ref<engine::Button>(*hb)] {
        if (hr) hr->click();
    };
    complete.get_component<engine::ModalPanel>()->first_focus = engine::Ref<engine::Button>(nb);

    auto& over = dialog(s, "GameOver_Panel", canvas, "Out of time!", "", {0.55f, 0.2f, 0.2f, 1.0f});
    auto& retry = wire(over, "Retry", 0.7f, 0.22f, "Retry", again);
    wire(over, "Home", 0.3f, 0.22f, "Home", SNACK_WIRE(lr, levelManager, LoadScene, 0));
    ui::modal(over, {}, retry);
    lm.GameOver_Panel = Ref<GameObject>(over);

    // The skip's new board drops this one: with moves made, the player is asked first.
    auto& new_board = dialog(s, "NewBoard_Panel", canvas, "A new board?", "The moves made on this board are dropped.",
                             {0.15f, 0.2f, 0.3f, 1.0f});
    wire(new_board, "Sure", 0.3f, 0.22f, "New board", SNACK_WIRE(lr, levelManager, New_Board_Sure));
    auto& keep = wire(new_board, "Keep", 0.7f, 0.22f, "Keep it", SNACK_WIRE(lr, levelManager, New_Board_Keep));
    ui::modal(new_board, SNACK_WIRE(lr, levelManager, New_Board_Keep), keep);
    lm.NewBoard_Panel = Ref<GameObject>(new_board);

    auto& pause = dialog(s, "Pause_Panel", canvas, "Paused", "", {0.15f, 0.2f, 0.3f, 1.0f});
    wire(pause, "Resume", 0.5f, 0.55f, "Resume", SNACK_WIRE(lr, levelManager, Pause_Resume));
    // Restart brings back this very board from its start; the code names it for another time.
    wire(pause, "Restart", 0.25f, 0.22f, "Restart", SNACK_WIRE_VALUES(lr, levelManager, Restart, here));
    auto& code = ui::label(s, "Board_Code", pause, 0.5f, 0.4f, 700, 70, "", 40.0f).game_object();
    code.add_component<Board_Code_Label>();
    ui::spoken(code, true);
    wire(pause, "Home", 0.75f, 0.22f, "Home", SNACK_WIRE(lr, levelManager, LoadScene, 0));
    ui::modal(pause, SNACK_WIRE(lr, levelManager, Pause_Resume));
    lm.Pause_Panel = Ref<GameObject>(pause);

    auto& tutorial = dialog(s, "Tutorial_Panel", canvas, "How to play",
                            "Swipe a stack onto its neighbour. Bread never lands on bread. Build one sandwich "
                            "with bread at both ends, then tap to eat it.",
                            {0.25f, 0.35f, 0.55f, 1.0f});
    wire(tutorial, "Ok", 0.5f, 0.2f, "Got it", SNACK_WIRE(lr, levelManager, Tutorial_Ok));
    ui::modal(tutorial, SNACK_WIRE(lr, levelManager, Tutorial_Ok));
    lm.Tutorial_Panel = Ref<GameObject>(tutorial);

    auto& story = dialog(s, "Story_Panel", canvas, "Lunch time", "The deli is short of cooks. Can you stack them all?",
                         {0.45f, 0.3f, 0.2f, 1.0f});
    wire(story, "Ok", 0.5f, 0.2f, "Let's go", SNACK_WIRE(lr, levelManager, Story_Ok));
    ui::modal(story, SNACK_WIRE(lr, levelManager, Story_Ok));
    lm.Story_Panel = Ref<GameObject>(story);

    auto& instructions = dialog(s, "Instructions_Panel", canvas, "Instructions", "", {0.2f, 0.4f, 0.4f, 1.0f});
    auto& itext = ui::label(s, "Instructions_Text", instructions, 0.5f, 0.55f, 820, 260, "", 46.0f);
    lm.Instructions_Text = Ref<engine::Text>(itext);
    wire(instructions, "Ok", 0.5f, 0.2f, "OK", SNACK_WIRE(lr, levelManager, Instruction_Ok));
    ui::modal(instructions, SNACK_WIRE(lr, levelManager, Instruction_Ok));
    lm.Instructions_Panel = Ref<GameObject>(instructions);

    // Banners of the clock: time is up, done in time, hurry up.
    const char* texts[] = {"Time is up!", "All done in time!", "Hurry up!"};
    const char* names[] = {"Msg_TimeUp", "Msg_DoneInTime", "Msg_HurryUp"};
    for (int i = 0; i < 3; ++i) {
        auto& b = ui::panel(s, names[i], canvas, {0.5f, 0.78f}, {0.5f, 0.78f}, {0.12f, 0.1f, 0.09f, 1.0f});
        // Below the clock; in a landscape window beside the board, under the clock.
        b.get_component<engine::UiRect>()->set_box(0.5f, 0.78f, 860, 120);
        landscape(b, 0.9f, 0.45f, 400, 120);
        auto& text = ui::label(s, "Text", b, 0.5f, 0.5f, 800, 100, texts[i], 56.0f);
        landscape(text.game_object(), 0.5f, 0.5f, 380, 100);
        b.get_component<engine::Image>()->raycast_target = false;
        b.set_active(false);
        lm.Msgs.emplace_back(b);
    }

    auto& clock = plate("timer_display", 0.78f, 0.88f, 260, 100);
    landscape(clock, 0.9f, 0.65f, 260, 100);
    lm.min = Ref<engine::Text>(ui::label(s, "min", clock, 0.3f, 0.5f, 110, 100, "00", 60.0f));
    ui::label(s, "colon", clock, 0.5f, 0.5f, 30, 100, ":", 60.0f);
    lm.sec = Ref<engine::Text>(ui::label(s, "sec", clock, 0.7f, 0.5f, 110, 100, "00", 60.0f));
    clock.set_active(false);
    lm.timer_display = Ref<GameObject>(clock);
    // A reader finds the clock when it asks; the banners say it as they come up.
    auto time_left = [m = lm.min, sc = lm.sec]() -> std::string { return m && sc ? m->text + ":" + sc->text : ""; };
    ui::spoken(clock, false, "Time left: ").words = time_left;
    for (int i = 0; i < 3; ++i) {
        auto& said = ui::spoken(*lm.Msgs[static_cast<std::size_t>(i)], true);
        said.again_on_change = false;
        said.words = [t = std::string(texts[i]), time_left] { return t + " " + time_left() + " left"; };
    }
    lm.Tasks = o.timed ? 1 : 0;

    // The loading screen covers everything while the next scene loads.
    auto& loading = ui::panel(s, "Loading_Panel", canvas, {0, 0}, {1, 1}, ui::cream());
    lm.loading_status = Ref<engine::Text>(ui::label(s, "loading_status", loading, 0.5f, 0.5f, 400, 120, "0%", 64.0f));
    lm.loading_status->colour = ui::ink();
    auto& bar_back = ui::panel(s, "BarBack", loading, {0.15f, 0.4f}, {0.85f, 0.43f}, {0.3f, 0.2f, 0.1f, 1.0f});
    auto& bar = ui::panel(s, "Loading_Bar", bar_back, {0, 0}, {1, 1}, {0.96f, 0.55f, 0.18f, 1.0f});
    bar.get_component<engine::Image>()->fill_amount = 0.0f;
    lm.Loading_Bar = Ref<engine::Image>(*bar.get_component<engine::Image>());
    auto& spin = s.create("Loading_Spin", &loading);
    spin.add_component<engine::UiRect>().set_box(0.5f, 0.62f, 160, 160);
    auto& spin_img = spin.add_component<engine::Image>();
    spin_img.fill = engine::Image::Fill::Radial;
    spin_img.fill_amount = 0.0f;
    spin_img.colour = ui::kButtonFace; // 3.8 : 1 on the cream: a light orange or white ring would not show
    lm.Loading_Spin = Ref<engine::Image>(spin_img);
    ui::modal(loading);
    loading.get_component<engine::ModalPanel>()->title = "Loading";
    loading.set_active(false);
    lm.Loading_Panel = Ref<GameObject>(loading);
    lm.Is_Load_Bar = true;
    lm.is_Load_Circle = true;
}

} // namespace

void build_gameplay_scene(Scene& s, const GameplaySceneOptions& options) {
    // Camera first: it fits itself when it wakes, before the level controller applies the size.
    auto& cam_obj = s.create("Main Camera");
    cam_obj.tag = "MainCamera";
    cam_obj.transform().local_position = {0.0f, 10.39f, -6.0f}; // 12 units back along its view, centred on the board
    cam_obj.transform().set_local_euler_angles({60.0f, 0.0f, 0.0f});
    auto& cam = cam_obj.add_component<engine::Camera>();
    cam.orthographic = true;
    cam.orthographic_size = 5.0f;
    cam.background = ui::cream();
    auto& left = s.create("leftSide");
    auto& right = s.create("rightSide");
    auto& fit = cam_obj.add_component<CameraPropertiesCheck>();
    fit.mainCam = Ref<engine::Camera>(cam);
    fit.leftSide = Ref<engine::Transform>(left.transform());
    fit.rightSide = Ref<engine::Transform>(right.transform());

    auto& table = s.create("Table");
    table.visual = {mesh::Table, ui::table()};
    table.transform().local_position = {0.0f, -0.2f, 0.0f};

    // Templates sit under an inactive holder: never started, only copied.
    auto& templates = s.create(kTemplatesName);
    templates.set_active(false);
    auto& slice = make_slice_template(s, templates);
    auto& item = make_item_template(s, templates);

    std::vector<Ref<GameObject>> layouts;
    const auto& defs = board_layouts();
    for (std::size_t i = 0; i < defs.size(); ++i)
        layouts.emplace_back(make_layout(s, static_cast<int>(i), defs[i], slice, item));

    auto& settings_obj = s.create("Level_Settings");
    auto& settings = settings_obj.add_component<Level_Settings>();
    settings.is_TimeBased = options.timed;
    for (int layout = 0; layout < board::k_layout_count; ++layout) settings.Band_Times.push_back(board::budget_seconds(layout));
    settings.Band_Instructions = {
        "Put the filling between the two slices.",
        "Two slices, a little more filling: bread never lands on bread.",
        "Plan the stack: turning it over puts its top underneath.",
        "Three slices now. Keep bread away from bread.",
        "Bigger boards: build from the edges inwards.",
        "Lots of filling - find the order before you swipe.",
        "Four slices. Every move can be undone.",
        "A deli rush: many fillings, four slices.",
        "Anything goes: count the slices first.",
        "The big board. Take your time - or watch the clock.",
    };

    auto& lm_obj = s.create("levelManager");
    auto& lm = lm_obj.add_component<levelManager>();
    lm.Graph = layouts;
    lm.Level_Data = Ref<Level_Settings>(settings);
    lm.ClickSound = Ref<engine::AudioSource>(sound_source(s, "ClickSound", sounds::click()));
    // Quiet music under the level, as the menu has; the end of the level stops it with all audio.
    auto& music = sound_source(s, "LevelMusic", sounds::music_loop());
    music.loop = true;
    music.volume = 0.45f;
    music.game_object().add_component<LevelMusic>().Music = Ref<engine::AudioSource>(music);

    auto& cells = s.create("BoardCells").add_component<BoardCells>();
    cells.Mesh = mesh::Cell;
    cells.Colour = ui::tiles();

    auto& canvas = build_play(s, lm, options.build_index);
    for (auto& o : s.objects())
        if (auto* play = o->get_component<Sandwich_Behavior>(); play && play->Plate) cells.Plate = Ref<GameObject>(play->Plate->game_object());
    build_level_ui(s, lm, canvas, options);

    // A look changed while the level runs recolours what the palette painted, at once. The pieces keep their food
    // colours in both looks: they are what the player reads the board by, and the shop's looks are bought by them.
    auto& look = s.create("Look_Follow").add_component<Look_Follow>();
    ui::follow(look, cam_obj, ui::kCream);
    ui::follow(look, table, ui::kTable);
    look.Cells = Ref<BoardCells>(cells);
    look.Cells_Light = ui::kTiles.light;
    look.Cells_Dark = ui::kTiles.dark;
    const std::pair<const char*, const ui::Shade*> painted[] = {
        {"Plate", &ui::kDish},          {"LevelPlate", &ui::kWoodPanel}, {"timer_display", &ui::kWoodPanel},
        {"NoWay_Label", &ui::kWoodPanel}, {"LevelComplete_Panel", &ui::kSuccess}, {"Loading_Panel", &ui::kCream},
        {"loading_status", &ui::kInk}};
    for (const auto& [name, shade] : painted)
        for (auto& o : s.objects())
            if (o->name == name) ui::follow(look, *o, *shade);

    // The board in the screen's free area, kept clear of the HUD's rows (columns in landscape) and the banner.
    auto& framing = s.create("Board_Framing").add_component<Board_Framing>();
    framing.Cam = Ref<engine::Camera>(cam);
    framing.Fit = Ref<CameraPropertiesCheck>(fit);
    for (auto& o : s.objects())
        if (auto* play = o->get_component<Sandwich_Behavior>(); play && play->Plate) framing.Centred = play->Plate;
    for (const std::string name : {"_Undo", "_Redo", "Hint", "_Skip", "_Setting", "_Inventory", "Help", "LevelPlate", "timer_display"})
        for (auto& o : s.objects())
            if (o->name == name) framing.Hud.emplace_back(o.get());
}

} // namespace game
