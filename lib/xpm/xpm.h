/// Decodes an image written as XPM2 text, in three steps: header, colours, pixels.
///
/// A format error is logged and gives false or null; after one in the first two steps the decoder
/// can only be freed. A step out of order stops the system. One thread at a time.
#pragma once

#include <cstddef>

struct Xpm;

enum XpmPixelFormat {
    XpmPixelFormatBGRA8888,  ///< Blue, green, red, alpha.
    XpmPixelFormatLA88,      ///< Luminance, alpha.
};

struct XpmHeaderData {
    unsigned width;            ///< 1 to 1024.
    unsigned height;           ///< 1 to 1024.
    unsigned colors_count;     ///< 1 to 256.
    unsigned chars_per_pixel;  ///< 1 to 10.
};

/// The text is not copied and must outlive the decoder.
Xpm* xpm_alloc(const char* xpm_string);
void xpm_free(Xpm* xpm);

/// True at once when this step has succeeded before.
bool xpm_decode_header(Xpm* xpm);

/// The limits above allow more pixels than the heap holds: apply your own before going on.
XpmHeaderData xpm_get_header_data(Xpm* xpm);

/// True at once when this step has succeeded before.
bool xpm_decode_colors(Xpm* xpm);

/// The rows without padding, in a buffer that the caller releases with `free`. `size`, if not
/// null, receives its length in bytes. May run again, in either format.
void* xpm_decode_pixels(Xpm* xpm, XpmPixelFormat format, size_t* size);
