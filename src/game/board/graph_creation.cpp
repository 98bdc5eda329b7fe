// Board generation: node choice, kind choice, placement, candidate lists and the final filter.
#include "game/board/graph_creation.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/board/board_model.h"
#include "game/board/board_reader.h"
#include "game/board/solver.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace {
bool has_piece(const Ref<Transform>& node) { return node && node->child_count() > 0; }
} // namespace

void Graph_Creation::start() {
    auto& prefs = engine::prefs();
    Max_Slice = keys::read_int(prefs, keys::Max_Slice);
    AddOns = keys::read_int(prefs, keys::AddOns);
    Max_Gap = keys::read_int(prefs, keys::Max_Gap);
    Min_Item = Max_Slice - 1;
    Max_Item = AddOns + Max_Slice - 1;
    Total_Items = Max_Slice + Max_Item;
    Game_Manager::Instance().Total_Items = Total_Items;
    Graph_CreationScript = Ref<Graph_Creation>(this);
    Current = Ref<Graph_Creation>(this);
    GraphCount = transform().child_count();
    Graph.reserve(static_cast<std::size_t>(GraphCount));
    for (int i = 0; i < GraphCount; ++i) Graph.emplace_back(transform().child(i));
    if (Max_Slice < 1) {
        // Without a slice template choice the first placement would have nothing to copy.
        abandon("\"Max_Slice\" is " + std::to_string(Max_Slice) + ", below 1: nothing placed");
        return;
    }
    CreateLevel();
}

void Graph_Creation::CreateLevel() {
    while (Create_Level) {
        Create_Level = false;
        GetValidPosition();
        if (!placement_ok_) return;
        ItemPlacementRules();
        PlaceItem();
        if (!placement_ok_) return;
        UpdateValidPositions();
        if (static_cast<int>(ActiveItems.size()) >= Total_Items) {
            if (!keep_draw()) {
                take_back_draw();
                Create_Level = true;
                continue;
            }
            Filter_Once = true;
            ApplyGraphFilter();
            PlacementPosition.reset();
            lastItem.reset();
            PlacementPosition_Info.reset();
        } else {
            Create_Level = true;
        }
    }
}

void Graph_Creation::CreateLevel(float Delay) { start_routine(CreateLevel_Delay(Delay)); }

engine::Routine Graph_Creation::CreateLevel_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    CreateLevel();
}

void Graph_Creation::GetValidPosition() {
    auto& rnd = engine::random();
    if (!N_Item) {
        if (Graph.empty()) {
            abandon("the layout has no nodes");
            return;
        }
        Position_Index = rnd.range(0, static_cast<int>(Graph.size()));
        PlacementPosition = Graph[static_cast<std::size_t>(Position_Index)];
    } else if (!ValidPosition_Tail.empty()) {
        PlacementPosition = ValidPosition_Tail[static_cast<std::size_t>(
            rnd.range(0, static_cast<int>(ValidPosition_Tail.size())))];
    } else if (!ValidPosition_All.empty()) {
        Position_Index = rnd.range(0, static_cast<int>(ValidPosition_All.size()));
        PlacementPosition = ValidPosition_All[static_cast<std::size_t>(Position_Index)];
    } else {
        // The node chosen last would get a second piece: the layout is too small or split.
        abandon("layout too small or not connected for " + std::to_string(Total_Items) + " pieces (placed " +
                std::to_string(ActiveItems.size()) + ")");
        return;
    }
    PlacementPosition_Info = PlacementPosition ? PlacementPosition->game_object().get_component<GraphInformation>()
                                               : nullptr;
}

void Graph_Creation::take_slice() {
    N_Item = Item.size() > 0 ? Item[0] : nullptr;
    ++Slice_Count;
}

void Graph_Creation::take_ingredient() {
    N_Item = Item.size() > 1 ? Item[1] : nullptr;
    ++Item_Count;
}

void Graph_Creation::ItemPlacementRules() {
    if (Slice_Count <= 0) {
        if (Slice_Count < Max_Slice) take_slice();
        return;
    }
    bool even = Turn_Count % 2 == 0;
    if (ItemsPlaced == 0) {
        if (even) {
            if (Slice_Count < Max_Slice) take_slice();
            else take_ingredient();
        } else if (Item_Count < Max_Item) {
            take_ingredient();
        }
        ItemsPlaced = 1;
    } else {
        if (even) {
            if (Item_Count < Max_Item) take_ingredient();
        } else if (Slice_Count < Max_Slice) {
            take_slice();
        } else {
            take_ingredient();
        }
        ++Turn_Count;
        ItemsPlaced = 0;
    }
}

void Graph_Creation::PlaceItem() {
    if (!N_Item || !PlacementPosition) {
        abandon("no piece template to place");
        return;
    }
    GameObject& node = PlacementPosition->game_object();
    GameObject& piece = node.scene().instantiate(*N_Item, &node);
    piece.transform().set_position(node.transform().position());
    piece.transform().set_rotation(engine::quat_identity());
    N_Item = Ref<GameObject>(piece);
    lastItem = Ref<Transform>(piece.transform());
    unplaced_.emplace_back(node.name, node.tag);
    node.name = piece.tag;
    node.tag = piece.tag;
    ActiveItems.push_back(PlacementPosition);
}

