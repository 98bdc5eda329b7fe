// What the player has done, kept in the store: each level's record, the totals, today's boards and the streak.
#pragma once

#include <optional>

#include "game/rules/daily.h"

namespace engine {
class PrefStore;
}

namespace game::records {

// A level's record: the fewest moves it was finished in, with or without hints, and without; whether a finish
// took the board's fewest. 0 moves: not finished yet.
struct LevelRecord {
    int best = 0;
    int best_without_hints = 0;
    bool in_fewest = false;
    bool finished() const { return best > 0; }
};
LevelRecord level_record(const engine::PrefStore& prefs, int level);
// A finish of `level` in `moves` moves (the board's fewest `fewest`) with `hints` hints asked.
void record_finish(engine::PrefStore& prefs, int level, int moves, int fewest, int hints);

struct Totals {
    int finished = 0;  // levels finished
    int in_fewest = 0; // levels finished in the fewest moves
    int hints = 0;     // hints asked, on every board
};
Totals totals(const engine::PrefStore& prefs);
void note_hint(engine::PrefStore& prefs);

// Today, as a day number: the setting "today" (YYYY-MM-DD) when it is set and valid, else the device's local date.
int today();

// Today's board finished: its result for the day (the fewest moves of that day's finishes, with their hints) and
// the streak.
struct DayResult {
    int moves = 0;
    int fewest = 0;
    int hints = 0;
};
std::optional<DayResult> day_result(const engine::PrefStore& prefs, int day);
board::Streak streak(const engine::PrefStore& prefs);
board::Streak record_daily(engine::PrefStore& prefs, int day, int moves, int fewest, int hints);

} // namespace game::records
