#include "applications/services/state_publisher/screen_streamer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/color.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/rle.h"

namespace {

constexpr uint32_t kFrameHashSeed = 0x12345678;
constexpr uint32_t kStreamerStack = 1024;

enum Message : uint8_t {
    MSG_STOP,
    MSG_OUTPUTS_CHANGED,
};

struct DisplayFormat {
    ScreenStreamerPixelFormat pixel_format;
    uint32_t width;
    uint32_t height;
    size_t image_size;  ///< Of the converted picture, in bytes.
    size_t rle_block;   ///< Bytes of one pixel, or of two at four bits.
};

constexpr std::array<DisplayFormat, GuiDisplayIdMax> kFormats = {{
    {ScreenStreamerPixelFormatR8G8B8, 72, 16, 72 * 16 * 3, 3},
    {ScreenStreamerPixelFormatL4, 160, 80, 160 * 80 / 2, 2},
}};

const DisplayFormat& format_of(GuiDisplayId display) {
    daxo_check(display < GuiDisplayIdMax);
    return kFormats[display];
}

/// The buffers that one grab goes through.
struct FrameData {
    explicit FrameData(GuiDisplayId display)
        : display_id(display),
          format(format_of(display)),
          conversion_buf(new uint8_t[format.image_size]),
          compression_buf(new uint8_t[format.image_size]) {}

    GuiDisplayId display_id;
    const DisplayFormat& format;
    std::unique_ptr<uint8_t[]> conversion_buf;
    std::unique_ptr<uint8_t[]> compression_buf;
};

struct Output {
    bool is_valid;
    uint32_t frame_interval_ms;
    int64_t last_frame_timestamp_ms;
    uint32_t last_hash;
    bool last_frame_skipped;
};

int64_t now_ms() {
    return static_cast<int64_t>(daxo_get_uptime_ms());
}

/// A last frame time that puts the next frame due at once, also while the uptime is below the
/// interval.
constexpr int64_t kLongAgoMs = INT64_MIN / 2;

}  // namespace

struct ScreenStreamer {
    ScreenStreamer(GuiDisplayId display, Gui* gui, ScreenStreamerFrameCb cb, void* context)
        : gui_(gui), display_id_(display), cb_(cb), cb_context_(context) {
        daxo_check(gui && cb);
    }

    ~ScreenStreamer() {
        if (started_) {
            daxo_check(commands_.put(MSG_STOP));
            thread_.join();
        }
    }

    void start() {
        started_ = true;
        thread_.start();
    }

    void enable_output(StatePublisherTransportClass transport_class, uint32_t interval_ms);
    void disable_output(StatePublisherTransportClass transport_class);
    void get_single_frame(ScreenStreamerFrameCb cb, void* context);

private:
    void run();
    bool has_outputs();
    ScreenStreamerFrame get_frame(FrameData& data);
    uint32_t dispatch_frame(const ScreenStreamerFrame* frame);
    void notify_outputs_changed();

    Gui* gui_;
    GuiDisplayId display_id_;
    ScreenStreamerFrameCb cb_;
    void* cb_context_;
    std::array<Output, StatePublisherTransportClassMax> outputs_{};
    daxo::Mutex outputs_mutex_;
    daxo::Queue<Message> commands_{2};
    bool started_ = false;
    daxo::Thread thread_{"ScreenStreamer", kStreamerStack, daxo::bind<&ScreenStreamer::run>(this)};
};

void ScreenStreamer::enable_output(StatePublisherTransportClass transport_class,
                                   uint32_t interval_ms) {
    daxo_check(transport_class < StatePublisherTransportClassMax);
    {
        daxo::Lock lock{outputs_mutex_};
        Output& output = outputs_[transport_class];
        output.frame_interval_ms =
            output.is_valid ? std::min(output.frame_interval_ms, interval_ms) : interval_ms;
        output.is_valid = true;
        output.last_frame_timestamp_ms = kLongAgoMs;
        output.last_hash = 0;
        output.last_frame_skipped = false;
    }
    notify_outputs_changed();
}

void ScreenStreamer::disable_output(StatePublisherTransportClass transport_class) {
    daxo_check(transport_class < StatePublisherTransportClassMax);
    bool was_valid;
    {
        daxo::Lock lock{outputs_mutex_};
        was_valid = std::exchange(outputs_[transport_class].is_valid, false);
    }
    if (was_valid) notify_outputs_changed();
}

// Outside the lock and without waiting: the thread takes the lock before its commands, and a full
// queue already makes it recompute.
void ScreenStreamer::notify_outputs_changed() {
    if (started_) commands_.put(MSG_OUTPUTS_CHANGED, 0ms);
}

bool ScreenStreamer::has_outputs() {
    daxo::Lock lock{outputs_mutex_};
    return std::ranges::any_of(outputs_, &Output::is_valid);
}

