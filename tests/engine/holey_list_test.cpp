// The list with holes behind the component registry, the animators and the particle systems.
#include "engine/holey_list.h"

#include <gtest/gtest.h>

namespace {
struct Item {
    int id = 0;
    std::int32_t slot = -1;
};
using List = engine::HoleyList<Item, &Item::slot>;

std::vector<int> ids(const List& list) {
    std::vector<int> out;
    for (Item* item : list) out.push_back(item ? item->id : -1);
    return out;
}
} // namespace

TEST(HoleyList, LeaversLeaveHolesUntilCompactedInOrderAndMayJoinAgain) {
    Item a{1}, b{2}, c{3}, d{4};
    List list;
    for (Item* item : {&a, &b, &c, &a}) list.add(*item); // a second add is ignored
    EXPECT_EQ(ids(list), (std::vector<int>{1, 2, 3}));
    list.remove(b);
    list.remove(b);
    EXPECT_EQ(ids(list), (std::vector<int>{1, -1, 3}));
    EXPECT_EQ(list.holes(), 1u);
    EXPECT_EQ(list.members(), 2u);
    // A pass by index while members join and leave sees each slot once and the newcomer at the end.
    std::vector<int> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (Item* item = list[i]) {
            seen.push_back(item->id);
            if (item == &a) list.remove(c), list.add(d);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 4}));
    list.compact();
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(a.slot, 0);
    EXPECT_EQ(d.slot, 1);
    EXPECT_EQ(b.slot, -1);
    list.add(b);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4, 2}));
    list.remove(d);
    list.remove(a);
    list.remove(b);
    list.compact();
    EXPECT_EQ(list.size(), 0u);
}
