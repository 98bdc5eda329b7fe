// Look choice for ingredient pieces.
#include "game/play/ingridients.h"

#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/state/pref_keys.h"

namespace game {

void Ingridients::GetUnLockedItems() {
    auto& t = transform();
    ChildCount = t.child_count();
    for (int i = 0; i < ChildCount; ++i) {
        engine::GameObject& look = t.child(i)->game_object();
        if (keys::read_int(engine::prefs(), keys::Unlocked_Item(i)) == 1) _Ingredients.emplace_back(look);
        else if (i != 0) engine::destroy(look);
    }
    if (_Ingredients.empty()) {
        // Nothing owned yet (the shop marks look 0 as owned when it opens): show look 0 rather than nothing.
        if (ChildCount > 0) t.child(0)->game_object().set_active(true);
        return;
    }
    if (keys::read_int(engine::prefs(), keys::Unlocked_Item(0)) != 1 && ChildCount > 0) engine::destroy(t.child(0)->game_object());
    index = engine::random().range(0, static_cast<int>(_Ingredients.size()));
    _Ingredients[static_cast<std::size_t>(index)]->set_active(true);
}

} // namespace game
