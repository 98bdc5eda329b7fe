// Base of every engine object, and Ref<T>: a weak handle that reads as none once its object is gone.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace engine {

class Object;

namespace detail {
// Every live object owns one slot; the slot's generation changes when the object dies, so old
// handles can tell. Main thread only.
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// Constant-initialised, so it exists before any object; read inline on every handle check.
inline std::vector<Slot> g_slots;
inline std::vector<Slot>& slots() { return g_slots; }
std::uint32_t acquire_slot(Object* obj);
void release_slot(std::uint32_t index);
} // namespace detail

class Object {
public:
    Object() : slot_(detail::acquire_slot(this)), generation_(detail::slots()[slot_].generation) {}
    // A copy is a new object with a new identity.
    Object(const Object&) : Object() {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() { detail::release_slot(slot_); }

    // Boards create and drop hundreds of objects and components in one frame: size-class free
    // lists keep that off the general allocator (main thread only, like every scene object).
#if !defined(__SANITIZE_ADDRESS__)
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
#endif

    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    bool pending_destroy() const { return pending_destroy_; }

private:
    friend class GameObject;
    friend class Engine;
    friend class Component;
    std::uint32_t slot_;
    std::uint32_t generation_;
    bool pending_destroy_ = false;
};

// Weak handle. `if (ref)` is false when the object was never set or its destruction took effect.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T& obj) : ptr_(&obj), slot_(obj.slot()), generation_(obj.generation()) {}
    Ref(T* obj) {
        if (obj) *this = Ref(*obj);
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!ptr_) return nullptr;
        const auto& s = detail::slots()[slot_];
        return s.generation == generation_ ? ptr_ : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return checked(); }
    T& operator*() const { return *checked(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return get() == o.get();
    }
    bool operator==(const T* o) const { return get() == o; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    void reset() { *this = Ref(); }

private:
    T* checked() const;
    T* ptr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

[[noreturn]] void fail_null_ref(const char* type_name);

template <class T>
T* Ref<T>::checked() const {
    T* p = get();
    if (!p) fail_null_ref(typeid(T).name());
    return p;
}

} // namespace engine
