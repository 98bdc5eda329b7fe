// The sound rules: gated and ungated players, stop-all and the music and sound toggles.
#include "game/level/sound_manager.h"

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/ads/vibration.h"
#include "game/state/pref_keys.h"

namespace game {

// Both settings read 0 as on and any other value as off, and they are read afresh on each call, so
// a toggle already counts for the next sound. The Sound_Manager members only pass their shared
// sources to these free functions; other owners pass their own.
void sound::play_gated(const engine::Ref<engine::AudioSource>& source) {
    if (keys::read_int(engine::prefs(), keys::Sound) != 0) return;
    if (source) source->play();
    Vibration::Vibrate(20);
}

void sound::play_ungated(const engine::Ref<engine::AudioSource>& source) {
    if (source) source->play();
}

void sound::stop_all() {
    for (auto* s : engine::Engine::current().find_objects_of_type<engine::AudioSource>()) s->stop();
}

void sound::music_toggle(const engine::Ref<engine::AudioSource>& click, const engine::Ref<engine::AudioSource>& music) {
    play_gated(click);
    auto& prefs = engine::prefs();
    if (keys::read_int(prefs, keys::Music) != 0) {
        prefs.set_int(keys::Music, 0);
        if (music) music->play();
    } else {
        prefs.set_int(keys::Music, 1);
        // Stops the click started above as well, since stop_all does not single out the music.
        stop_all();
    }
}

void sound::sound_toggle(const engine::Ref<engine::AudioSource>& click) {
    // Turning sound off, this click plays before the setting changes; turning it on, this call is
    // silent and the one after the write is heard.
    play_gated(click);
    auto& prefs = engine::prefs();
    if (keys::read_int(prefs, keys::Sound) == 0) {
        prefs.set_int(keys::Sound, 1);
    } else {
        prefs.set_int(keys::Sound, 0);
        play_gated(click);
    }
}

void Sound_Manager::play_ClickSound() { sound::play_gated(clickSound); }
void Sound_Manager::StopAllAudio() { sound::stop_all(); }
void Sound_Manager::MusicHandler() { sound::music_toggle(clickSound, BG_Music); }
void Sound_Manager::SoundHandler() { sound::sound_toggle(clickSound); }

} // namespace game
