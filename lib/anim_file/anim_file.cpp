/*
 * Plays an animation file section by section into a pixel buffer that the caller provides. Opening
 * a file checks memory, creates the decoder and selects the default section; the caller then sets
 * the output before asking for frames. Each request for a frame moves the position if the current
 * one is already loaded, reads and decodes it, and reports flags about what happened. With the
 * optional viewport, frames are decoded into an internal picture and a window of it is cut into
 * the output; without it they go straight there.
 */
#include "lib/anim_file/anim_file.h"

#include <cmath>
#include <memory>
#include <utility>

#include "lib/anim_file/anim_error.h"
#include "lib/anim_file/anim_source.h"
#include "lib/anim_file/viewport.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr float kNegligibleOffset = 0.001f;

struct Range {
    AnimFileSection section;
    AnimFilePlayFlag flags;
};

}  // namespace

struct AnimFile {
    explicit AnimFile(Storage* storage) : source_(storage) {}

    bool open(const char* path, AnimFileOption options);
    AnimFileInfo info() const;
    void set_output(size_t width, size_t height, uint8_t* buffer);
    bool request(std::string_view section_name, AnimFilePlayFlag flags);
    AnimFileFrameInfo next_frame();
    void set_offset(float x, float y);
    // Without a viewport the whole output is covered, as its size must then equal the file's.
    DspArea covered() {
        return viewport_ ? viewport_->reach(output_) : DspArea{0, 0, output_.width, output_.height};
    }

private:
    void start(Range range, AnimFileFrameFlag reason);
    bool advance();
    bool render(uint32_t offset);

    bool at_last_frame() const { return index_ == active_.section.end; }

    anim::Source source_;
    std::optional<anim::FrameDecoder> decoder_;
    std::optional<anim::Viewport> viewport_;
    DspImageBuffer output_{};

    Range active_{};
    // Holds one request at most: a later one replaces it, and starting any range clears it.
    std::optional<Range> pending_;
    // Gathers the reasons for starts until a frame is delivered, so that a switch made between two
    // calls is still reported.
    AnimFileFrameFlag unreported_ = AnimFileFrameFlagNone;

    // The position. It is ahead of what is loaded until its frame has been read.
    uint32_t index_ = 0;
    uint32_t offset_ = 0;
    // Empty until a frame has been read. Comparing it with offset_ tells whether the position
    // still has to be loaded.
    std::optional<uint32_t> loaded_offset_;
    size_t loaded_bytes_ = 0;
};

bool AnimFile::open(const char* path, AnimFileOption options) {
    if (!source_.open(path)) return false;

    const AnimFileHeader& header = source_.header();
    const bool with_viewport = options == AnimFileOptionIntermediateInternalBuffer;
    // The caller's next step is to allocate the output, and it has no way to back out of that.
    const size_t output_bytes = sizeof(Color) * header.width * header.height;
    const size_t viewport_bytes =
        with_viewport ? anim::Viewport::memory_needed(header.width, header.height) : 0;
    // The three needs are added up and checked at once, before anything is allocated, because each
    // might fit alone but not together with the others.
    if (!memmgr_can_allocate(anim::FrameDecoder::memory_needed(header) + viewport_bytes +
                             output_bytes)) {
        return anim::fail("No memory for the frame buffers");
    }
    decoder_.emplace(header);
    if (with_viewport) viewport_.emplace(header.width, header.height);
    // Leaves the first frame of the default section due, with its switch flag waiting. A file
    // without that section fails to open.
    return request(kAnimFileDefaultSection, AnimFilePlayFlagNone);
}

AnimFileInfo AnimFile::info() const {
    const AnimFileHeader& header = source_.header();
    return {header.width, header.height, header.fps, header.frame_count};
}

void AnimFile::set_output(size_t width, size_t height, uint8_t* buffer) {
    const AnimFileHeader& header = source_.header();
    // A viewport can cut a smaller window from the picture. Without one the decoder writes whole
    // frames into the output, so a different size would not fit them.
    daxo_check(viewport_ ? width <= header.width && height <= header.height
                         : width == header.width && height == header.height);
    output_ = {buffer, width, width, height, sizeof(Color)};
}

bool AnimFile::request(std::string_view section_name, AnimFilePlayFlag flags) {
    const std::optional<AnimFileSection> section = source_.find_section(section_name);
    if (!section) return false;

    // On the last frame there is nothing left to finish, so the new section starts at once even
    // with this flag.
    if ((flags & AnimFilePlayFlagFinishCurrent) && !at_last_frame()) {
        pending_ = {*section, flags};
    } else {
        start({*section, flags}, AnimFileFrameFlagSwitchToRequested);
    }
    return true;
}

