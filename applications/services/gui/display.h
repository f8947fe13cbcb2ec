/// The library's side of one display. Private to the service.
#pragma once

#include <memory>

#include "applications/services/gui/widget_class.h"
#include "lib/daxo/bind.h"

class GuiDisplay : daxo::Pinned {
public:
    /// Gets every whole frame, under the UI lock, and must have taken it when it returns.
    using Sink = daxo::Callback<void(const uint8_t*)>;

    GuiDisplay(GuiDisplayId id, Sink sink);
    ~GuiDisplay();

    /// Once for each layer.
    lv_obj_t* make_root(GuiLayerId layer);

    const uint8_t* frame() const { return frame_.get(); }

private:
    static void flush(lv_display_t* display, const lv_area_t* area, uint8_t* pixels);

    lv_obj_t* make_main_root();

    GuiDisplayId id_;
    Sink sink_;
    std::unique_ptr<uint8_t[]> frame_;
    lv_display_t* display_;
};
