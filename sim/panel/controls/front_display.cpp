// The LED matrix.
#include "sim/device.h"
#include "sim/panel/panel.h"
#include "sim/panel/png.h"

namespace sim {
namespace {

// The matrix is taken as const, so these handlers can only read it. The picture is fetched anew
// for each request and not kept between them.
const Controls controls{[](Panel& panel, Device& device) {
    const LedMatrix& matrix = device.board.matrix;
    panel.property("front_powered", [&] { return matrix.powered(); });
    panel.property("front_lit", [&] { return matrix.lit(); });
    panel.on("GET /front.png", [&](const HttpRequest&) {
        return png_response(LedMatrix::kWidth, LedMatrix::kHeight, matrix.picture());
    });
}};

}  // namespace
}  // namespace sim
