/// Private to the runtime, which cannot stand on the helpers that stand on it.
#pragma once

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/mutex.h"

namespace daxo {

/// Holds a mutex for its scope. Not getting it in time stops the system.
class [[nodiscard]] Held {
public:
    explicit Held(DaxoMutex* mutex, uint32_t timeout = DaxoWaitForever) : mutex_(mutex) {
        daxo_check(daxo_mutex_acquire(mutex, timeout) == DaxoStatusOk);
    }
    ~Held() { daxo_mutex_release(mutex_); }

    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    DaxoMutex* mutex_;
};

}  // namespace daxo
