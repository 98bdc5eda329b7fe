// Makes an ingredient piece show one of the looks the player owns, chosen at random per piece.
#pragma once

#include <vector>

#include "engine/game_object.h"

namespace game {

class Ingridients : public engine::ComponentT<Ingridients> {
public:
    std::vector<engine::Ref<engine::GameObject>> _Ingredients;
    int index = 0;
    int ChildCount = 0;

    void start() override { GetUnLockedItems(); }

private:
    void GetUnLockedItems();
};

} // namespace game
