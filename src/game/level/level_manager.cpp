// Level controller: registration, difficulty bands, layout choice, test controls, sounds, level end.
#include "game/level/level_manager.h"

#include <algorithm>

#include "engine/accessibility.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/board/board_store.h"
#include "game/board/engine_draw.h"
#include "engine/url.h"
#include "game/ads/ad_calls.h"
#include "game/ads/rewarded_video.h"
#include "game/level/scene_loading.h"
#include "game/level/camera_properties_check.h"
#include "game/level/sound_manager.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"
#include "game/state/records.h"
#include "engine/platform.h"
#include "game/rules/daily.h"

#include <cmath>

namespace game {
using engine::Ref;

// The rewarded videos (a folder below this one) reach the live controller through these two steps.
void levelManager::provide_reward_steps() {
    RewardedVideo::LevelNext = [] {
        auto lm = Instance;
        if (!lm) return false;
        lm->NextBtn();
        return true;
    };
    RewardedVideo::LevelLoadScene = [](int scene) {
        auto lm = Instance;
        if (!lm) return false;
        lm->LoadScene(scene);
        return true;
    };
}

void levelManager::awake() {
    if (!Instance) Instance = Ref<levelManager>(this);
    else engine::destroy(game_object()); // takes effect at the end of the frame; the steps below still run
    provide_reward_steps();

    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);

    auto& prefs = engine::prefs();
    if (Is_TestMode) {
        prefs.set_int(keys::MySelected_Level, level_id);
        prefs.set_int(keys::MyBalance, MyBalance);
        prefs.set_int(keys::AddOns, 0);
        prefs.set_int(keys::Max_Slice, 0);
    }
    const bool seeds = Instance.get() == this;
    std::optional<board::BoardCode> deal;
    board::PlaySession::TakenUp taken_up;
    if (seeds) deal = seed_board(taken_up);
    else level_id = keys::read_int(prefs, keys::MySelected_Level);
    Set_Level();
    // The board is dealt once its layout is known (a timed board's clock is the layout's); the layout's generator lays it.
    if (deal) {
        const bool timed = Level_Data && Level_Data->is_TimeBased;
        Game_Manager::Instance().Session.deal(*deal, timed ? std::optional<float>(budget()) : std::nullopt, std::move(taken_up));
    }
    nextlevel = level_id + 1;
    if (auto* cam = engine::Camera::main(); cam && CameraPropertiesCheck::cameraSize != 0.0f)
        cam->orthographic_size = CameraPropertiesCheck::cameraSize;
}

float levelManager::budget() const {
    if (!Level_Data) return 0.0f;
    const auto band = static_cast<std::size_t>(GraphNo);
    return band < Level_Data->Band_Times.size() ? static_cast<float>(Level_Data->Band_Times[band]) : Level_Data->Level_Time;
}

std::optional<board::BoardCode> levelManager::seed_board(board::PlaySession::TakenUp& taken_up) {
    // Every draw of the level's set-up follows from the board's seed, so the level and the seed name the board.
    auto& gm = Game_Manager::Instance();
    board::PlaySession& session = gm.Session;
    board::keep_in_store(session);
    auto& prefs = engine::prefs();
    const bool timed = Level_Data && Level_Data->is_TimeBased;
    const std::optional<Game_Manager::BoardAsk> ask = std::exchange(gm.Next_Board, std::nullopt);
    level_id = ask && ask->level ? std::clamp(*ask->level, 0, board::k_max_level) : keys::read_int(prefs, keys::MySelected_Level);
    if (!ask && session.active() && !session.finished() && session.timed() == timed &&
        (gm.Board_Visit || session.code().level == level_id)) {
        // Back from the shop, laid out again, restarted: the board of this run, where it was left. A classic board
        // is never taken up by the timed mode, nor a timed one by the classic.
        level_id = session.code().level;
        engine::random().seed(session.code().seed);
        return std::nullopt;
    }
    std::optional<std::uint64_t> seed = ask ? ask->seed : std::nullopt;
    std::string problem;
    std::optional<board::KeptBoard> kept;
    if (!ask) kept = board::kept_board(prefs, level_id, timed, &problem); // a killed app, a reload, another level
    else if (ask->linked) kept = board::kept_linked_board(prefs, &problem); // the same link again: where it was left
    if (kept && (kept->code.level != level_id || kept->timed != timed || (seed && kept->code.seed != *seed))) kept.reset();
    if (!problem.empty()) engine::Log::warning("stored board: " + problem + "; a fresh board");
    if (kept) {
        seed = kept->code.seed;
        taken_up = kept->taken_up();
    }
    if (!seed) seed = static_cast<std::uint64_t>(engine::random().range(0, board::k_fresh_seeds));
    gm.Board_Visit = ask && ask->linked;
    engine::random().seed(*seed);
    // Today's board stays today's through the shop, a new layout and a restart; any other board is not.
    if (gm.Daily_Day && board::daily_board(*gm.Daily_Day) != board::BoardCode{level_id, *seed}) gm.Daily_Day.reset();
    return board::BoardCode{level_id, *seed};
}

