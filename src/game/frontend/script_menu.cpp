// Main menu controller.
#include "game/frontend/script_menu.h"

#include <algorithm>
#include <optional>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/settings.h"
#include "engine/ui.h"
#include "engine/url.h"
#include "game/ads/mob_ads_network.h"
#include "game/ads/rewarded_video.h"
#include "game/level/scene_loading.h"
#include "game/level/sound_manager.h"
#include "game/ads/ad_calls.h"
#include "game/board/board_store.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "game/state/look.h"
#include "game/rules/daily.h"

namespace game {
using engine::Ref;

namespace {
// Skips a reference that is not set, so the handlers below can pass panels the scene left out
// without testing them first.
void show(const Ref<engine::GameObject>& o, bool on) {
    if (o) o->set_active(on);
}
} // namespace

void Script_Menu::start() {
    // Back at the menu, the player has left a linked board: Play goes on with their own.
    end_board_visit();
    // Both references stay empty when no object carries the tag, and Ad_Handler tests Ad_Script
    // for that reason.
    if (auto found = engine::Engine::current().find_with_tag("RewardedVideo"); !found.empty()) {
        RewardedVideo = Ref<engine::GameObject>(found.front());
        Ad_Script = Ref<game::RewardedVideo>(found.front()->get_component<game::RewardedVideo>());
    }
    // The scene's loading screen takes a reward's scene change when no level controller is live.
    Ref<Script_Menu> self(this);
    // The hook is static and so not tied to this menu's lifetime: it holds a reference it can test
    // rather than a bare `this`, and on_destroy clears it. The result tells the caller whether a
    // menu took the scene change; it is true even when LoadScene turns down a scene that does not
    // exist.
    game::RewardedVideo::LoadingScreen = [self](int scene) {
        if (!self) return false;
        self->LoadScene(scene);
        return true;
    };
    engine::Settings::global().set("sleep_timeout", "never");
    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);
    show(Loading, false);
    // Concent holds 1 once the question has been answered, whichever way; the answer itself is
    // under ConsentSet. Until then the question comes up in place of the menu.
    if (keys::read_int(engine::prefs(), keys::Concent) == 1) {
        show(menu, true);
        invoke(&Script_Menu::Banner_Ad, 1.0);
    } else {
        show(Concent, true);
    }
    // The stored value works as an off flag: 0 means music plays. Any other value silences every
    // source in the scene, not just the background music.
    if (keys::read_int(engine::prefs(), keys::Music) != 0) StopAllAudio();
    else if (BG_Music) BG_Music->play();
}

void Script_Menu::on_destroy() { game::RewardedVideo::LoadingScreen = nullptr; }

// The settings buttons are redrawn from the stored values each frame, so the toggle handlers only
// have to change the setting.
void Script_Menu::update() {
    EscapeHandler();
    SettingsStatus();
}

void Script_Menu::EscapeHandler() {
    // Down this frame counts as well as held: a quick tap (or a back gesture) may go down and up within one frame.
    const auto& in = engine::input();
    if (!in.key_held(engine::Key::Escape) && !in.key_down(engine::Key::Escape)) return;
    engine::Log::info("excape");
    // A panel that is up (the consent question, settings, ...) takes the key: no exit dialog over it.
    if (!engine::ui_escape_for_screen()) return;
    // isExit keeps a held key from opening the dialog again on every frame; ExitNo clears it. Once
    // LoadScene has set isLoading, the key no longer brings up the dialog.
    if (Exit && !isExit && !isLoading) {
        isExit = true;
        show(Exit, true);
        engine::Log::info("Exit");
    }
}

void Script_Menu::SettingsStatus() {
    auto& prefs = engine::prefs();
    // The picture says on or off; so does the switch, to a screen reader.
    if (Music) {
        // 0 is on here too, so the switch counts as pressed when the stored value is 0. The sprite
        // follows the same flag, which keeps picture and screen reader in step.
        Music->pressed = keys::read_int(prefs, keys::Music) == 0;
        if (auto* img = Music->game_object().get_component<engine::Image>()) img->sprite = *Music->pressed ? V_ON : V_OFF;
    }
    if (Sound) {
        Sound->pressed = keys::read_int(prefs, keys::Sound) == 0;
        if (auto* img = Sound->game_object().get_component<engine::Image>()) img->sprite = *Sound->pressed ? S_ON : S_OFF;
    }
    // Sets the spoken label and the visible text together. A missing button, or one without a
    // "Caption" child, is passed over.
    auto caption = [](engine::Button* b, const std::string& text) {
        if (!b) return;
        b->label = text;
        if (auto* c = b->game_object().find_child("Caption"))
            if (auto* t = c->get_component<engine::Text>()) t->text = text;
    };
    // Indexed by the stored choice's number, so the order of the texts must match the enumerators
    // of look::Choice, and below it those of look::Theme.
    static constexpr const char* k_motion[] = {"Less motion: System", "Less motion: On", "Less motion: Off"};
    static constexpr const char* k_look[] = {"Look: System", "Look: Light", "Look: Dark"};
    caption(Motion.get(), k_motion[static_cast<int>(look::motion_choice(prefs))]);
    caption(Look.get(), k_look[static_cast<int>(look::theme_choice(prefs))]);
}

