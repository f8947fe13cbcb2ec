#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "lib/toolbox/tar_archive.h"

struct File;

namespace tar {

/// The plain bytes of an archive that is being read, whether its file is compressed or not.
class Source {
public:
    virtual ~Source() = default;

    /// Fills all of `data`, or fails.
    virtual bool read(std::span<uint8_t> data) = 0;

    /// Goes to the start or forward; a compressed source refuses anything else.
    virtual bool seek(uint32_t offset) = 0;

    /// Checks what follows the last entry, where the format has a checksum there.
    virtual bool verify_rest() = 0;
};

/// Reads from the start of an open file, which must outlive it. Null when the file does not begin
/// as `mode` says that it does.
std::unique_ptr<Source> make_source(File* file, TarOpenMode mode);

/// The mode that reads an open file, judged by its first bytes. Moves the file's position.
TarOpenMode detect_mode(File* file);

}  // namespace tar
