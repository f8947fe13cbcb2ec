// The records of the archives that app packages and update resources arrive in.
#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/toolbox/tar/header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tar::Header header;
    memset(&header, 0, sizeof header);
    memcpy(&header, data, std::min(size, sizeof header));
    if (header.is_end()) return 0;
    const std::optional<tar::Entry> entry = header.decode();
    if (!entry) return 0;
    daxo_check(entry->name.size() <= sizeof header.prefix + 1 + sizeof header.name);
    // What was read writes back into a record that reads the same.
    tar::Header again;
    if (entry->size <= UINT32_MAX &&
        again.encode(entry->name, uint32_t(entry->size), entry->type)) {
        const std::optional<tar::Entry> reread = again.decode();
        daxo_check(reread && reread->name == entry->name && reread->size == entry->size);
    }
    return 0;
}
