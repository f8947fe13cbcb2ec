/// The animation player's inside, for the views that derive from it or hold one.
#pragma once

#include <vector>

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/bind.h"
#include "lib/daxo/record.h"

struct AnimPlayer : Widget {
    AnimPlayer();

    using Events = gfx::EventCodes<LV_EVENT_SIZE_CHANGED>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t* event);

    bool load(const char* path, AnimPlayerOption option);
    bool set_section(AnimFilePlayFlag flags, const char* name);
    bool set_offset(float x, float y);
    bool start();
    bool pause();

    /// Shows the next frame now, playing or not. The frame callback may free the player.
    void step();

    daxo::Callback<void(AnimPlayer*, const AnimFileFrameInfo*)> frame_callback;

private:
    void unload();
    void resize_canvas(size_t width, size_t height);
    /// Redraws what the picture covers now and what it covered `before`.
    void invalidate_covered(const DspArea& before);

    lv_obj_t* canvas_ = lv_canvas_create(this);
    std::vector<uint8_t> pixels_;
    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Owned<AnimFile, anim_file_free> file_;
    daxo::String path_;
    bool has_window_ = false;  ///< Whether the reader can draw a part of the picture.
    float offset_x_ = 0, offset_y_ = 0;
    OwnedTimer timer_;
};
