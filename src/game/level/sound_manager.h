// Process-wide click and music sources with the shared sound rules as static functions.
#pragma once

#include "engine/object.h"
#include "game/state/game_manager.h"

namespace engine {
class AudioSource;
}

namespace game {

class Sound_Manager {
public:
    // Nothing in the game assigns these; a scene may register its sources here.
    static inline constinit engine::Ref<engine::AudioSource>& clickSound = Game_Manager::Instance().sound_manager.clickSound;
    static inline constinit engine::Ref<engine::AudioSource>& BG_Music = Game_Manager::Instance().sound_manager.BG_Music;

    static void play_ClickSound();
    static void StopAllAudio();
    static void MusicHandler();
    static void SoundHandler();
};

// The shared rules, used by every owner of a click source.
namespace sound {
// Gated: plays only while "Sound" is 0, then vibrates for 20 ms (also without a source).
void play_gated(const engine::Ref<engine::AudioSource>& source);
// Ungated: plays whenever the source exists; never vibrates.
void play_ungated(const engine::Ref<engine::AudioSource>& source);
// Stops every active source of the loaded scenes.
void stop_all();
// The two toggles, with the owner's click and music sources.
void music_toggle(const engine::Ref<engine::AudioSource>& click, const engine::Ref<engine::AudioSource>& music);
void sound_toggle(const engine::Ref<engine::AudioSource>& click);
} // namespace sound

} // namespace game