void levelManager::Restart(int x) {
    // The session takes the board back to its start (a timed one with a full clock); the scene shows it so.
    Game_Manager::Instance().Session.restart();
    LoadScene(x);
}

void levelManager::Set_Level() {
    for (auto& g : Graph)
        if (g) g->set_active(false);

    board::EngineDraw draw(engine::random());
    // A level below 0 keeps the values the fields have.
    if (const auto rules = board::level_rules(level_id, draw)) {
        Max_Slice = rules->slices;
        AddOns = rules->addons;
        GraphNo = rules->layout;
    }

    auto& prefs = engine::prefs();
    const bool visit = Game_Manager::Instance().Board_Visit;
    keys::write_int(prefs, keys::AddOns, AddOns, visit);
    keys::write_int(prefs, keys::Max_Slice, Max_Slice, visit);
    if (GraphNo >= 0 && GraphNo < static_cast<int>(Graph.size()) && Graph[static_cast<std::size_t>(GraphNo)])
        Graph[static_cast<std::size_t>(GraphNo)]->set_active(true);
}

void levelManager::SetSliceCount(int count) { engine::prefs().set_int(keys::Max_Slice, count); }

void levelManager::Increase_Addons() {
    auto& prefs = engine::prefs();
    AddOns = keys::read_int(prefs, keys::AddOns) + 1;
    prefs.set_int(keys::AddOns, AddOns);
    if (Adonss) Adonss->text = std::to_string(keys::read_int(prefs, keys::AddOns));
}

void levelManager::Decrease_Addons() {
    auto& prefs = engine::prefs();
    AddOns = keys::read_int(prefs, keys::AddOns);
    if (AddOns >= 1) {
        AddOns -= 1;
        prefs.set_int(keys::AddOns, AddOns);
    }
    if (Adonss) Adonss->text = std::to_string(keys::read_int(prefs, keys::AddOns));
}

void levelManager::IncreaseLevel() {
    auto& prefs = engine::prefs();
    level_id = keys::read_int(prefs, keys::MySelected_Level) + 1;
    prefs.set_int(keys::MySelected_Level, level_id);
    show_level_number();
}

void levelManager::DecreaseLevel() {
    auto& prefs = engine::prefs();
    level_id = keys::read_int(prefs, keys::MySelected_Level);
    if (level_id > 0) level_id -= 1;
    prefs.set_int(keys::MySelected_Level, level_id);
    show_level_number();
}

void levelManager::show_level_number() {
    nextlevel = level_id + 1;
    if (DisplayLevel_Text) DisplayLevel_Text->text = std::to_string(nextlevel);
}

void levelManager::Play_Audio(Ref<engine::AudioSource> Clip) { sound::play_gated(Clip); }

void levelManager::play_ClickSound() { Play_Audio(ClickSound); }

void levelManager::Stop_Audio(Ref<engine::AudioSource> Clip) {
    if (Clip) Clip->stop();
}

void levelManager::StopAllAudio() { sound::stop_all(); }

void levelManager::EnableObject(Ref<engine::GameObject> Obj) {
    if (Obj) Obj->set_active(true);
}

void levelManager::DisableObject(Ref<engine::GameObject> Obj) {
    if (Obj) Obj->set_active(false);
}