// The figures are worked out when the panel opens and are not refreshed while it is up.
void Script_Menu::Statistics() {
    play_ClickSound();
    auto& prefs = engine::prefs();
    const records::Totals totals = records::totals(prefs);
    const int today = records::today();
    const board::Streak streak = records::streak(prefs);
    // The order is that of Statistics_Lines in the scene; the fortnight's line is added last, once
    // its days have been counted.
    std::vector<std::string> lines{
        "Levels finished: " + std::to_string(totals.finished),
        "In the fewest moves: " + std::to_string(totals.in_fewest),
        "Hints used: " + std::to_string(totals.hints),
        "Today's streak: " + std::to_string(board::streak_on(streak, today)) + " \u00b7 longest " + std::to_string(streak.longest),
    };
    // The bars: the day's moves against the tallest of the fortnight; a day not finished is a low grey stub.
    constexpr float k_chart_height = 200.0f, k_stub = 8.0f;
    std::vector<std::optional<records::DayResult>> days;
    // Starting at 1 keeps the division for the bar heights away from zero when no day was
    // finished.
    int tallest = 1, finished = 0;
    // Runs from today - 13 to today, so days[0] is the oldest and days[13] is today. Unfinished
    // days are stored empty to keep each bar on its date.
    for (int k = 13; k >= 0; --k) {
        days.push_back(records::day_result(prefs, today - k));
        if (days.back()) tallest = std::max(tallest, days.back()->moves), ++finished;
    }
    lines.push_back("Last 14 days: " + std::to_string(finished) + " of today's boards finished");
    for (std::size_t i = 0; i < Statistics_Lines.size() && i < lines.size(); ++i)
        if (Statistics_Lines[i]) Statistics_Lines[i]->text = lines[i];
    for (std::size_t i = 0; i < Statistics_Bars.size() && i < days.size(); ++i) {
        engine::Image* bar = Statistics_Bars[i].get();
        auto* rect = bar ? bar->game_object().get_component<engine::UiRect>() : nullptr;
        if (!rect) continue;
        const auto& day = days[i];
        // With a tallest day of 40 moves, a day of 10 gets 200 * 10 / 40 = 50. A day of 1 move
        // would get 5 and is raised to 16, so a finished day always stands above the stub of 8.
        const float h = day ? std::max(k_stub * 2.0f, k_chart_height * static_cast<float>(day->moves) / static_cast<float>(tallest)) : k_stub;
        // Only the top edge moves; the bar's foot stays where the scene put it.
        rect->offset_max.y = rect->offset_min.y + h;
        bar->colour = !day ? engine::Vec4(0.55f, 0.55f, 0.55f, 1.0f)
                      : day->moves <= day->fewest ? engine::Vec4(1.0f, 0.8f, 0.2f, 1.0f)
                                                  : engine::Vec4(0.35f, 0.75f, 0.4f, 1.0f);
    }
    show(Statistics_Panel, true);
}

void Script_Menu::StatisticsClose() {
    play_ClickSound();
    show(Statistics_Panel, false);
}

void Script_Menu::MotionHandler() {
    play_ClickSound();
    auto& prefs = engine::prefs();
    // Steps 0, 1, 2 and back to 0. A fourth choice would need the 3 changed here and a fourth
    // caption in SettingsStatus.
    look::set_motion_choice(prefs, static_cast<look::Choice>((static_cast<int>(look::motion_choice(prefs)) + 1) % 3));
}

void Script_Menu::LookHandler() {
    play_ClickSound();
    auto& prefs = engine::prefs();
    look::set_theme_choice(prefs, static_cast<look::Theme>((static_cast<int>(look::theme_choice(prefs)) + 1) % 3));
}

void Script_Menu::ExitYes() {
    play_ClickSound();
    // Preferences are flushed before quitting, so that changes made in this session are written
    // out first.
    engine::Engine::current().flush_prefs();
    engine::Engine::current().platform().quit();
}

void Script_Menu::ExitNo() {
    play_ClickSound();
    show(Exit, false);
    isExit = false;
}

void Script_Menu::Setting() {
    play_ClickSound();
    show(settings, true);
}
void Script_Menu::SettingClose() {
    play_ClickSound();
    show(settings, false);
}
void Script_Menu::Policy() {
    play_ClickSound();
    // The line is refreshed before the panel shows, since the answer may have been given after the
    // scene loaded.
    show_consent();
    show(Privacy, true);
}

void Script_Menu::show_consent() {
    if (Consent_Text)
        Consent_Text->text =
            keys::read_int(engine::prefs(), keys::ConsentSet) == 1 ? "Ads chosen for you: yes" : "Ads chosen for you: no";
}

