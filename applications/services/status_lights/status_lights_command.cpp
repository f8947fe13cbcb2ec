#include "applications/services/status_lights/status_lights.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

namespace {

bool read_channel(DaxoString* args, uint8_t& channel) {
    int value;
    if (!args_read_int_and_trim(args, &value) || value < 0 || value > UINT8_MAX) return false;
    channel = static_cast<uint8_t>(value);
    return true;
}

}  // namespace

void status_lights_cli_command(PipeSide*, DaxoString* args, void*) {
    Color color{.a = UINT8_MAX};
    if (!read_channel(args, color.r) || !read_channel(args, color.g) ||
        !read_channel(args, color.b)) {
        printf("Usage:\r\nstatus_lights <0-255> <0-255> <0-255>\r\n");
        return;
    }
    const daxo::Record<StatusLights> lights{RECORD_STATUS_LIGHTS};
    if (status_lights_run_preset(lights, StatusLightsPresetStaticColor, color) !=
        StatusLightsStatusOk) {
        printf("Failed to set status lights color\r\n");
    }
}