void levelManager::EnableObject(const std::vector<Ref<engine::GameObject>>& Obj) {
    for (auto& o : Obj) EnableObject(o);
}

void levelManager::DisableObject(const std::vector<Ref<engine::GameObject>>& Obj) {
    for (auto& o : Obj) DisableObject(o);
}

void levelManager::start() {
    auto& gm = Game_Manager::Instance();
    gm.Instructions.clear();
    // The band's own instruction line (the panel puts the level header above it).
    if (Level_Data) {
        auto band = static_cast<std::size_t>(GraphNo);
        if (band < Level_Data->Band_Instructions.size()) Level_Data->Level_Instructions = Level_Data->Band_Instructions[band];
        if (band < Level_Data->Band_Times.size()) Level_Data->Level_Time = static_cast<float>(Level_Data->Band_Times[band]);
        gm.Instructions = Level_Data->Level_Instructions;
    }
    if (!gm.Is_PlayedBefore) {
        gm.Is_PlayedBefore = true;
        Show_Tutorial();
    }
    if (DisplayLevel_Text) DisplayLevel_Text->text = std::to_string(nextlevel);
    if (Level_Data && timer_display) Start_Timer();
    // The clock reads the board's time from the first frame, also while the tutorial holds it: a timed board taken
    // up has the time it had left, a fresh one the layout's full clock (the session was dealt it as this woke).
    if (gm.is_TimeBased) show_clock(gm.Level_Time());
}

void levelManager::update() {
    // The clock waits while the tutorial is up (reading how to play costs no time) and while the loading screen
    // covers the board.
    if (Tutorial_Panel && Tutorial_Panel->active_self()) return;
    if (Loading_Panel && Loading_Panel->active_self()) return;
    TimeBased_Calculation();
}

void levelManager::Show_Tutorial() {
    auto& gm = Game_Manager::Instance();
    if (gm.IsTutorial) {
        DisableObject(Tutorial_Panel);
    } else {
        EnableObject(Tutorial_Panel);
        gm.IsTutorial = true;
    }
}

void levelManager::Tutorial_Ok() {
    DisableObject(Tutorial_Panel);
    Game_Manager::Instance().IsTutorial = true;
}

void levelManager::Show_Story() {
    auto& gm = Game_Manager::Instance();
    if (gm.Is_Story) {
        DisableObject(Story_Panel);
    } else {
        EnableObject(Story_Panel);
        gm.Is_Story = true;
    }
}

void levelManager::Story_Ok() {
    Play_Audio(ClickSound);
    DisableObject(Story_Panel);
    Game_Manager::Instance().Is_Story = true;
}

void levelManager::Show_Instructions() {
    engine::time().time_scale = 0.0f;
    EnableObject(Instructions_Panel);
    if (Instructions_Text)
        Instructions_Text->text = "Level - " + std::to_string(nextlevel) + "\n" + Game_Manager::Instance().Instructions;
}

void levelManager::Show_Instructions(float Delay) { start_routine(Show_Instructions_Delay(Delay)); }

engine::Routine levelManager::Show_Instructions_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    Show_Instructions();
}

engine::Routine levelManager::Play_InstructionsText() {
    const std::string text = Game_Manager::Instance().Instructions;
    for (char ch : text) {
        if (Instructions_Text) Instructions_Text->text += ch;
        if (engine::time().time_scale != 0.0f) co_await engine::wait_seconds(0.125);
        else co_await engine::wait_seconds_realtime(0.125);
    }
}

void levelManager::Instruction_Ok() {
    Play_Audio(ClickSound);
    DisableObject(Instructions_Panel);
    engine::time().time_scale = 1.0f;
}

void levelManager::Pause() {
    Play_Audio(ClickSound);
    EnableObject(Pause_Panel);
    engine::time().time_scale = 0.0f;
}

void levelManager::Pause_Resume() {
    Play_Audio(ClickSound);
    DisableObject(Pause_Panel);
    engine::time().time_scale = 1.0f;
}

void levelManager::StopTime() { engine::time().time_scale = 0.0f; }
void levelManager::ResumeTime() { engine::time().time_scale = 1.0f; }

