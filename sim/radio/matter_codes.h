/// Matter's onboarding codes, for a device with the standard's test vendor and product ids.
#pragma once

#include <cstdint>
#include <string>

namespace sim {

/// "MT:" and 19 characters.
std::string matter_qr_code(uint32_t passcode);

/// Eleven digits.
std::string matter_manual_code(uint32_t passcode);

}  // namespace sim
