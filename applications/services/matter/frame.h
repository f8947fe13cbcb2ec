/// The one record of the link's Matter channel.
#pragma once

#include "applications/services/matter/matter.h"

enum MatterIntercomFrameType : uint8_t {
    MatterIntercomFrameTypeInitialization,
    MatterIntercomFrameTypeBackendReady,
    MatterIntercomFrameTypeSwitchState,
    MatterIntercomFrameTypeSwitchStartupMode,
    MatterIntercomFrameTypeReset,
    MatterIntercomFrameTypeCommission,
    MatterIntercomFrameTypePairingCodes,
    MatterIntercomFrameTypeCommissionStatus,
    MatterIntercomFrameTypeFabricCountUpdate,
};

struct [[gnu::packed]] MatterCertificationDeclaration {
    uint8_t data[512];
    uint16_t length;
};

struct [[gnu::packed]] MatterInitialization {
    uint8_t hardware_version_num;
    char hardware_version_str[20];
    uint8_t padding;
    MatterCertificationDeclaration cd;
};

/// The texts come from the co-processor, and may lack their terminators.
struct [[gnu::packed]] MatterPairingCodes {
    uint8_t success;
    char qr_code[256];
    char manual_code[27];
};

struct [[gnu::packed]] MatterIntercomFrame {
    MatterIntercomFrameType type;
    uint8_t padding;
    union {
        MatterInitialization initialization;
        MatterPairingCodes codes;
        uint8_t value;  ///< The switch's state or start-up mode, a status, or a count.
    };
};
static_assert(sizeof(MatterIntercomFrame) == 538);
