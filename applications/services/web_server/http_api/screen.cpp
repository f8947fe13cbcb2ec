#include <mongoose.h>

#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/color.h"

namespace {

/// The front's pixels as they are; the back's at the four bits that it shows.
std::vector<uint8_t> take_frame(GuiDisplayId display) {
    const daxo::Record<Gui> gui{RECORD_GUI};
    std::vector<uint8_t> frame(gui_display_get_parameters(display)->buffer_size);
    {
        GuiLock lock{gui};
        memcpy(frame.data(), gui_display_get_frame_buffer(gui, display), frame.size());
    }
    if (display == GuiDisplayIdBack) {
        color_buf_l8_to_l4(frame.data(), frame.data(), frame.size());
        frame.resize(frame.size() / 2);
    }
    return frame;
}

std::string to_base64(std::span<const uint8_t> bytes) {
    std::string text((bytes.size() / 3 + 1) * 4 + 1, '\0');
    text.resize(mg_base64_encode(bytes.data(), bytes.size(), text.data(), text.size()));
    return text;
}

}  // namespace

bool http_api_streaming_single_frame_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const auto display = request.query("display", 1);
    if (display != "0" && display != "1") {
        http_reply_error(request.conn, 400, "Wrong display");
        return true;
    }
    http_reply(request.conn, 200, std::string{kHttpCorsHeaders} + "Content-Type: image/bmp\r\n",
               to_base64(take_frame(display == "0" ? GuiDisplayIdFront : GuiDisplayIdBack)));
    return true;
}
