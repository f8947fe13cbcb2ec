/// Grabs a display's picture on a thread of its own and hands it on when it has changed, to each
/// transport class at its own frame interval.
#pragma once

#include <cstddef>
#include <cstdint>

#include "applications/services/gui/gui.h"
#include "applications/services/state_publisher/state_publisher.h"

enum ScreenStreamerPixelFormat : uint8_t {
    ScreenStreamerPixelFormatR8G8B8,
    ScreenStreamerPixelFormatL8,
    ScreenStreamerPixelFormatL4,
};

enum ScreenStreamerCompression : uint8_t {
    ScreenStreamerCompressionPlain,
    ScreenStreamerCompressionRLE,
};

/// The data belongs to the streamer and is valid during the callback only.
struct ScreenStreamerFrame {
    uint32_t width;
    uint32_t height;
    ScreenStreamerPixelFormat pixel_format;
    ScreenStreamerCompression compression;
    const uint8_t* data;
    size_t data_size;
};

/// `stream_flags` are the classes that take this frame; 0 for a single frame.
using ScreenStreamerFrameCb = void (*)(GuiDisplayId display, const ScreenStreamerFrame* frame,
                                       uint8_t stream_flags, void* context);

struct ScreenStreamer;

/// For the front display (72 x 16, blue, green, red) or the back one (160 x 80 at four bits).
ScreenStreamer* screen_streamer_alloc(GuiDisplayId display, Gui* gui, ScreenStreamerFrameCb cb,
                                      void* context);

/// Stops the thread and waits for it.
void screen_streamer_free(ScreenStreamer* instance);

void screen_streamer_start(ScreenStreamer* instance);

/// An output that is on keeps the smaller interval. Either way the next frame goes to it at once.
/// Any thread; does not wait.
void screen_streamer_enable_output(ScreenStreamer* instance,
                                   StatePublisherTransportClass transport_class,
                                   uint32_t frame_interval_ms);

void screen_streamer_disable_output(ScreenStreamer* instance,
                                    StatePublisherTransportClass transport_class);

/// Grabs one frame on this thread, into buffers of its own, and calls `cb` with no stream flags.
void screen_streamer_get_single_frame(ScreenStreamer* instance, ScreenStreamerFrameCb cb,
                                      void* context);