void levelManager::GameOver() {
    // Out of time: a retry of this board starts from its start, as Restart does.
    auto& session = Game_Manager::Instance().Session;
    // A sandwich made in time is never a failure: the clock stands still once it is done.
    if (session.finished()) {
        engine::Log::warning("GameOver on a finished board: the sandwich was made in time; no failure");
        return;
    }
    if (session.active()) session.restart();
    StopAllAudio();
    EnableObject(GameOver_Panel);
    is_Once_Ad = true;
}

void levelManager::GameOver(float Delay) { start_routine(GameOver_Delay(Delay)); }

engine::Routine levelManager::GameOver_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    GameOver();
}

void levelManager::LevelComplete() {
    show_result();
    EnableObject(LevelComplete_Panel);
    // On a timed level the finished, eaten sandwich is its one task: the clock sees it next step.
    if (Tasks > 0 && Game_Manager::Instance().is_TimeBased) --Tasks;
    if (!is_Once_Ad) {
        is_Once_Ad = true;
        ads::level_complete_ads();
    }
}

void levelManager::show_result() {
    auto& gm = Game_Manager::Instance();
    const board::PlaySession& session = gm.Session;
    const bool finished = session.active() && session.finished();
    const int moves = session.played();
    const int fewest = session.fewest().value_or(moves);
    if (Moves_Text) {
        Moves_Text->game_object().set_active(finished);
        Moves_Text->text = std::to_string(moves) + (moves == 1 ? " move" : " moves") + " \u00b7 best " + std::to_string(fewest);
    }
    if (Fewest_Mark) Fewest_Mark->set_active(finished && session.in_fewest());
    if (Share_Button) Share_Button->set_active(finished && gm.Daily_Day.has_value());
    if (!finished || result_kept_) return;
    result_kept_ = true;
    auto& prefs = engine::prefs();
    // A board a link opened for the visit keeps nothing for its level; today's board keeps the day and the streak.
    if (!gm.Board_Visit) records::record_finish(prefs, session.code().level, moves, fewest, session.hints_used());
    if (gm.Daily_Day) records::record_daily(prefs, *gm.Daily_Day, moves, fewest, session.hints_used());
}

void levelManager::Share() {
    Play_Audio(ClickSound);
    auto& gm = Game_Manager::Instance();
    const board::PlaySession& session = gm.Session;
    if (!gm.Daily_Day || !session.active() || !session.finished()) return;
    const int day = *gm.Daily_Day;
    const int moves = session.played();
    const std::string line = board::share_line(board::date_of_day(day), moves, session.fewest().value_or(moves),
                                               session.hints_used(), board::streak_on(records::streak(engine::prefs()), day));
    gm.Shared_Line = engine::Engine::current().platform().share(line, board::format_board_code(session.code()));
    engine::announce("Shared: " + line);
}

void levelManager::LevelComplete(float Delay) { start_routine(LevelComplete_Delay(Delay)); }

engine::Routine levelManager::LevelComplete_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    LevelComplete();
}

void levelManager::NextBtn() {
    Play_Audio(ClickSound);
    // Today's board is over with its panel; like a linked board, what comes next is the player's own level.
    Game_Manager::Instance().Daily_Day.reset();
    // After a linked board the stored level stays as it was: what comes next is the player's own level.
    if (Game_Manager::Instance().Board_Visit) return;
    engine::prefs().set_int(keys::MySelected_Level, nextlevel);
}

void levelManager::New_Board() {
    if (!Game_Manager::Instance().Session.moves().empty() && NewBoard_Panel) {
        Play_Audio(ClickSound);
        EnableObject(NewBoard_Panel);
        return;
    }
    ads::request_reward_video("Skip_Reward");
}

void levelManager::New_Board_Sure() {
    DisableObject(NewBoard_Panel);
    ads::request_reward_video("Skip_Reward");
}

void levelManager::New_Board_Keep() {
    Play_Audio(ClickSound);
    DisableObject(NewBoard_Panel);
}

void levelManager::Reward(int Amount) {
    auto& prefs = engine::prefs();
    MyBalance = keys::read_int(prefs, keys::MyBalance) + Amount;
    prefs.set_int(keys::MyBalance, MyBalance);
}

