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

// Indexed families: the prefix followed by the index in decimal, no sign or leading zeros.
inline std::string Unlocked_Level(int index) { return "Unlocked_" + std::to_string(index); }
inline std::string Unlocked_Item(int index) { return "Unlocked_Item" + std::to_string(index); }
inline std::string Unlocked_Mode(int index) { return "Unlocked_Mode" + std::to_string(index); }

} // namespace game::keys
