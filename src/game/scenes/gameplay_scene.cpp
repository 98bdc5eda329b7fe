// Scene data of the gameplay scenes, set as a scene editor would.
#include "game/scenes/gameplay_scene.h"

#include "engine/animator.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "game/board/GraphInformation.h"
#include "game/board/Graph_Creation.h"
#include "game/level/CameraPropertiesCheck.h"
#include "game/level/levelManager.h"
#include "game/play/Ingridients.h"
#include "game/play/QuarterModel.h"
#include "game/play/Sandwich_Behavior.h"
#include "game/scenes/board_layouts.h"
#include "game/scenes/meshes.h"
#include "game/scenes/sounds.h"
#include "game/scenes/ui_kit.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Scene;
using engine::Vec3;
using engine::Vec4;

namespace {

// Four quarter wedges of one look, named and tagged Q1..Q4, built when the look is first shown.
void add_quarters(GameObject& holder, int mesh_id, Vec4 colour) {
    auto& model = holder.add_component<QuarterModel>();
    model.mesh = mesh_id;
    model.colour = colour;
}

constexpr Vec4 kLookColours[mesh::kLookCount] = {
    {0.86f, 0.18f, 0.15f, 1}, {0.98f, 0.80f, 0.20f, 1}, {0.40f, 0.75f, 0.25f, 1}, {0.93f, 0.58f, 0.62f, 1},
    {0.30f, 0.60f, 0.35f, 1}, {0.98f, 0.96f, 0.88f, 1}, {0.85f, 0.78f, 0.90f, 1}, {0.70f, 0.30f, 0.22f, 1},
};

GameObject& make_slice_template(Scene& s, GameObject& holder) {
    auto& slice = s.create("SlicePiece", &holder);
    slice.tag = "Slice";
    // The refusal wobble: plays when a move would land this slice on a slice.
    slice.add_component<engine::Animator>(engine::refusal_wobble_clip()).set_enabled(false);
    add_quarters(slice, mesh::BreadQuarter, {0.93f, 0.76f, 0.48f, 1});
    return slice;
}

GameObject& make_item_template(Scene& s, GameObject& holder) {
    auto& item = s.create("ItemPiece", &holder);
    item.tag = "Item";
    item.add_component<Ingridients>();
    for (int look = 0; look < mesh::kLookCount; ++look) {
        auto& l = s.create("Look" + std::to_string(look), &item);
        add_quarters(l, mesh::IngredientQuarter + look, kLookColours[look]);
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
void build_play(Scene& s, levelManager& lm) {
    auto& plate = s.create("Plate");
    plate.visual = {mesh::Plate, {0.96f, 0.96f, 0.94f, 1.0f}};
    auto& plate_anim = plate.add_component<engine::Animator>(engine::plate_finish_clip());
    plate_anim.set_enabled(false);
    plate.set_active(false);

    auto& eat = s.create("Eat_Particle");
    eat.transform().local_position = {0.0f, 1.0f, 0.0f};
    auto& particles = eat.add_component<engine::ParticleSystem>();

    auto& canvas = ui::canvas(s, "Canvas");
    auto& play_obj = s.create("Sandwich_Behavior");
    auto& play = play_obj.add_component<Sandwich_Behavior>();
    Ref<Sandwich_Behavior> pr(play);
    Ref<levelManager> lr(lm);

    play.Plate = Ref<engine::Transform>(plate.transform());
    play.Plate_Animator = Ref<engine::Animator>(plate_anim);
    play.Eat_Particle = Ref<engine::ParticleSystem>(particles);
    play.MoveSfx = Ref<engine::AudioSource>(sound_source(s, "MoveSfx", sounds::jump()));
    play.ErrorSfx = Ref<engine::AudioSource>(sound_source(s, "ErrorSfx", sounds::refusal()));
    play.SandwichReadySfx = Ref<engine::AudioSource>(sound_source(s, "SandwichReadySfx", sounds::ready_chime()));
    play.EatCompleteSfx = Ref<engine::AudioSource>(sound_source(s, "EatCompleteSfx", sounds::finish()));

    auto& tap = ui::button(s, "_TapToEat", canvas, 0.5f, 0.14f, 560, 150, "Tap to eat!", "Sandwich_Behavior.TapToEat()",
                           [pr] { if (pr) pr->TapToEat(); });
    play._TapToEat = Ref<GameObject>(tap);
    auto& undo = ui::button(s, "_Undo", canvas, 0.2f, 0.08f, 200, 150, "Undo", "Sandwich_Behavior.Undo()",
                            [pr] { if (pr) pr->Undo(); });
    play._Undo = Ref<GameObject>(undo);
    auto& skip = ui::button(s, "_Skip", canvas, 0.8f, 0.08f, 200, 150, "Skip", "", nullptr);
    play._Skip = Ref<GameObject>(skip);
    auto& setting = ui::button(s, "_Setting", canvas, 0.9f, 0.95f, 140, 140, "||", "", nullptr);
    play._Setting = Ref<GameObject>(setting);
    auto& inventory = ui::button(s, "_Inventory", canvas, 0.1f, 0.95f, 140, 140, "Shop", "", nullptr);
    play._Inventory = Ref<GameObject>(inventory);

    // One bite mark per tap, shown over the plate.
    for (int i = 0; i < 4; ++i) {
        auto& bite = s.create("Churp", &canvas);
        bite.add_component<engine::UiRect>().set_box(0.5f, 0.5f, 220.0f + 60.0f * static_cast<float>(i),
                                                     220.0f + 60.0f * static_cast<float>(i));
        bite.add_component<engine::Image>().colour = {1.0f, 1.0f, 1.0f, 0.0f};
        bite.set_active(false);
        play.Churp.emplace_back(bite);
    }

    auto& complete = ui::panel(s, "LevelComplete_Panel", canvas, {0.08f, 0.3f}, {0.92f, 0.7f}, {0.2f, 0.55f, 0.3f, 0.95f});
    ui::label(s, "Title", complete, 0.5f, 0.75f, 800, 120, "Delicious!", 80.0f);
    complete.set_active(false);
    lm.LevelComplete_Panel = Ref<GameObject>(complete);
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
    cam.background = {0.98f, 0.91f, 0.78f, 1.0f};
    auto& left = s.create("leftSide");
    auto& right = s.create("rightSide");
    auto& fit = cam_obj.add_component<CameraPropertiesCheck>();
    fit.mainCam = Ref<engine::Camera>(cam);
    fit.leftSide = Ref<engine::Transform>(left.transform());
    fit.rightSide = Ref<engine::Transform>(right.transform());

    auto& table = s.create("Table");
    table.visual = {mesh::Table, {0.55f, 0.36f, 0.22f, 1.0f}};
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

    auto& lm_obj = s.create("levelManager");
    auto& lm = lm_obj.add_component<levelManager>();
    lm.Graph = layouts;
    lm.Level_Data = Ref<Level_Settings>(settings);
    lm.ClickSound = Ref<engine::AudioSource>(sound_source(s, "ClickSound", sounds::click()));

    build_play(s, lm);
}

} // namespace game
