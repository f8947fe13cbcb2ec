// The chunks of the QOI frames in animation files and images from the card.
#include "lib/anim_file/qoi.h"

#include <vector>

#include "lib/daxo/core/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes size the picture, within the matrix and the OLED.
    std::vector<Color> out(size_t(data[0] % 161) * (data[1] % 81));
    anim::QoiDecoder decoder;
    const std::optional<size_t> pixels = decoder.decode({data + 2, size - 2}, out);
    daxo_check(!pixels || *pixels <= out.size());
    return 0;
}