// The range is taken by value, since callers pass *pending_ and active_, and both are changed
// here.
void AnimFile::start(Range range, AnimFileFrameFlag reason) {
    active_ = range;
    pending_.reset();
    index_ = range.section.start;
    offset_ = range.section.frame_offs;
    unreported_ |= reason;
}

/// Moves the position to the frame that is due; false when there is none.
bool AnimFile::advance() {
    // A position not loaded yet is itself the frame due, as after a start or a failed read. Past
    // this line loaded_bytes_ belongs to the frame at offset_.
    if (loaded_offset_ != offset_) return true;

    if (!at_last_frame()) {
        index_++;
        // Frames of a section lie one after the other: a frame of 40 bytes at offset 100 puts the
        // next at 140. The size is known only once the frame has been read.
        offset_ += loaded_bytes_;
    } else if (pending_) {
        start(*pending_, AnimFileFrameFlagSwitchToRequested);
    } else if (active_.flags & AnimFilePlayFlagLoop) {
        // A waiting request was looked at before this, so it wins over looping; otherwise a
        // looping section would never give way.
        start(active_, AnimFileFrameFlagLooping);
    } else {
        return false;
    }
    return true;
}

AnimFileFrameInfo AnimFile::next_frame() {
    daxo_check(output_.first_pixel);
    const size_t index = index_;

    AnimFileFrameFlag flags = AnimFileFrameFlagFinished;
    if (advance()) {
        // Returns before the exchange below, so a pending reason is kept for the next frame that
        // succeeds.
        if (!render(offset_)) return {AnimFileFrameFlagError, index};
        flags = at_last_frame() ? AnimFileFrameFlagLast : AnimFileFrameFlagNone;
    }
    return {flags | std::exchange(unreported_, AnimFileFrameFlagNone), index};
}

bool AnimFile::render(uint32_t offset) {
    AnimFileFrameHeader frame;
    // On a failed read the loaded state stays as it was, and the next call tries the same position
    // again.
    if (!source_.read_frame(offset, frame, *decoder_)) return false;
    // Loaded even if it does not decode: reading it again would not help.
    loaded_offset_ = offset;
    loaded_bytes_ = frame.frame_bytes();

    const anim::Picture output = {reinterpret_cast<Color*>(output_.first_pixel), output_.stride};
    if (!decoder_->decode(frame, viewport_ ? viewport_->picture() : output)) return false;
    if (viewport_) viewport_->cut(output_);
    return true;
}

void AnimFile::set_offset(float x, float y) {
    if (viewport_) {
        viewport_->set_offset(x, y);
        // Cuts the window anew from the picture already decoded, without reading the file. Before
        // the first frame there is nothing to cut.
        if (loaded_offset_) viewport_->cut(output_);
    } else {
        daxo_check(std::abs(x) <= kNegligibleOffset && std::abs(y) <= kNegligibleOffset);
        // With no internal picture to cut from, the loaded frame is read and decoded again into
        // the output. Its offset is used, not the position, which may already be ahead.
        if (loaded_offset_) render(*loaded_offset_);
    }
}

AnimFile* anim_file_alloc(Storage* storage, const char* path, AnimFileOption options) {
    daxo_check(storage && path && options < AnimFileOptionMAX);
    auto anim = std::make_unique<AnimFile>(storage);
    // On failure the unique_ptr deletes the half-opened object and the caller gets null; on
    // success ownership passes to the caller, who ends it with anim_file_free.
    return anim->open(path, options) ? anim.release() : nullptr;
}

void anim_file_free(AnimFile* anim) {
    daxo_check(anim);
    delete anim;
}

AnimFileInfo anim_file_info(const AnimFile* anim) {
    daxo_check(anim);
    return anim->info();
}

void anim_file_set_out_buf(AnimFile* anim, size_t width, size_t height, uint8_t* buffer) {
    daxo_check(anim && buffer);
    anim->set_output(width, height, buffer);
}

bool anim_file_set_section(AnimFile* anim, AnimFilePlayFlag flags, const char* name) {
    daxo_check(anim && name);
    return anim->request(name, flags);
}

AnimFileFrameInfo anim_file_frame(AnimFile* anim) {
    daxo_check(anim);
    return anim->next_frame();
}

void anim_file_set_offset(AnimFile* anim, float x, float y) {
    daxo_check(anim);
    anim->set_offset(x, y);
}

DspArea anim_file_get_covered(AnimFile* anim) {
    daxo_check(anim);
    return anim->covered();
}
