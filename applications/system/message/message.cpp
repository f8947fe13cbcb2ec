// Shows its argument on both displays until Back is pressed.
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr const char* kIcons[GuiDisplayIdMax] = {
    "/ext/apps_assets/shared/images/info_front_8x8.image",
    "/ext/apps_assets/shared/images/info_back_11x11.image",
};

class Message : daxo::Pinned {
public:
    explicit Message(const char* text) {
        const GuiLock lock{gui_};
        // The array has no initial values, so this loop must fill an entry for each display before
        // the destructor frees them.
        for (const GuiDisplayId display : kGuiDisplays) {
            views_[display] = status_view_alloc(gui_get_root(gui_, GuiLayerIdMain, display));
            status_view_set_icon(views_[display], kIcons[display], false);
            status_view_set_primary_text(views_[display], text);
        }
        gui_layer_add_input_callback(layer_, daxo::thunk<&Message::on_input>, this);
    }

    ~Message() {
        const GuiLock lock{gui_};
        // The callback goes before the views and under the same lock, as it holds a bare pointer
        // to this object.
        gui_layer_remove_input_callback(layer_, daxo::thunk<&Message::on_input>);
        for (StatusView* view : views_) status_view_free(view);
    }

    void run() { loop_.run(); }

private:
    bool on_input(const InputEvent* event) {
        // Only a short press of Back ends the app; all other input is reported as unhandled.
        if (event->key != InputKeyBack || event->type != InputTypeShort) return false;
        loop_.stop();
        return true;
    }

    daxo::EventLoop loop_;
    daxo::Record<Gui> gui_{RECORD_GUI};
    // Read from gui_, so it must stay declared after it.
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    StatusView* views_[GuiDisplayIdMax];
};

}  // namespace

int32_t message_app(void* args) {
    // The temporary lives to the end of this statement, so the views stay up for all of run() and
    // are freed before the app returns.
    Message{args ? static_cast<const char*>(args) : "Hello There"}.run();
    return 0;
}