void Script_Menu::ConsentChange() {
    play_ClickSound();
    auto& prefs = engine::prefs();
    // Changing the answer here also counts as having answered, so the next start does not ask
    // again.
    prefs.set_int(keys::Concent, 1);
    // 1 becomes 2, and anything else becomes 1. It is stored before the ads are told of the
    // change.
    prefs.set_int(keys::ConsentSet, keys::read_int(prefs, keys::ConsentSet) == 1 ? 2 : 1);
    show_consent();
    if (auto ads = MobAdsNetwork::instance) ads->ConsentChanged();
}
void Script_Menu::PolicyAccept() {
    play_ClickSound();
    show(Privacy, false);
}

void Script_Menu::PolicyVisit() {
    play_ClickSound();
    engine::open_url(engine::Settings::global().get("privacy_url", "https://snackstack.example/privacy-policy.html"));
}

void Script_Menu::Inventory() {
    play_ClickSound();
    show(_Inventory, true);
}
void Script_Menu::InventoryClose() {
    play_ClickSound();
    show(_Inventory, false);
}

void Script_Menu::Today(int SceneId) {
    // Tested before anything is stored: a scene that does not exist must not leave a board request
    // behind for a later load.
    if (!scene_exists(SceneId)) return;
    auto& gm = Game_Manager::Instance();
    // The date is read once, so the board and Daily_Day agree even if midnight passes in between.
    const int day = records::today();
    const board::BoardCode code = board::daily_board(day);
    gm.Daily_Day = day;
    // As a link opens a board: kept apart from the player's own boards, their level left as it was.
    gm.Next_Board = Game_Manager::BoardAsk{code.level, code.seed, true};
    LoadScene(SceneId);
}

void Script_Menu::LoadScene(int SceneId) {
    if (!scene_exists(SceneId)) return;
    ads::hide_banner();
    // The sources are stopped before the click is played; the other way round the click would be
    // cut off.
    StopAllAudio();
    play_ClickSound();
    isLoading = true;
    LoadingDisplay d{loading_status, Loading_Bar, Loading_Spin, Is_Load_Bar, is_Load_Circle, LoadingDisplay::Bar::Scaled};
    start_routine(load_scene_routine(SceneId, d, &_async));
    show(Loading, true);
}

void Script_Menu::RateUsButton() {
    play_ClickSound();
    std::string id = engine::app_id();
    ads::open_store_page(id);
    engine::Log::info(id);
}

void Script_Menu::MusicHandler() { sound::music_toggle(clickSound, BG_Music); }
void Script_Menu::SoundHandler() { sound::sound_toggle(clickSound); }

void Script_Menu::Ad_Handler(const std::string& Call) {
    // The reward is selected before the video is asked for, and stays selected even when there is
    // no video component to show.
    ads::select_reward(Call);
    if (Ad_Script) Ad_Script->ShowRewardedAd();
}

void Script_Menu::New_Board() {
    auto& prefs = engine::prefs();
    // The new board comes in the classic scene, in place of the stored level's classic board.
    const auto kept = board::kept_board(prefs, keys::read_int(prefs, keys::MySelected_Level), false);
    // Asks only when there are moves to lose and the scene has the panel; otherwise it goes
    // straight on to the video.
    if (kept && !kept->moves.empty() && NewBoard) {
        play_ClickSound();
        show(NewBoard, true);
        return;
    }
    Ad_Handler("Skip_Reward");
}

void Script_Menu::New_Board_Sure() {
    show(NewBoard, false);
    Ad_Handler("Skip_Reward");
}

void Script_Menu::New_Board_Keep() {
    play_ClickSound();
    show(NewBoard, false);
}

// Both answers, 1 for yes and 2 for no, mark the question as answered and lead to the banner; only
// the stored ConsentSet differs.
void Script_Menu::answer_consent(int answer) {
    play_ClickSound();
    show(Concent, false);
    engine::prefs().set_int(keys::Concent, 1);
    engine::prefs().set_int(keys::ConsentSet, answer);
    invoke(&Script_Menu::Banner_Ad, 1.0);
}

void Script_Menu::Concent_Agree() { answer_consent(1); }
void Script_Menu::Concent_NoThanks() { answer_consent(2); }

void Script_Menu::Banner_Ad() {
    // Does nothing when no ad manager is running. Initialising comes before the banner is asked
    // for.
    if (auto ads = MobAdsNetwork::instance) {
        ads->InitializeAds();
        ads->showBanner();
    }
}

void Script_Menu::StopAllAudio() {
    // The list is built afresh on each call, so it covers the sources present at that moment.
    allAudioSources.clear();
    for (auto* s : engine::Engine::current().find_objects_of_type<engine::AudioSource>()) allAudioSources.emplace_back(s);
    for (auto& s : allAudioSources)
        if (s) s->stop();
}

void Script_Menu::play_ClickSound() { sound::play_gated(clickSound); }

} // namespace game
