#include "lib/daxo/core/event_flag.h"

#include <FreeRTOS.h>

#include <event_groups.h>
#include <timers.h>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/event_loop_link.h"
#include "lib/daxo/core/kernel.h"
#include "lib/daxo/core/task.h"

namespace {
constexpr uint32_t kAllBits = 0x00FFFFFF;
}

struct DaxoEventFlag {
    bool has_content() { return daxo_event_flag_get(this) != 0; }
    bool has_room() { return daxo_event_flag_get(this) != kAllBits; }

    StaticEventGroup_t group;
    DaxoEventLoopLink link;
};

const DaxoEventLoopContract daxo_event_flag_event_loop_contract =
    kEventLoopContractOf<DaxoEventFlag>;

namespace {

/// The kernel cannot change an event group in an interrupt, so the timer thread does. The event
/// loop hears of it then too: told any earlier, it would find no change and go back to sleep.
template <uint32_t (*kChange)(DaxoEventFlag*, uint32_t)>
bool defer(DaxoEventFlag* event_flag, uint32_t flags) {
    const auto change = [](void* object, uint32_t bits) {
        kChange(static_cast<DaxoEventFlag*>(object), bits);
    };
    return xTimerPendFunctionCallFromISR(change, event_flag, flags, daxo::WokenFlag());
}

}  // namespace

DaxoEventFlag* daxo_event_flag_alloc() {
    daxo_check(!cpu_in_interrupt());
    auto* event_flag = new DaxoEventFlag;
    daxo_check(xEventGroupCreateStatic(&event_flag->group) == &event_flag->group);
    return event_flag;
}

void daxo_event_flag_free(DaxoEventFlag* event_flag) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(event_flag && event_flag->link.unused());
    vEventGroupDelete(&event_flag->group);
    delete event_flag;
}

uint32_t daxo_event_flag_set(DaxoEventFlag* event_flag, uint32_t flags) {
    daxo_check(event_flag && flags <= kAllBits);
    if (daxo_kernel_is_irq_or_masked()) {
        return defer<daxo_event_flag_set>(event_flag, flags) ? flags : DaxoFlagErrorResource;
    }

    daxo::SchedulerLock lock;
    const uint32_t after = xEventGroupSetBits(&event_flag->group, flags);
    if (after & flags) daxo_event_loop_link_notify(&event_flag->link, DaxoEventLoopEventIn);
    return after;
}

uint32_t daxo_event_flag_clear(DaxoEventFlag* event_flag, uint32_t flags) {
    daxo_check(event_flag && flags <= kAllBits);
    if (daxo_kernel_is_irq_or_masked()) {
        const uint32_t before = daxo_event_flag_get(event_flag);
        return defer<daxo_event_flag_clear>(event_flag, flags) ? before : DaxoFlagErrorResource;
    }

    daxo::CriticalSection critical;
    const uint32_t before = xEventGroupClearBits(&event_flag->group, flags);
    if (before & flags) daxo_event_loop_link_notify(&event_flag->link, DaxoEventLoopEventOut);
    return before;
}

uint32_t daxo_event_flag_get(DaxoEventFlag* event_flag) {
    daxo_check(event_flag);
    return daxo_kernel_is_irq_or_masked() ? xEventGroupGetBitsFromISR(&event_flag->group)
                                          : xEventGroupGetBits(&event_flag->group);
}

uint32_t daxo_event_flag_wait(DaxoEventFlag* event_flag, uint32_t flags, uint32_t options,
                              uint32_t timeout) {
    daxo_check(!daxo_kernel_is_irq_or_masked());
    daxo_check(event_flag && flags <= kAllBits);

    const uint32_t seen =
        xEventGroupWaitBits(&event_flag->group, flags, !(options & DaxoFlagNoClear),
                            (options & DaxoFlagWaitAll) != 0, timeout);
    if (!daxo::flags_satisfy(seen, flags, options)) return daxo::flags_unavailable(timeout);
    daxo_event_loop_link_notify(&event_flag->link, DaxoEventLoopEventOut);
    return seen;
}