void ScreenStreamer::run() {
    // Mostly nobody watches, so the buffers exist only while some output is on.
    std::optional<FrameData> data;
    bool grab_due = true;
    for (;;) {
        uint32_t wait_ms;
        if (grab_due && has_outputs()) {
            if (!data) data.emplace(display_id_);
            const ScreenStreamerFrame frame = get_frame(*data);
            wait_ms = dispatch_frame(&frame);
        } else {
            wait_ms = dispatch_frame(nullptr);
        }
        if (wait_ms == UINT32_MAX) data.reset();
        const auto timeout = wait_ms == UINT32_MAX ? daxo::kForever : daxo::Milliseconds{wait_ms};
        const std::optional<Message> message = commands_.take(timeout);
        if (!message) {
            grab_due = true;
            continue;
        }
        daxo_check(*message == MSG_STOP || *message == MSG_OUTPUTS_CHANGED);
        if (*message == MSG_STOP) return;
        grab_due = false;
    }
}

ScreenStreamerFrame ScreenStreamer::get_frame(FrameData& data) {
    const DisplayFormat& format = data.format;
    {
        GuiLock lock{gui_};
        const uint8_t* pixels = gui_display_get_frame_buffer(gui_, data.display_id);
        if (format.pixel_format == ScreenStreamerPixelFormatL4) {
            color_buf_l8_to_l4(data.conversion_buf.get(), pixels, format.image_size * 2);
        } else {
            memcpy(data.conversion_buf.get(), pixels, format.image_size);
        }
    }

    ScreenStreamerFrame frame{format.width,
                              format.height,
                              format.pixel_format,
                              ScreenStreamerCompressionPlain,
                              data.conversion_buf.get(),
                              format.image_size};
    size_t compressed_size = 0;
    if (rle_compress(data.conversion_buf.get(), format.image_size, data.compression_buf.get(),
                     format.image_size, format.rle_block, &compressed_size)) {
        frame.compression = ScreenStreamerCompressionRLE;
        frame.data = data.compression_buf.get();
        frame.data_size = compressed_size;
    }
    return frame;
}

uint32_t ScreenStreamer::dispatch_frame(const ScreenStreamerFrame* frame) {
    const uint32_t hash =
        frame ? crc32_calc_buffer(kFrameHashSeed, frame->data, frame->data_size) : 0;
    uint8_t stream_flags = 0;
    uint32_t wait_ms = UINT32_MAX;
    {
        daxo::Lock lock{outputs_mutex_};
        const int64_t now = now_ms();
        for (size_t i = 0; i < outputs_.size(); ++i) {
            Output& output = outputs_[i];
            if (!output.is_valid) continue;
            if (frame) {
                const int64_t elapsed = now - output.last_frame_timestamp_ms;
                const bool interval_passed = elapsed >= output.frame_interval_ms;
                if (hash == output.last_hash) {
                    if (interval_passed) {
                        output.last_frame_skipped = true;
                        output.last_frame_timestamp_ms = now;
                    }
                } else if (interval_passed || output.last_frame_skipped) {
                    stream_flags |= 1 << i;
                    output.last_frame_skipped = false;
                    output.last_hash = hash;
                    output.last_frame_timestamp_ms = now;
                }
            }
            const int64_t due = output.last_frame_timestamp_ms + output.frame_interval_ms;
            const int64_t wait = due > now ? due - now : 0;
            wait_ms = std::min<uint64_t>(wait_ms, wait);
        }
    }
    if (frame && stream_flags) cb_(display_id_, frame, stream_flags, cb_context_);
    return wait_ms;
}

void ScreenStreamer::get_single_frame(ScreenStreamerFrameCb cb, void* context) {
    daxo_check(cb);
    FrameData data{display_id_};
    const ScreenStreamerFrame frame = get_frame(data);
    cb(display_id_, &frame, 0, context);
}

ScreenStreamer* screen_streamer_alloc(GuiDisplayId display, Gui* gui, ScreenStreamerFrameCb cb,
                                      void* context) {
    return new ScreenStreamer(display, gui, cb, context);
}

void screen_streamer_free(ScreenStreamer* instance) {
    delete instance;
}

void screen_streamer_start(ScreenStreamer* instance) {
    daxo_check(instance);
    instance->start();
}

void screen_streamer_enable_output(ScreenStreamer* instance,
                                   StatePublisherTransportClass transport_class,
                                   uint32_t frame_interval_ms) {
    daxo_check(instance);
    instance->enable_output(transport_class, frame_interval_ms);
}

void screen_streamer_disable_output(ScreenStreamer* instance,
                                    StatePublisherTransportClass transport_class) {
    daxo_check(instance);
    instance->disable_output(transport_class);
}

void screen_streamer_get_single_frame(ScreenStreamer* instance, ScreenStreamerFrameCb cb,
                                      void* context) {
    daxo_check(instance);
    instance->get_single_frame(cb, context);
}
