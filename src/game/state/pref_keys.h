// The preference keys the game stores, in one place.
#pragma once

#include <string>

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
// The board left unfinished: its code (the seed in two 32-bit halves), then its moves, one value each.
inline constexpr const char* Board_Level = "Board_Level";
inline constexpr const char* Board_Seed_Low = "Board_Seed_Low";
inline constexpr const char* Board_Seed_High = "Board_Seed_High";
inline constexpr const char* Board_Moves = "Board_Moves";

// Indexed families: the prefix followed by the index in decimal, no sign or leading zeros.
inline std::string Unlocked_Level(int index) { return "Unlocked_" + std::to_string(index); }
inline std::string Unlocked_Item(int index) { return "Unlocked_Item" + std::to_string(index); }
inline std::string Unlocked_Mode(int index) { return "Unlocked_Mode" + std::to_string(index); }
inline std::string Board_Move(int index) { return "Board_Move" + std::to_string(index); }

} // namespace game::keys
