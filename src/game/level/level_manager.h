// The controller of one gameplay scene: level setup, panels and level flow, the clock and sounds.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "game/level/level_settings.h"
#include "game/state/game_manager.h"

namespace engine {
class AudioSource;
class Camera;
}

namespace game {

// The clock's two labels for the seconds left: whole seconds rounded up, each at least two digits (125 s: "02", "05").
struct ClockFace {
    std::string min, sec;
};
ClockFace clock_face(float seconds_left);

class levelManager : public engine::ComponentT<levelManager> {
public:
    // The controller of the current gameplay scene; none once its scene is gone.
    static inline constinit engine::Ref<levelManager>& Instance = Game_Manager::Instance().level_manager.Instance;

    bool Is_TestMode = false;
    int level_id = 0;
    int MyBalance = 0;
    engine::Ref<engine::GameObject> GameOver_Panel;
    engine::Ref<engine::GameObject> LevelComplete_Panel;
    engine::Ref<engine::GameObject> Instructions_Panel;
    engine::Ref<engine::GameObject> Pause_Panel;
    engine::Ref<engine::GameObject> timer_display;
    engine::Ref<engine::GameObject> Tutorial_Panel;
    engine::Ref<engine::GameObject> Loading_Panel;
    engine::Ref<engine::GameObject> Story_Panel;
    engine::Ref<engine::Text> min;
    engine::Ref<engine::Text> sec;
    engine::Ref<engine::Text> Instructions_Text;
    engine::Ref<engine::Text> loading_status;
    engine::Ref<engine::Text> DisplayLevel_Text;
    // On the success panel: "7 moves · best 6", the mark of a finish in the fewest, and today's board's Share.
    engine::Ref<engine::Text> Moves_Text;
    engine::Ref<engine::GameObject> Fewest_Mark;
    engine::Ref<engine::GameObject> Share_Button;
    engine::Ref<engine::Image> Loading_Bar;
    engine::Ref<engine::Image> Loading_Spin;
    bool Is_Load_Bar = true;
    bool is_Load_Circle = true;
    engine::Ref<Level_Settings> Level_Data;
    std::vector<engine::Ref<engine::GameObject>> Msgs;
    std::vector<engine::Ref<engine::GameObject>> Graph;
    engine::Ref<engine::AudioSource> ClickSound;
    int nextlevel = 0;
    int Tasks = 0;
    bool IsOnce_HurryUp = false;
    bool is_Once_Ad = false;
    std::shared_ptr<engine::SceneLoad> _async;
    int Max_Slice = 0;
    int AddOns = 0;
    int GraphNo = 0;
    engine::Ref<engine::Text> Adonss;
    // Asks before the skip's new board drops a board with moves made.
    engine::Ref<engine::GameObject> NewBoard_Panel;

    void awake() override;
    void start() override;
    void update() override;

    // Level setup and the on-screen test controls.
    void Set_Level();
    void SetSliceCount(int Max_Slice);
    void Increase_Addons();
    void Decrease_Addons();
    void IncreaseLevel();
    void DecreaseLevel();

    // Sounds (gated by the "Sound" setting, each followed by a short vibration).
    void Play_Audio(engine::Ref<engine::AudioSource> Clip);
    void play_ClickSound();
    void Stop_Audio(engine::Ref<engine::AudioSource> Clip);
    void StopAllAudio();

    // Show and hide.
    void EnableObject(engine::Ref<engine::GameObject> Obj);
    void DisableObject(engine::Ref<engine::GameObject> Obj);
    void EnableObject(const std::vector<engine::Ref<engine::GameObject>>& Obj);
    void DisableObject(const std::vector<engine::Ref<engine::GameObject>>& Obj);

    // Tutorial, story, instructions.
    void Show_Tutorial();
    void Tutorial_Ok();
    void Show_Story();
    void Story_Ok();
    void Show_Instructions();
    void Show_Instructions(float Delay);
    engine::Routine Show_Instructions_Delay(float Delay);
    engine::Routine Play_InstructionsText();
    void Instruction_Ok();

    // Pause and time.
    void Pause();
    void Pause_Resume();
    void StopTime();
    void ResumeTime();

    // Level end.
    void GameOver();
    void GameOver(float Delay);
    engine::Routine GameOver_Delay(float Delay);
    void LevelComplete();
    void LevelComplete(float Delay);
    engine::Routine LevelComplete_Delay(float Delay);

    // Next level, coins, the store page, banners.
    void NextBtn();
    // Today's board finished: its line ("Snack Stack · 2027-01-03 · 7 moves (best 6) · ...") with the board, to the
    // system's sharing. Nothing leaves the device but through this button.
    void Share();
    void Reward(int Amount);
    void RateUs();
    void Show_Message(int Index);
    void EnableObject_Delay(engine::Ref<engine::GameObject> Obj);
    void EnableObject_Delay(const std::vector<engine::Ref<engine::GameObject>>& Obj);
    void DisableObject_Delay(engine::Ref<engine::GameObject> Obj);
    void DisableObject_Delay(const std::vector<engine::Ref<engine::GameObject>>& Obj);
    void TurnOn_MainCamera(engine::Ref<engine::Camera> Cam);
    void TurnOff_MainCamera(engine::Ref<engine::Camera> Cam);

    // The skip's button: a video, then a new board of this level (build index 1). A board with moves made asks first.
    void New_Board();
    void New_Board_Sure();
    void New_Board_Keep();

    // Scene change behind the loading screen.
    void LoadScene(int x);
    // The same board again from its start: this level and seed, through the loading screen to scene x.
    void Restart(int x);

    // The clock of timed levels.
    void Start_Timer();
    void TimeBased_Calculation();

private:
    static void provide_reward_steps();
    // Chooses the board this start shows and seeds the shared draw with its seed: none when the session's board
    // is taken up as the run left it, else the code to deal (with what a kept board gives to take up).
    std::optional<board::BoardCode> seed_board(board::PlaySession::TakenUp& taken_up);
    float budget() const; // a timed board's full clock on this level's layout
    // The success panel's moves, the fewest and Share; the level's record and today's streak, once per board.
    void show_result();
    bool result_kept_ = false;
    void show_clock(float seconds_left); // the two clock labels, "00" at or below zero
    void show_level_number();
    engine::Routine after_one_second(std::vector<engine::Ref<engine::GameObject>> objs, bool show);
};

} // namespace game
