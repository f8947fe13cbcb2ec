#include "applications/services/device_info/device_info.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

void cli_command_device_info(PipeSide*, DaxoString*, void*) {
    const daxo::Record<DeviceInfo> device_info(RECORD_DEVICE_INFO);
    device_info_query(device_info, cli_print_property, '_', nullptr);
}
