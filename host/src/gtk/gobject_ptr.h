#pragma once

#include <glib-object.h>

#include <utility>

namespace rirozu::gtk {

// Owns one reference to a GObject.
template <typename T>
class GObjectPtr {
public:
    GObjectPtr() = default;
    // Adopts a reference the caller owns (a "transfer full" result).
    explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
    GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
        if (ptr_) g_object_ref(ptr_);
    }
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~GObjectPtr() {
        if (ptr_) g_object_unref(ptr_);
    }

    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

private:
    T* ptr_ = nullptr;
};

// Owns memory from g_malloc.
template <typename T>
struct GFreeDeleter {
    void operator()(T* p) const { g_free(p); }
};

}  // namespace rirozu::gtk
