/// Plays an ".anim" file frame by frame into the caller's pixel buffer.
///
/// A reader has no lock: one thread at a time. Its calls wait for the storage service. A problem
/// with the file is logged and reported in the result; a null argument stops the system.
#pragma once

#include "lib/daxo/core/base.h"
#include "lib/toolbox/dsp.h"

struct AnimFile;
struct Storage;

struct AnimFileInfo {
    size_t width;
    size_t height;
    size_t fps;
    size_t frames;
};

enum AnimFileOption : uint8_t {
    AnimFileOptionNone = 0,
    /// Keeps a copy of the picture, so that the output can be a smaller, shifted window on it.
    AnimFileOptionIntermediateInternalBuffer = 1,
    AnimFileOptionMAX = 2,
};

enum AnimFilePlayFlag : uint8_t {
    AnimFilePlayFlagNone = 0,
    AnimFilePlayFlagFinishCurrent = 1 << 0,  ///< Starts when the current section has ended.
    AnimFilePlayFlagLoop = 1 << 1,
};
DAXO_FLAGS(AnimFilePlayFlag);

enum AnimFileFrameFlag : uint8_t {
    AnimFileFrameFlagNone = 0,
    /// Comes alone. A frame that could not be read is tried again; one that could not be decoded
    /// is skipped.
    AnimFileFrameFlagError = 1 << 0,
    AnimFileFrameFlagLast = 1 << 1,               ///< The section's last frame was drawn.
    AnimFileFrameFlagFinished = 1 << 2,           ///< The section is over; nothing was drawn.
    AnimFileFrameFlagLooping = 1 << 3,            ///< The section started again.
    AnimFileFrameFlagSwitchToRequested = 1 << 4,  ///< A requested section started.
    AnimFileFrameFlagNoChange = 1 << 5,           ///< Never set by the reader.
};
DAXO_FLAGS(AnimFileFrameFlag);

struct AnimFileFrameInfo {
    AnimFileFrameFlag flags;
    /// The position before the call: the frame shown last, or the first of a section just selected.
    size_t index;
};

/// Opens the file, keeps it open and selects the section "default", to be played once. Null when
/// the file is missing, being written, malformed, or too large for the free memory.
AnimFile* anim_file_alloc(Storage* storage, const char* path, AnimFileOption options);
void anim_file_free(AnimFile* anim);

AnimFileInfo anim_file_info(const AnimFile* anim);

/// Must come before the first frame. `buffer` stays the caller's and holds `width` x `height`
/// pixels of blue, green, red and alpha.
///
/// With the intermediate buffer the size is at most the animation's. Without, it is exactly that,
/// and `buffer` must keep its content between frames, which store only what changes.
void anim_file_set_out_buf(AnimFile* anim, size_t width, size_t height, uint8_t* buffer);

/// False when there is no such section. Of two with one name the later counts.
bool anim_file_set_section(AnimFile* anim, AnimFilePlayFlag flags, const char* name);

/// Draws the next frame. Allocates nothing.
AnimFileFrameInfo anim_file_frame(AnimFile* anim);

/// Moves the picture right and down in the output, by fractions of a pixel too, and redraws it.
/// Anything but (0, 0) needs the intermediate buffer.
void anim_file_set_offset(AnimFile* anim, float x, float y);

/// The part of the output that the picture may cover at its offset; the rest stays transparent.
/// Without the intermediate buffer, all of the output.
DspArea anim_file_get_covered(AnimFile* anim);
