#include "applications/services/intercom/handshake.h"

#include <algorithm>

#include "applications/services/intercom/deadline.h"
#include "applications/services/intercom/intercom.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "targets/k21/daxo_hal/daxo_hal_serial.h"

namespace {

using intercom::Deadline;

constexpr char kTag[] = "IntercomSync";
constexpr daxo::Milliseconds kBudget = 2s;

/// By how many the low samples of CTS must outnumber the high ones. The line may flutter while the
/// co-processor sets its pins up.
constexpr int kPresenceLead = 10;

bool await_presence(DaxoHalSerialHandle* serial, const Deadline& deadline) {
    int lead = 0;
    while (!deadline.passed()) {
        const bool high = daxo_hal_serial_get_pin_state(serial, DaxoHalSerialPinCts);
        lead = std::max(0, high ? lead - 1 : lead + 1);
        if (lead >= kPresenceLead) return true;
        daxo_delay_tick(daxo_ms_to_ticks(1));
    }
    return false;
}

bool exchange(DaxoHalSerialHandle* serial, uint8_t byte, const Deadline& deadline) {
    if (daxo_hal_serial_tx(serial, &byte, 1, deadline.left().count()) != 1) return false;
    if (!daxo_hal_serial_tx_wait_complete(serial, deadline.left().count())) return false;
    while (!deadline.passed()) {
        if (daxo_hal_serial_rx_available(serial) && daxo_hal_serial_rx(serial) == byte) return true;
    }
    return false;
}

}  // namespace

const char* intercom_get_version_string() {
    return version_get_githash(version_get());
}

void intercom_reset_other_side() {
    daxo_hal_power_reset_917(false);
}

bool intercom_sync_serial(DaxoHalSerialHandle* serial) {
    const Deadline deadline{kBudget};
    if (!await_presence(serial, deadline)) {
        DAXO_LOG_E(kTag, "No presence signal from the other side");
        return false;
    }
    for (const char character : std::string_view{intercom_get_version_string()}) {
        if (!exchange(serial, static_cast<uint8_t>(character), deadline)) {
            DAXO_LOG_E(kTag, "Handshake failure, possible version mismatch");
            return false;
        }
    }
    return true;
}
