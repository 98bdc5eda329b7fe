// Slot table behind Ref<T>.
#include "engine/object.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {
namespace {
std::vector<std::uint32_t>& free_slots() {
    static std::vector<std::uint32_t> f;
    return f;
}
} // namespace

std::vector<Slot>& slots() {
    static std::vector<Slot> s = [] {
        std::vector<Slot> v;
        v.reserve(4096);
        v.push_back(Slot{nullptr, 0}); // slot 0 is never handed out
        return v;
    }();
    return s;
}

std::uint32_t acquire_slot(Object* obj) {
    auto& s = slots();
    auto& f = free_slots();
    if (!f.empty()) {
        auto i = f.back();
        f.pop_back();
        s[i].object = obj;
        return i;
    }
    s.push_back(Slot{obj, 1});
    return static_cast<std::uint32_t>(s.size() - 1);
}

void release_slot(std::uint32_t index) {
    auto& s = slots();
    s[index].object = nullptr;
    ++s[index].generation;
    free_slots().push_back(index);
}
} // namespace engine::detail

namespace engine {
void fail_null_ref(const char* type_name) {
    std::fprintf(stderr, "fatal: use of a none reference (%s)\n", type_name);
    std::abort();
}
} // namespace engine