void Graph_Creation::UpdateValidPositions() {
    ValidPosition_Tail.clear();
    for (std::size_t i = 0; i < ValidPosition_All.size();) {
        if (has_piece(ValidPosition_All[i]) || !ValidPosition_All[i]) ValidPosition_All.erase(ValidPosition_All.begin() + static_cast<long>(i));
        else ++i;
    }
    if (!PlacementPosition_Info) return;
    GraphInformation& info = *PlacementPosition_Info;
    for (auto* link : {&info.MyNeighbour_Down, &info.MyNeighbour_Left, &info.MyNeighbour_Right, &info.MyNeighbour_Up})
        if (*link && !has_piece(*link)) AddValidPosition(*link);
}

void Graph_Creation::AddValidPosition(Ref<Transform> Position) {
    if (!Position) return;
    if (board::is_piece_tag(Position->game_object().tag)) return;
    auto move_to_end = [&](std::vector<Ref<Transform>>& list) {
        list.erase(std::remove(list.begin(), list.end(), Position), list.end());
        list.push_back(Position);
    };
    move_to_end(ValidPosition_Tail);
    move_to_end(ValidPosition_All);
}

void Graph_Creation::ApplyGraphFilter() {
    while (Filter_Once) {
        if (static_cast<int>(Graph.size()) == Total_Items) {
            Filter_Once = false;
            if (Graph_CreationScript) Graph_CreationScript->set_enabled(false);
            return;
        }
        if (Graph_Index >= static_cast<int>(Graph.size())) {
            // Only reachable when fewer pieces than planned were placed: stop rather than spin.
            Filter_Once = false;
            if (Graph_CreationScript) Graph_CreationScript->set_enabled(false);
            return;
        }
        auto& node = Graph[static_cast<std::size_t>(Graph_Index)];
        if (!has_piece(node)) {
            if (node) engine::destroy(node->game_object());
            Graph.erase(Graph.begin() + Graph_Index);
        } else if (Graph_Index < Total_Items) {
            ++Graph_Index;
        } else {
            Filter_Once = false;
            if (Graph_CreationScript) Graph_CreationScript->set_enabled(false);
            return;
        }
    }
}

void Graph_Creation::CheckNeighbours_PlacementPosition() {
    SliceNeighbour = 0;
    ItemNeighbour = 0;
    if (!PlacementPosition_Info) return;
    GraphInformation& info = *PlacementPosition_Info;
    struct Side {
        Ref<Transform>* link;
        bool* slice;
        bool* item;
    };
    for (Side s : {Side{&info.MyNeighbour_Down, &DownSlice, &DownItem}, Side{&info.MyNeighbour_Left, &LeftSlice, &LeftItem},
                   Side{&info.MyNeighbour_Right, &RightSlice, &RightItem}, Side{&info.MyNeighbour_Up, &UpSlice, &UpItem}}) {
        if (!*s.link) continue;
        const auto kind = board::kind_of_tag((*s.link)->game_object().tag);
        *s.slice = kind == board::Kind::Slice;
        *s.item = kind == board::Kind::Item;
        SliceNeighbour += *s.slice ? 1 : 0;
        ItemNeighbour += *s.item ? 1 : 0;
    }
}

bool Graph_Creation::keep_draw() {
    ++draws_;
    if (redraw_limit < 0) return true;
    // Far above any real board's search (the largest take a few thousand positions); past it, keep the board
    // rather than stall the level's start.
    constexpr std::uint64_t k_state_budget = 2'000'000;
    const board::SolveResult result = board::solve(board::read_board(*this), k_state_budget);
    if (result.solved || !result.stats.exhaustive) return true;
    if (draws_ > redraw_limit) {
        engine::Log::error("board " + std::to_string(draws_) + " unsolvable after " + std::to_string(draws_ - 1) +
                           " draws again: kept");
        return true;
    }
    engine::Log::info("board " + std::to_string(draws_) + " unsolvable, drawn again");
    return false;
}

void Graph_Creation::take_back_draw() {
    for (std::size_t i = 0; i < ActiveItems.size(); ++i) {
        if (!ActiveItems[i]) continue;
        GameObject& node = ActiveItems[i]->game_object();
        // The piece leaves the node at once (a deferred destroy alone would leave it counted as a child) and
        // never starts.
        while (node.transform().child_count() > 0) {
            GameObject& piece = node.transform().child(0)->game_object();
            piece.set_active(false);
            piece.set_parent(nullptr, false);
            engine::destroy(piece);
        }
        node.name = unplaced_[i].first;
        node.tag = unplaced_[i].second;
    }
    unplaced_.clear();
    ActiveItems.clear();
    ValidPosition_Tail.clear();
    ValidPosition_All.clear();
    N_Item.reset();
    lastItem.reset();
    PlacementPosition.reset();
    PlacementPosition_Info.reset();
    Slice_Count = Item_Count = Turn_Count = ItemsPlaced = 0;
}

void Graph_Creation::abandon(const std::string& why) {
    failed_ = true;
    placement_ok_ = false;
    Create_Level = false;
    engine::Log::error("board layout '" + game_object().name + "': " + why);
    // Keep what was placed, remove the rest, and tell the play code how many pieces there really are.
    Total_Items = static_cast<int>(ActiveItems.size());
    Game_Manager::Instance().Total_Items = Total_Items;
    Filter_Once = true;
    ApplyGraphFilter();
    PlacementPosition.reset();
    lastItem.reset();
    PlacementPosition_Info.reset();
}

} // namespace game
