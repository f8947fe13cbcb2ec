#pragma once

#include "lib/daxo/core/record.h"
#include "lib/daxo/owned.h"

namespace daxo {

/// An open record: the constructor waits until it exists, the destructor closes it.
template <typename T>
class Record : Pinned {
public:
    explicit Record(const char* name)
        : name_(name), object_(static_cast<T*>(daxo_record_open(name))) {}
    ~Record() { daxo_record_close(name_); }

    operator T*() const { return object_; }
    T* operator->() const { return object_; }
    T* get() const { return object_; }

private:
    const char* name_;
    T* object_;
};

}  // namespace daxo
