#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "applications/services/storage/storage.h"
#include "lib/anim_file/anim_format.h"
#include "lib/anim_file/frame_decoder.h"
#include "lib/daxo/owned.h"

namespace anim {

/// An open ".anim" file whose header and sections have been checked.
class Source {
public:
    explicit Source(Storage* storage) : file_(storage_file_alloc(storage)) {}

    /// The rest may be used only after this has succeeded.
    bool open(const char* path);

    const AnimFileHeader& header() const { return header_; }

    std::optional<AnimFileSection> find_section(std::string_view name) const;

    /// Reads the frame at a file offset into the decoder's buffers.
    bool read_frame(uint32_t offset, AnimFileFrameHeader& frame, FrameDecoder& decoder);

private:
    bool read_header();
    bool read_sections();
    bool read(void* buffer, size_t size);

    daxo::Owned<File, storage_file_free> file_;
    AnimFileHeader header_{};
    std::vector<char> sections_;
};

}  // namespace anim
