/// Ownership of what the firmware hands out as `_alloc` and `_free`.
///
///     daxo::Owned<File, storage_file_free> file{storage_file_alloc(storage)};
///     storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING);
#pragma once

#include <string_view>
#include <utility>

#include "lib/daxo/core/string.h"

namespace daxo {

/// A base for classes whose address others hold.
struct Pinned {
    Pinned() = default;
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;
};

/// Calls `Free` on its handle, if it has one. Converts to the handle, so it is passed as one.
template <typename T, auto Free>
class Owned {
public:
    constexpr Owned() = default;
    explicit Owned(T* handle) : handle_(handle) {}
    Owned(Owned&& other) : handle_(other.release()) {}
    ~Owned() { reset(); }

    Owned& operator=(Owned&& other) {
        reset(other.release());
        return *this;
    }

    operator T*() const { return handle_; }
    T* operator->() const { return handle_; }
    T* get() const { return handle_; }

    [[nodiscard]] T* release() { return std::exchange(handle_, nullptr); }

    void reset(T* handle = nullptr) {
        if (T* old = std::exchange(handle_, handle)) Free(old);
    }

private:
    T* handle_ = nullptr;
};

/// A `DaxoString` for the calls that take one.
class String : public Owned<DaxoString, daxo_string_free> {
public:
    String() : Owned(daxo_string_alloc()) {}
    explicit String(DaxoString* adopted) : Owned(adopted) {}
    explicit String(const char* text) : Owned(daxo_string_alloc_set_str(text)) {}

    const char* c_str() const { return daxo_string_get_cstr(get()); }
    std::string_view view() const { return {c_str(), daxo_string_size(get())}; }
};

/// Runs a function when the scope ends: `daxo::Finally close{[&] { fclose(file); }};`
template <typename Function>
class [[nodiscard]] Finally : Pinned {
public:
    explicit Finally(Function function) : function_(std::move(function)) {}
    ~Finally() { function_(); }

private:
    Function function_;
};

}  // namespace daxo
