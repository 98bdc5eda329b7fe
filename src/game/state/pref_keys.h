// The preference keys the game stores, in one place.
#pragma once

#include <string>
#include <string_view>

#include "game/rules/board_code.h"

namespace engine {
class PrefStore;
}

namespace game::keys {

inline constexpr const char* MySelected_Level = "MySelected_Level";
inline constexpr const char* MyBalance = "MyBalance";
inline constexpr const char* Max_Slice = "Max_Slice";
inline constexpr const char* AddOns = "AddOns";
inline constexpr const char* Max_Gap = "Max_Gap";
inline constexpr const char* Unlocked_ItemCount = "Unlocked_ItemCount";
inline constexpr const char* MySelected_Item = "MySelected_Item";
inline constexpr const char* MySelected_Mode = "MySelected_Mode";
inline constexpr const char* Music = "Music";
inline constexpr const char* Sound = "Sound";
inline constexpr const char* Concent = "Concent";
inline constexpr const char* ConsentSet = "ConsentSet";
inline constexpr const char* CameraSize = "CameraSize";
// The one board left unfinished as versions before the kept boards stored it: its code (the seed in two 32-bit
// halves), then its moves, one value each. Read once, to move it among the kept boards.
inline constexpr const char* Board_Level = "Board_Level";
inline constexpr const char* Board_Seed_Low = "Board_Seed_Low";
inline constexpr const char* Board_Seed_High = "Board_Seed_High";
inline constexpr const char* Board_Moves = "Board_Moves";

// Indexed families: the prefix followed by the index in decimal, no sign or leading zeros.
inline std::string Unlocked_Level(int index) { return "Unlocked_" + std::to_string(index); }
inline std::string Unlocked_Item(int index) { return "Unlocked_Item" + std::to_string(index); }
inline std::string Unlocked_Mode(int index) { return "Unlocked_Mode" + std::to_string(index); }
inline std::string Board_Move(int index) { return "Board_Move" + std::to_string(index); }
// The kept boards (game/board/board_store.h): the player's own in slots 0 and up under "Board<slot>_", the linked
// board (slot -1) under "Board_Link_", each followed by Level (-1: the slot is free), Seed_Low, Seed_High, Mode
// (0 classic, 1 timed), Time (a timed board's seconds left), Used (the order they were played in), Moves, Move<i>.
inline std::string Kept_Board(int slot, std::string_view field) {
    return (slot < 0 ? std::string("Board_Link_") : "Board" + std::to_string(slot) + "_") + std::string(field);
}

// Stored values are outside input: a file or a browser record may hold anything (planted, damaged, or written by
// another build). Every number the game reads goes through these, and comes back inside the range its key is
// given, so no step that adds to it can overflow and no index can fall off a table.
struct IntRange {
    int min, max;
};
// The range of `key`; keys whose every value means something ("Music": 0 or not; "Unlocked_...": 1 or not) have
// the whole int range.
IntRange range_of(std::string_view key);
// The stored integer (0 when absent, as the store reads it) clamped to range_of(key).
int read_int(const engine::PrefStore& prefs, std::string_view key);
// The stored float, 0 when it is not a number, clamped to the key's range.
float read_float(const engine::PrefStore& prefs, std::string_view key);

// What a level's start derives and writes (its sizes, the fitted camera): stored, or with `this_run_only` (a board
// opened for the visit, `Game_Manager::Board_Visit`: a visit by itself stores nothing) read back by this run alone.
void write_int(engine::PrefStore& prefs, std::string_view key, int value, bool this_run_only);
void write_float(engine::PrefStore& prefs, std::string_view key, float value, bool this_run_only);

// The largest coin balance a read gives: a reward added to it still fits an int.
inline constexpr int kMaxBalance = 1'000'000'000;

} // namespace game::keys
