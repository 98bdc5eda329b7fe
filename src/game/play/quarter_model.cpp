// Quarter wedges of a look.
#include "game/play/quarter_model.h"

#include <vector>

#include "engine/scene.h"
#include "game/level/camera_properties_check.h"

namespace game {

// Two overlapping round bites whose arcs run past the wedge's straight sides, so the quarters left
// beside an eaten one lose a rounded notch instead of showing a knife's cut. Together they cover the
// wedge out to the widest look.
const std::vector<engine::Vec3>& QuarterModel::mouthful() {
    static const std::vector<engine::Vec3> circles = {{0.435f, 0.203f, 0.5f}, {0.203f, 0.435f, 0.5f}};
    return circles;
}

void QuarterModel::awake() {
    auto& holder = game_object();
    if (holder.transform().child_count() > 0) return; // already built (a copy of a shown piece)
    static const engine::Quat turns[4] = {engine::quat_from_euler({0, 0, 0}), engine::quat_from_euler({0, 90, 0}),
                                          engine::quat_from_euler({0, 180, 0}), engine::quat_from_euler({0, 270, 0})};
    for (const auto& turn : turns) {
        auto& quarter = holder.scene().create("quarter", &holder);
        quarter.visual = {mesh, colour};
        quarter.visual.bite = mouthful();
        quarter.transform().local_rotation = turn;
    }
    validateMe::apply(holder);
}

} // namespace game
