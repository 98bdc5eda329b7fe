// Quarter wedges of a look.
#include "game/play/QuarterModel.h"

#include "engine/scene.h"
#include "game/level/CameraPropertiesCheck.h"

namespace game {

void QuarterModel::awake() {
    auto& holder = game_object();
    if (holder.transform().child_count() > 0) return; // already built (a copy of a shown piece)
    static const engine::Quat turns[4] = {engine::quat_from_euler({0, 0, 0}), engine::quat_from_euler({0, 90, 0}),
                                          engine::quat_from_euler({0, 180, 0}), engine::quat_from_euler({0, 270, 0})};
    for (const auto& turn : turns) {
        auto& quarter = holder.scene().create("quarter", &holder);
        quarter.visual = {mesh, colour};
        quarter.transform().local_rotation = turn;
    }
    validateMe::apply(holder);
}

} // namespace game
