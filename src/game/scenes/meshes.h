// Mesh identifiers that scene data puts on objects' visuals; the renderer builds each procedurally.
#pragma once

namespace game::mesh {

enum : int {
    None = 0,
    BreadQuarter = 1,     // a quarter of a bread slice, crust and crumb
    IngredientQuarter = 2, // + look index 0..7: tomato, cheese, lettuce, ham, cucumber, egg, onion, bacon
    Plate = 20,
    Cell = 21,
    Table = 22,
    Crumbs = 23,
};

inline constexpr int kLookCount = 8;
// id + kLowerDetail: the same model with about half its triangles, drawn where the drawing buffer is below full size
// (the renderer's lower-detail offset); none for the crumbs.
inline constexpr int kLowerDetail = 1000;

} // namespace game::mesh
