#include "lib/daxo/core/record.h"

#include <string>
#include <utility>

#include "lib/daxo/core/event_flag.h"
#include "lib/daxo/core/intrusive_list.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/task.h"
#include "lib/daxo/lock.h"

namespace {

enum DaxoRecordFlag : uint32_t {
    DaxoRecordFlagReady = 1,     ///< The record exists.
    DaxoRecordFlagReleased = 2,  ///< Every holder of the destroyed object has closed it.
};

/// A name that somebody has created or asked for.
struct Entry {
    explicit Entry(const char* record_name) : name(record_name) {}
    ~Entry() { daxo_event_flag_free(flags); }

    std::string name;
    DaxoEventFlag* flags = daxo_event_flag_alloc();
    DaxoThreadId owner = nullptr;
    void* object = nullptr;
    uint16_t holders = 0;
    uint16_t pending = 0;  ///< Holders of a destroyed object.
    uint16_t waiters = 0;  ///< Threads that use the entry outside the lock, and so keep it alive.
    daxo::ListLink<Entry> link;
};

DaxoMutex* mutex;
constinit daxo::IntrusiveList<Entry, &Entry::link> entries;

Entry* find(const char* name) {
    daxo_check(name);
    return entries.find([=](const Entry& entry) { return entry.name == name; });
}

Entry& find_or_add(const char* name) {
    if (Entry* entry = find(name)) return *entry;
    entries.push_back(*new Entry(name));
    return *entries.back();
}

void count_up(uint16_t& counter) {
    daxo_check(counter < UINT16_MAX);
    ++counter;
}

void stop_waiting(Entry& entry) {
    daxo_check(entry.waiters > 0, "Waiting count mismatch");
    --entry.waiters;
}

bool wait_for(Entry& entry, DaxoRecordFlag flag, uint32_t timeout) {
    const uint32_t result = daxo_event_flag_wait(entry.flags, flag, DaxoFlagNoClear, timeout);
    const bool seen = !(result & DaxoFlagError);
    daxo_check(seen || timeout != DaxoWaitForever);
    return seen;
}

}  // namespace

void daxo_record_init() {
    mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
}

void daxo_record_create(const char* name, void* object) {
    daxo_check(object);
    daxo::Lock lock(mutex);
    Entry& entry = find_or_add(name);
    daxo_check(!entry.object && entry.pending == 0);
    entry.owner = daxo::Task::current();
    entry.object = object;
    daxo_event_flag_set(entry.flags, DaxoRecordFlagReady);
}

void daxo_record_destroy(const char* name) {
    Entry* entry;
    bool held;
    {
        daxo::Lock lock(mutex);
        entry = find(name);
        daxo_check(entry && entry->object && entry->owner == daxo::Task::current());
        daxo_event_flag_clear(entry->flags, DaxoRecordFlagReady | DaxoRecordFlagReleased);
        entry->owner = nullptr;
        entry->object = nullptr;
        entry->pending = std::exchange(entry->holders, 0);
        held = entry->pending > 0;
        count_up(entry->waiters);
    }
    if (held) wait_for(*entry, DaxoRecordFlagReleased, DaxoWaitForever);

    daxo::Lock lock(mutex);
    stop_waiting(*entry);
    if (!entry->object && entry->waiters == 0) {
        entries.remove(*entry);
        delete entry;
    }
}

void* daxo_record_open(const char* name) {
    return daxo_record_open_ex(name, DaxoWaitForever);
}

void* daxo_record_open_ex(const char* name, uint32_t timeout) {
    const uint32_t start = daxo_get_tick();
    Entry* entry;
    {
        daxo::Lock lock(mutex);
        entry = &find_or_add(name);
        count_up(entry->waiters);
    }

    // The record may be destroyed again between its flag and the lock.
    for (;;) {
        const bool ready = wait_for(*entry, DaxoRecordFlagReady, daxo::time_left(start, timeout));
        daxo::Lock lock(mutex);
        if (ready && !entry->object) continue;

        stop_waiting(*entry);
        if (entry->object) count_up(entry->holders);
        return entry->object;
    }
}

void daxo_record_close(const char* name) {
    daxo::Lock lock(mutex);
    Entry* entry = find(name);
    daxo_check(entry);
    if (entry->pending == 0) {
        daxo_check(entry->holders > 0, "Closed more times than opened");
        --entry->holders;
    } else if (--entry->pending == 0) {
        daxo_event_flag_set(entry->flags, DaxoRecordFlagReleased);
    }
}

bool daxo_record_exists(const char* name) {
    daxo::Lock lock(mutex);
    const Entry* entry = find(name);
    return entry && entry->object;
}
