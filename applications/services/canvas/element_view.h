#pragma once

#include "applications/services/canvas/canvas_element.h"
#include "lib/daxo/owned.h"

struct AnimPlayer;

/// The widget that shows one element. Made, changed and destroyed under the UI lock.
class ElementView : daxo::Pinned {
public:
    /// `parent` covers the element's display, and has its size as the maximum.
    ElementView(Widget* parent, const CanvasElement& element);

    /// A widget can change neither its class nor its display.
    bool can_show(const CanvasElement& element) const {
        return element.type() == type_ && element.display == display_;
    }

    void show(const CanvasElement& element);

    GuiDisplayId display() const { return display_; }
    Widget* widget() const { return widget_; }

private:
    template <typename View>
    View* view(View* (*alloc)(Widget*));

    void apply(const CanvasImage& image);
    void apply(const CanvasAnimPlayer& animation);
    void apply(const CanvasText& text);
    void apply(const CanvasCountdown& countdown);
    void apply(const CanvasRectangle& rectangle);
    void apply(const CanvasRawImage& image);
    void place(const CanvasElement& element);
    void on_frame(AnimPlayer*, const AnimFileFrameInfo* frame);

    Widget* parent_;
    daxo::Owned<Widget, widget_free> widget_;
    CanvasElementType type_;
    GuiDisplayId display_;
    bool has_animation_ended_ = false;
};
