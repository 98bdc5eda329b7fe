// Sprite identifiers that scene data puts on Image::sprite; the game draws each icon procedurally.
#pragma once

namespace game::sprite {

// Icons are white on transparent unless said otherwise, so an Image's colour tints them; on a
// button the renderer lays the icon over the button's own face.
enum : int {
    None = 0,       // a plain (rounded) panel
    MusicOn = 1,
    MusicOff = 2,
    SoundOn = 3,
    SoundOff = 4,
    Lock = 5,
    Selected = 6,   // the selection marker: a tick in a ring
    Coin = 7,       // drawn in gold
    Undo = 8,
    Pause = 9,
    Home = 10,
    Retry = 11,
    Next = 12,
    Play = 13,
    Close = 14,
    Shop = 15,
    BiteMark = 16,  // a bitten edge in crumb colours, shown over the plate while eating
    Ring = 17,      // a thick ring: the spinner's radial fill
    Star = 18,
    Hint = 19,      // a light bulb
    // The hint's arrows, in the order of the board's directions (up, right, down, left).
    ArrowUp = 20,
    ArrowRight = 21,
    ArrowDown = 22,
    ArrowLeft = 23,
    // A look of the shop as the board shows it, painted from its mesh: LookIcon + look index 0..7.
    LookIcon = 24,
};

inline constexpr int kLastIcon = LookIcon + 7;

} // namespace game::sprite
