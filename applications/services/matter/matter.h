/// The device as an on/off switch of a Matter network. The stack runs on the radio co-processor.
///
/// A call waits 5 s for room in the service's queue (`MatterStatusTimeout`). Subscribers run on the
/// service's thread, so they must not make calls: they post to a `Mailbox`.
#pragma once

#include <cstdint>
#include <ctime>

struct DaxoPubSub;
struct DaxoState;
struct Matter;

inline constexpr char RECORD_MATTER[] = "matter";

enum MatterStatus : uint8_t {
    MatterStatusOk,
    MatterStatusError,
    MatterStatusTimeout,
    MatterStatusFsError,
    MatterStatusBadConfig,
    MatterStatusUnprovisioned,  ///< The co-processor has no pairing codes to give.
};

enum MatterSwitchState : uint8_t {
    MatterSwitchStateUnknown,  ///< Until the co-processor's first report.
    MatterSwitchStateOff,
    MatterSwitchStateOn,
    MatterSwitchStateMax,
};

enum MatterSwitchStartupMode : uint8_t {
    MatterSwitchStartupModeOff,
    MatterSwitchStartupModeOn,
    MatterSwitchStartupModeToggle,
    MatterSwitchStartupModeLast,
};

enum MatterCommissioningStatus : uint8_t {
    MatterCommissioningStatusNeverStarted,
    MatterCommissioningStatusStarted,
    MatterCommissioningStatusComplete,
    MatterCommissioningStatusFailed,
};

enum MatterReboot : uint8_t {
    MatterRebootAutomatically,  ///< 2.5 s after `MatterEventTypeWillReboot`.
    MatterRebootManually,
};

/// Which certification declaration the device presents.
enum MatterCertificationType : uint8_t {
    MatterCertificationTypeProduction,
    MatterCertificationTypeDevelopment,
    MatterCertificationTypeProvisional,
    MatterCertificationTypeMax,  ///< None.
};

struct MatterCertificationConfig {
    MatterCertificationType wanted;
    MatterCertificationType actual;  ///< The first from `wanted` on that has a file.
};

struct MatterCommissionedFabrics {
    uint32_t count;
    MatterCommissioningStatus last_status;
    time_t last_status_at;  ///< The RTC's milliseconds; 0 before the first status.
};

struct MatterCommissioningInfo {
    char qr_code[256];
    char manual_code[27];
    uint32_t window_duration_s;
};

enum MatterEventType : uint8_t {
    MatterEventTypeCommissioning,
    MatterEventTypeFabricCountChanged,
    MatterEventTypeWillReboot,
};

struct MatterEvent {
    MatterEventType type;
    union {
        MatterCommissioningStatus commissioning_status;
        uint32_t fabric_count;
    };
};

/// Carries `MatterEvent`.
DaxoPubSub* matter_get_pubsub(Matter* matter);

/// The observable `MatterSwitchState`. It changes only when the co-processor reports it.
DaxoState* matter_get_switch_state(Matter* matter);

// These three return once the request is queued: Ok says nothing of its outcome.

MatterStatus matter_set_switch_state(Matter* matter, MatterSwitchState state);
MatterStatus matter_set_switch_startup_mode(Matter* matter, MatterSwitchStartupMode mode);

/// Leaves every fabric.
MatterStatus matter_factory_reset(Matter* matter, MatterReboot reboot);

// These two wait for the service, which waits up to 5 s for the co-processor.

/// Opens the commissioning window. The codes are secrets: do not log them.
MatterStatus matter_enable_commissioning(Matter* matter, MatterCommissioningInfo* info);
MatterStatus matter_get_commissioned_fabrics(Matter* matter, MatterCommissionedFabrics* fabrics);

/// What was found at start. Always Ok.
MatterStatus matter_get_certification_config(Matter* matter, MatterCertificationConfig* config);

/// Saves the wanted type, on the caller's thread, for the next start. Ok or `MatterStatusFsError`.
MatterStatus matter_set_certification_config(Matter* matter, MatterCertificationType type);
