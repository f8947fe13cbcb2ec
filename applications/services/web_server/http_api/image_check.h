/// Whether a picture file can be drawn, found out before a drawing is accepted: the graphics
/// library reads only a file's header when it is given one, and a damage found while drawing would
/// leave the display blank after the request was answered.
#pragma once

#include <cstddef>
#include <optional>

struct ImageSize {
    size_t width;
    size_t height;
};

/// Reads the ".image" or PNG file at `path` through, without waiting for a writer that holds it,
/// and decodes a PNG. Gives the picture's size if the file is whole and sound, also when the size
/// exceeds `max` (such a file is not read further); nothing otherwise. Any thread.
std::optional<ImageSize> image_check_file(const char* path, ImageSize max);
