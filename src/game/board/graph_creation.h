// The level generator on a board layout: grows a connected group of pieces from the stored counts.
#pragma once

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "game/rules/generator.h"
#include "game/board/graph_information.h"
#include "game/state/game_manager.h"

namespace game {

class Graph_Creation : public engine::ComponentT<Graph_Creation> {
public:
    bool Create_Level = true;
    bool Filter_Once = false;
    std::vector<engine::Ref<engine::GameObject>> Item; // 0: slice template, 1: ingredient template
    std::vector<engine::Ref<engine::Transform>> Graph;
    std::vector<engine::Ref<engine::Transform>> ActiveItems;
    engine::Ref<engine::GameObject> N_Item;
    engine::Ref<GraphInformation> PlacementPosition_Info;
    engine::Ref<engine::Transform> PlacementPosition;
    engine::Ref<engine::Transform> lastItem;
    int Max_Slice = 0;
    int Max_Item = 0;
    int Min_Item = 0;
    int Slice_Count = 0;
    int Item_Count = 0;
    int Total_Items = 0;
    int AddOns = 0;
    int Max_Gap = 0;
    int Graph_Index = 0;
    int GraphCount = 0;
    int Turn_Count = 0;
    int ItemsPlaced = 0;
    engine::Ref<Graph_Creation> Graph_CreationScript;
    int level_No = 0;
    bool LeftSlice = false, UpSlice = false, RightSlice = false, DownSlice = false;
    bool LeftItem = false, UpItem = false, RightItem = false, DownItem = false;
    int SliceNeighbour = 0;
    int ItemNeighbour = 0;

    void start() override;

    void CreateLevel();
    void CreateLevel(float Delay);
    engine::Routine CreateLevel_Delay(float Delay);

    void ApplyGraphFilter();
    void CheckNeighbours_PlacementPosition();

    // The board as the generator function drew it: the cells of the filled nodes in child order.
    const board::Generated& generated() const { return generated_; }
    // Set when a generation had to stop early (layout too small, no slices); the log says why.
    bool generation_failed() const { return failed_; }
    // Boards drawn for this level: 1 when the first draw could be finished, more when it had to be drawn again.
    int draws() const { return generated_.draws; }
    // A draw the solver proves cannot be finished is taken back and drawn again, at most this many times.
    static constexpr int k_max_redraws = 16;
    // The generator that built the board in play (the last to start); none once its scene is gone.
    static inline constinit engine::Ref<Graph_Creation>& Current = Game_Manager::Instance().graph_creation.Current;
    // Process-wide, for tools, tests and benchmarks that need the draws as they come: 0 keeps the first draw
    // (still checked and logged), below 0 skips the check altogether. A setting of the process, not of the run:
    // a new run keeps what the tool set.
    static inline int redraw_limit = k_max_redraws;

private:
    board::Position layout() const; // the children as the generator's empty cells
    bool place(int node, board::Kind kind);
    void abandon(const std::string& why);
    void lay_session(); // the run's dealt board, laid on what was drawn here
    bool failed_ = false;
    board::Generated generated_;
};

} // namespace game
