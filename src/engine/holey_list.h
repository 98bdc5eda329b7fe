// A list of pointers whose members leave in constant time: a leaver's slot becomes a hole (null) until the
// next compaction, so a pass by index survives members joining and leaving while it runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

// `Slot` is the member of T that holds its index in the list, -1 while it is not in it.
template <class T, std::int32_t T::*Slot>
class HoleyList {
public:
    void add(T& item) {
        if (item.*Slot >= 0) return;
        item.*Slot = static_cast<std::int32_t>(items_.size());
        items_.push_back(&item);
    }
    void remove(T& item) {
        if (item.*Slot < 0) return;
        items_[static_cast<std::size_t>(item.*Slot)] = nullptr;
        item.*Slot = -1;
        ++holes_;
    }
    // Closes the holes, keeping the members' order.
    void compact() {
        if (holes_ == 0) return;
        std::size_t w = 0;
        for (T* item : items_)
            if (item) {
                item->*Slot = static_cast<std::int32_t>(w);
                items_[w++] = item;
            }
        items_.resize(w);
        holes_ = 0;
    }

    std::size_t size() const { return items_.size(); } // holes included
    std::size_t holes() const { return holes_; }
    std::size_t members() const { return items_.size() - holes_; }
    T* operator[](std::size_t i) const { return items_[i]; } // null at a hole
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<T*> items_;
    std::size_t holes_ = 0;
};

} // namespace engine
