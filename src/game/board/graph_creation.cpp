// Board generation in the scene: the generator function's board placed on the layout's nodes, the rest removed.
#include "game/board/graph_creation.h"

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "game/board/board_reader.h"
#include "game/board/engine_draw.h"
#include "game/state/game_manager.h"
#include "game/state/pref_keys.h"

namespace game {
using engine::GameObject;
using engine::Ref;
using engine::Transform;

namespace {
// A node counts as filled once it has a child, because place() instantiates each piece under its
// node. A null entry counts as empty.
bool has_piece(const Ref<Transform>& node) { return node && node->child_count() > 0; }
} // namespace

// The order matters: the counts and Graph must be ready before CreateLevel() draws the board, and
// lay_session() comes last because it hands on the position that draw left in generated_.
void Graph_Creation::start() {
    auto& prefs = engine::prefs();
    Max_Slice = keys::read_int(prefs, keys::Max_Slice);
    AddOns = keys::read_int(prefs, keys::AddOns);
    Max_Gap = keys::read_int(prefs, keys::Max_Gap);
    Min_Item = Max_Slice - 1;
    Total_Items = board::piece_count(Max_Slice, AddOns);
    Max_Item = Total_Items - Max_Slice;
    Game_Manager::Instance().Total_Items = Total_Items;
    Graph_CreationScript = Ref<Graph_Creation>(this);
    Current = Ref<Graph_Creation>(this);
    GraphCount = transform().child_count();
    Graph.reserve(static_cast<std::size_t>(GraphCount));
    // Child order fixes the node numbering: layout() emits its cells in this order, and place()
    // uses the generator's indices to look nodes up here.
    for (int i = 0; i < GraphCount; ++i) Graph.emplace_back(transform().child(i));
    CreateLevel();
    lay_session();
}

void Graph_Creation::lay_session() {
    board::PlaySession& session = Game_Manager::Instance().Session;
    // Without a dealt session there is nothing to lay, and the drawn pieces simply stay in the
    // scene.
    if (!session.dealt()) return;
    // The board the level controller dealt is the one drawn here: in play from its start, a kept board's moves
    // made again. Should a template have been missing, the scene is the truth.
    board::Position start = generated_.position;
    if (start.cells.size() != board::board_nodes(*this).size()) start = board::read_board(*this);
    if (!session.lay(std::move(start)))
        engine::Log::warning("stored board " + board::format_board_code(session.code()) +
                             ": its moves do not replay on this board; a fresh board");
}

// Describes the nodes to the generator by index instead of by reference. Cell i has to stand for
// Graph[i], since the indices that come back are used on Graph directly.
board::Position Graph_Creation::layout() const {
    board::Position out;
    auto index_of = [&](const Ref<Transform>& t) {
        for (std::size_t i = 0; i < Graph.size(); ++i)
            if (t && Graph[i] == t) return static_cast<int>(i);
        // -1 stands for no neighbour, and also for a link to something that is not among this
        // layout's nodes.
        return -1;
    };
    for (const auto& node : Graph) {
        board::Cell cell;
        if (node) {
            if (const auto* where = node->game_object().get_component<BoardCell>()) cell.col = where->col, cell.row = where->row;
            if (const auto* info = node->game_object().get_component<GraphInformation>())
                cell.link = {index_of(info->MyNeighbour_Up), index_of(info->MyNeighbour_Right),
                             index_of(info->MyNeighbour_Down), index_of(info->MyNeighbour_Left)};
        }
        // Pushed for a null node too, as a default cell, so that later cells keep their index.
        out.cells.push_back(cell);
    }
    return out;
}

// Create_Level is a one-shot latch: a second call does nothing until someone sets it again.
void Graph_Creation::CreateLevel() {
    if (!Create_Level) return;
    Create_Level = false;
    board::EngineDraw draw(engine::random());
    generated_ = board::generate(Max_Slice, AddOns, layout(), draw, {redraw_limit});
    const int draws = generated_.draws;
    // Logs each draw but the last, which is the one kept: with draws at 3 it reports boards 1 and
    // 2.
    for (int n = 1; n < draws; ++n) engine::Log::info("board " + std::to_string(n) + " unsolvable, drawn again");
    if (generated_.kept_unsolvable)
        engine::Log::error("board " + std::to_string(draws) + " unsolvable after " + std::to_string(draws - 1) +
                           " draws again: kept");
    Slice_Count = generated_.slice_count;
    Item_Count = generated_.item_count;
    Turn_Count = generated_.turn_count;
    ItemsPlaced = generated_.items_placed;
    // placed and placed_kind run in parallel. Pieces go down before the failure text is looked at,
    // so a draw that stopped early still shows what it had, and abandon() can count it.
    for (std::size_t i = 0; i < generated_.placed.size(); ++i)
        if (!place(generated_.placed[i], generated_.placed_kind[i])) {
            abandon("no piece template to place");
            return;
        }
    if (!generated_.failure.empty()) {
        abandon(generated_.failure);
        return;
    }
    // ApplyGraphFilter() loops only while this is set, so it must be raised before the call.
    Filter_Once = true;
    ApplyGraphFilter();
    PlacementPosition.reset();
    lastItem.reset();
    PlacementPosition_Info.reset();
}

void Graph_Creation::CreateLevel(float Delay) { start_routine(CreateLevel_Delay(Delay)); }

// The latch is tested after the wait, not when the delay is requested, so a level created in the
// meantime turns this into a no-op.
engine::Routine Graph_Creation::CreateLevel_Delay(float Delay) {
    co_await engine::wait_seconds(Delay);
    CreateLevel();
}

bool Graph_Creation::place(int node_index, board::Kind kind) {
    const std::size_t template_index = kind == board::Kind::Slice ? 0 : 1;
    // N_Item holds the template at first and the new instance once the piece exists.
    N_Item = template_index < Item.size() ? Item[template_index] : nullptr;
    if (node_index < 0 || node_index >= static_cast<int>(Graph.size())) return false;
    PlacementPosition = Graph[static_cast<std::size_t>(node_index)];
    if (!N_Item || !PlacementPosition) return false;
    PlacementPosition_Info = PlacementPosition->game_object().get_component<GraphInformation>();
    GameObject& node = PlacementPosition->game_object();
    // Parenting the piece to the node is what later saves the node from the filter.
    GameObject& piece = node.scene().instantiate(*N_Item, &node);
    piece.transform().set_position(node.transform().position());
    piece.transform().set_rotation(engine::quat_identity());
    N_Item = Ref<GameObject>(piece);
    lastItem = Ref<Transform>(piece.transform());
    node.name = piece.tag;
    // CheckNeighbours_PlacementPosition() reads a neighbour's kind from this tag on the node, not
    // from the piece.
    node.tag = piece.tag;
    // Reached only on success, so the size of ActiveItems is the number of pieces really placed,
    // which abandon() relies on.
    ActiveItems.push_back(PlacementPosition);
    return true;
}

// Removes empty nodes until Graph is down to Total_Items entries. With five nodes, pieces on 0, 2
// and 3 and a total of 3, node 1 goes, the index moves past the three filled ones, node 4 goes,
// and the size check ends the loop.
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
            // The object is destroyed before the erase, which invalidates the node reference.
            // Graph_Index stays put because the next node slides into its place.
            if (node) engine::destroy(node->game_object());
            Graph.erase(Graph.begin() + Graph_Index);
        } else if (Graph_Index < Total_Items) {
            ++Graph_Index;
        } else {
            // A filled node at index Total_Items means more pieces than counted; filtering stops
            // and the remaining nodes stay.
            Filter_Once = false;
            if (Graph_CreationScript) Graph_CreationScript->set_enabled(false);
            return;
        }
    }
}

// Works on the node place() handled last. CreateLevel() and abandon() clear PlacementPosition_Info
// when they finish, and from then on both counts come out as 0.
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

void Graph_Creation::abandon(const std::string& why) {
    failed_ = true;
    Create_Level = false;
    // The total is lowered before filtering because the filter stops at that size: with 9 planned
    // and 4 placed, stopping at 9 would leave empty nodes on the board.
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
