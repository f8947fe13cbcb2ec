// What a co-processor's boot loader answers the Kermit sender, in chunks as the port delivers them.
// The first byte sizes the image; the rest is the answer, cut into chunks at each 0xFF.
#include "lib/toolbox/kermit.h"

#include <algorithm>
#include <cstring>

namespace {

struct Image {
    size_t left;
};

size_t read_image(void* context, uint8_t* buffer, size_t length) {
    auto* image = static_cast<Image*>(context);
    const size_t count = std::min(length, image->left);
    memset(buffer, 'x', count);
    image->left -= count;
    return count;
}

size_t send_all(void*, const uint8_t*, size_t length) {
    return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Image image{size_t{data[0]} * 97};
    const KermitIo io{read_image, send_all};
    Kermit* kermit = kermit_alloc(&io, &image);
    if (kermit_start(kermit, 2)) {
        const uint8_t* chunk = data + 1;
        const uint8_t* end = data + size;
        while (chunk < end) {
            const uint8_t* cut = std::find(chunk, end, 0xFF);
            if (cut > chunk && !kermit_feed_serial_data(kermit, chunk, size_t(cut - chunk))) break;
            chunk = cut + (cut < end);
        }
    }
    kermit_free(kermit);
    return 0;
}
