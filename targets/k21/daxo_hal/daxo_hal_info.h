/// The hardware layer's share of the device information.
#pragma once

#include <cstdint>

#include "lib/toolbox/property.h"

/// Passes the build's and the identity's properties to `out`, their key parts joined by `sep`.
void daxo_hal_info_get(PropertyValueCallback out, char sep, void* context);

void daxo_hal_info_get_api_version(uint16_t* major, uint16_t* minor);
