#pragma once

#include "applications/services/vesk_timer/vesk_timer.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

void device_info_on_system_start();
void network_on_system_start();

namespace test {

/// Starts the timer service and those that it waits for, but no screens and no apps. Storage may be
/// running already.
inline VeskTimer* start_timer_service() {
    start_storage();
    for (const char* service : {"intercom", "usb_srv", "device_name", "wifi", "mqtt", "matter",
                                "status_lights", "vesk_timer"}) {
        start_service(service);
    }
    device_info_on_system_start();
    network_on_system_start();
    return static_cast<VeskTimer*>(daxo_record_open(RECORD_VESK_TIMER));
}

}  // namespace test
