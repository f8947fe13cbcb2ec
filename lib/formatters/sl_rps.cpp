/*
 * Prints the two ids as unpadded hex run together, then dotted decimals with `security` placed
 * before `patch`.
 */
#include "lib/formatters/sl_rps.h"

#include "lib/daxo/daxo.h"

void sl_rps_format_nwp_version(DaxoString* string, const SlRpsNwpVersion* data) {
    daxo_check(string && data);
    daxo_string_printf(string, "%x%x.%u.%u.%u.%u.%u.%u", data->chip_id, data->rom_id, data->major,
                       data->minor, data->security, data->patch, data->customer_id, data->build);
}
