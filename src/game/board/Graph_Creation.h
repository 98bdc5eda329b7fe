// The level generator on a board layout: grows a connected group of pieces from the stored counts.
#pragma once

#include <vector>

#include "engine/game_object.h"
#include "engine/routine.h"
#include "game/board/GraphInformation.h"

namespace game {

class Graph_Creation : public engine::ComponentT<Graph_Creation> {
public:
    bool Create_Level = true;
    bool Filter_Once = false;
    std::vector<engine::Ref<engine::GameObject>> Item; // 0: slice template, 1: ingredient template
    std::vector<engine::Ref<engine::Transform>> Graph;
    std::vector<engine::Ref<engine::Transform>> ValidPosition_Tail;
    std::vector<engine::Ref<engine::Transform>> ValidPosition_All;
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
    int Position_Index = 0;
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

    void GetValidPosition();
    void ItemPlacementRules();
    void PlaceItem();
    void UpdateValidPositions();
    void AddValidPosition(engine::Ref<engine::Transform> Position);
    void ApplyGraphFilter();
    void CheckNeighbours_PlacementPosition();

    // Set when a generation had to stop early (layout too small, no slices); the log says why.
    bool generation_failed() const { return failed_; }

private:
    void take_slice();
    void take_ingredient();
    void abandon(const std::string& why);
    bool failed_ = false;
    bool placement_ok_ = true;
};

} // namespace game
