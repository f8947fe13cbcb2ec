// The page that shows the device. The build joins the files of sim/panel/page/ into one.
#include <openssl/evp.h>

#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

constexpr char kPage[] =
#include "panel_page.inc"
    ;

using WallClock = std::chrono::steady_clock;
constexpr WallClock::duration kUpdateInterval = 15ms;

std::string base64(std::span<const uint8_t> bytes) {
    std::string text((bytes.size() + 2) / 3 * 4, '\0');
    EVP_EncodeBlock(reinterpret_cast<uint8_t*>(text.data()), bytes.data(), bytes.size());
    return text;
}

/// Server-sent events for one page: `board`, and the pixels of `front` and `back` if they are new.
/// A request for each frame would cost the browser more than drawing it does.
class Updates {
public:
    Updates(const Panel& panel, const Board& board) : panel_(panel), board_(board) {}

    std::string operator()() {
        if (WallClock::now() < due_) return {};
        due_ = WallClock::now() + kUpdateInterval;

        std::string event = "data: {\"board\":" + panel_.answer("GET", "/board").body;
        event.pop_back();  // Its line end would end the field.
        event += member_if_new("front", board_.matrix.picture(), front_);
        event += member_if_new("back", board_.oled.picture(), back_);
        return event + "}\n\n";
    }

private:
    using Pixels = std::vector<uint8_t>;

    static std::string member_if_new(const std::string& name, Pixels pixels, Pixels& sent) {
        if (pixels == sent) return {};
        sent = std::move(pixels);
        return ",\"" + name + "\":\"" + base64(sent) + '"';
    }

    const Panel& panel_;
    const Board& board_;
    WallClock::time_point due_{};
    Pixels front_;
    Pixels back_;
};

const Controls controls{[](Panel& panel, Device& device) {
    panel.on("GET /", [](const HttpRequest&) {
        return HttpResponse{200, "text/html; charset=utf-8", kPage};
    });
    panel.on("GET /updates", [&](const HttpRequest&) {
        return HttpResponse{200, "text/event-stream", "retry: 500\n\n",
                            Updates(panel, device.board)};
    });
}};

}  // namespace
}  // namespace sim
