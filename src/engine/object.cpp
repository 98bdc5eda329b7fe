// Slot table behind Ref<T>.
#include "engine/object.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {
namespace {
// Gives each live object a numbered slot, and recycles the memory of small objects. A handle
// compares its stored generation with the slot's, so raising the generation on release turns old
// handles to none even after the slot is reused.
std::vector<std::uint32_t> g_free_slots; // constant-initialised
std::vector<std::uint32_t>& free_slots() { return g_free_slots; }
} // namespace

std::uint32_t acquire_slot(Object* obj) {
    auto& s = g_slots;
    if (s.empty()) {
        s.reserve(65536);
        s.push_back(Slot{nullptr, 0}); // slot 0 is never handed out
    }
    auto& f = free_slots();
    if (!f.empty()) {
        auto i = f.back();
        f.pop_back();
        // The generation stays as release_slot() left it: after a first owner with 1, the next
        // gets 2, and handles holding 1 don't match.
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

#if !defined(__SANITIZE_ADDRESS__) // the sanitiser must see every object's memory come and go
namespace {
constexpr std::size_t kClassBytes = 16;
constexpr std::size_t kClasses = 48; // up to 768 bytes
constexpr std::size_t kKeepPerClass = 8192;
std::vector<void*> g_free_blocks[kClasses];
} // namespace

void* Object::operator new(std::size_t size) {
    // Rounds up to whole 16-byte steps: 40 bytes give class 3, a 48-byte block.
    std::size_t c = (size + kClassBytes - 1) / kClassBytes;
    if (c < kClasses && !g_free_blocks[c].empty()) {
        void* p = g_free_blocks[c].back();
        g_free_blocks[c].pop_back();
        return p;
    }
    // Allocates the full class size, because the block may later serve a larger object of the same
    // class.
    return ::operator new(c < kClasses ? c * kClassBytes : size);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    std::size_t c = (size + kClassBytes - 1) / kClassBytes;
    if (c < kClasses && g_free_blocks[c].size() < kKeepPerClass) {
        g_free_blocks[c].push_back(p);
        return;
    }
    ::operator delete(p);
}
#endif

void fail_null_ref(const char* type_name) {
    std::fprintf(stderr, "fatal: use of a none reference (%s)\n", type_name);
    std::abort();
}
} // namespace engine