void levelManager::RateUs() { ads::open_store_page(engine::app_id()); }

void levelManager::Show_Message(int Index) {
    if (Index < 0 || Index >= static_cast<int>(Msgs.size())) {
        engine::Log::error("Show_Message: no banner at index " + std::to_string(Index));
        return;
    }
    // One banner at a time: a new one replaces the one shown ("Hurry up!" never lies over "Time is up!").
    for (std::size_t i = 0; i < Msgs.size(); ++i)
        if (static_cast<int>(i) != Index) DisableObject(Msgs[i]);
    EnableObject(Msgs[static_cast<std::size_t>(Index)]);
}

engine::Routine levelManager::after_one_second(std::vector<Ref<engine::GameObject>> objs, bool show) {
    co_await engine::wait_seconds(1.0);
    if (show) EnableObject(objs);
    else DisableObject(objs);
}

void levelManager::EnableObject_Delay(Ref<engine::GameObject> Obj) { start_routine(after_one_second({Obj}, true)); }
void levelManager::EnableObject_Delay(const std::vector<Ref<engine::GameObject>>& Obj) {
    start_routine(after_one_second(Obj, true));
}
void levelManager::DisableObject_Delay(Ref<engine::GameObject> Obj) { start_routine(after_one_second({Obj}, false)); }
void levelManager::DisableObject_Delay(const std::vector<Ref<engine::GameObject>>& Obj) {
    start_routine(after_one_second(Obj, false));
}

void levelManager::TurnOn_MainCamera(Ref<engine::Camera> Cam) {
    if (Cam && !Cam->is_active_and_enabled()) Cam->set_enabled(true);
}

void levelManager::TurnOff_MainCamera(Ref<engine::Camera> Cam) {
    if (Cam && Cam->is_active_and_enabled()) Cam->set_enabled(false);
}

void levelManager::LoadScene(int x) {
    if (!scene_exists(x)) return;
    ads::hide_banner();
    EnableObject(Loading_Panel);
    LoadingDisplay d{loading_status, Loading_Bar, Loading_Spin, Is_Load_Bar, is_Load_Circle, LoadingDisplay::Bar::Scaled};
    start_routine(load_scene_routine(x, d, &_async));
}

void levelManager::Start_Timer() {
    auto& gm = Game_Manager::Instance();
    if (Level_Data && Level_Data->is_TimeBased) {
        gm.is_TimeBased = true;
        EnableObject(timer_display);
    } else {
        gm.is_TimeBased = false;
        DisableObject(timer_display);
    }
}

namespace {
std::string two_digits(long long v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}
} // namespace

ClockFace clock_face(float seconds_left) {
    // Whole seconds rounded up: a minute left reads 01:00, then 00:59, and 00:00 only once no time is left.
    const long long left = seconds_left > 0.0f ? static_cast<long long>(std::ceil(seconds_left)) : 0;
    return {two_digits(left / 60), two_digits(left % 60)};
}

void levelManager::show_clock(float seconds_left) {
    const ClockFace face = clock_face(seconds_left);
    if (min) min->text = face.min;
    if (sec) sec->text = face.sec;
}

void levelManager::TimeBased_Calculation() {
    auto& gm = Game_Manager::Instance();
    if (!gm.is_TimeBased) return;
    // The board's session keeps the clock; it stands still once the sandwich is ready (a sandwich made in time is
    // a success).
    board::PlaySession& session = gm.Session;
    const bool done = session.finished();
    if (session.time_left() > 0.0f && !done) session.set_time_left(session.time_left() - engine::time().delta);
    const float left = session.time_left();
    show_clock(left);
    if (left <= 30.0f && !IsOnce_HurryUp) {
        IsOnce_HurryUp = true;
        Show_Message(2);
    }
    if (left <= 0.0f && !done) {
        Show_Message(0);
        gm.is_TimeBased = false;
        StopAllAudio();
        GameOver(2.0f);
        return;
    }
    if (Tasks > 0) return;
    Show_Message(1);
    gm.is_TimeBased = false;
    StopAllAudio();
    LevelComplete(2.0f);
}

} // namespace game
