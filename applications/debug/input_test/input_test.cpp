// Counts the buttons and the encoder, and names the mode switch's position, until a long Back.
#include "applications/services/input/input.h"

#include <cinttypes>

#include "applications/services/desktop/desktop.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/label.h"
#include "lib/daxo/daxo.h"

namespace {

// An exit event still carries a key, but on_event() reads input_key only for a key state change.
enum InputTestAppEventType : uint8_t {
    InputTestAppEventExit,
    InputTestAppEventKeyStateChanged,
};

struct InputTestAppEvent {
    InputTestAppEventType type;
    InputKey input_key;
};
// The event is held to two bytes, one for the type and one for the key, so a wider InputKey stops
// the build here.
static_assert(sizeof(InputTestAppEvent) == 2);

struct InputTestAppModel {
    uint32_t ok = 0;
    uint32_t start = 0;
    int32_t encoder = 0;
    int32_t switch_pos = -1;  ///< The key of the switch's position, or -1 before it moved.
};

constexpr int32_t kContentLineSpacing = 2;

// A range test, so it relies on the switch's keys lying next to each other in InputKey, with
// InputKeyVesk lowest and InputKeySettings highest.
bool is_switch_key(InputKey key) {
    return key >= InputKeyVesk && key <= InputKeySettings;
}

class InputTestApp : daxo::Pinned {
public:
    // The app is pinned before the UI lock is taken, and the destructor unpins it after releasing
    // the lock, so neither desktop call runs under it.
    InputTestApp() {
        // Moves of the switch are what this app shows, so they must not replace it.
        desktop_pin_current_app(desktop_, true);
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&InputTestApp::on_input>, this);
        front_label_ = label_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
        label_set_text(front_label_, "Look at back display");
        widget_set_align(label_get_base(front_label_), AlignCenter);

        back_window_ = widget_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack));
        header_label_ = label_alloc(back_window_);
        label_set_text(header_label_, "Input Test");
        widget_set_align(label_get_base(header_label_), AlignTopMid);
        content_label_ = label_alloc(back_window_);
        label_set_line_spacing(content_label_, kContentLineSpacing);
        widget_set_align(label_get_base(content_label_), AlignLeftMid);
        widget_set_pos_x(label_get_base(content_label_), 2);
        footer_label_ = label_alloc(back_window_);
        label_set_text(footer_label_, "Hold 'Back' to exit");
        widget_set_align(label_get_base(footer_label_), AlignBottomRight);
        // Draws the untouched model, so the display reads zeros and "--" before any key arrives.
        show();
    }

    ~InputTestApp() {
        {
            const GuiLock lock{gui_};
            // The callback goes first, under the same lock as the frees, so no key can reach an
            // app that is being taken down. The header, content and footer labels were made inside
            // back_window_ and get no free of their own.
            gui_layer_remove_input_callback(layer_, daxo::thunk<&InputTestApp::on_input>);
            label_free(front_label_);
            widget_free(back_window_);
        }
        desktop_pin_current_app(desktop_, false);
    }

    void run() { loop_.run(); }

private:
    // Only posts, so the model is touched on the loop's side alone. A long Back and every short
    // press are consumed; other event types return false.
    bool on_input(const InputEvent* event) {
        if (event->type == InputTypeLong && event->key == InputKeyBack) {
            events_.post({InputTestAppEventExit, event->key});
            return true;
        }
        if (event->type != InputTypeShort) return false;
        events_.post({InputTestAppEventKeyStateChanged, event->key});
        return true;
    }

    void on_event(InputTestAppEvent& event) {
        if (event.type == InputTestAppEventExit) {
            loop_.stop();
            return;
        }
        switch (event.input_key) {
        case InputKeyUp: ++model_.encoder; break;
        // The encoder's steps arrive as Up and Down. The count is signed: one Down from a fresh
        // start shows -1.
        case InputKeyDown: --model_.encoder; break;
        case InputKeyOk: ++model_.ok; break;
        case InputKeyStart: ++model_.start; break;
        // A short Back clears the switch position as well as the counts, so "--" shows until the
        // switch moves again.
        case InputKeyBack: model_ = {}; break;
        default:
            if (is_switch_key(event.input_key)) model_.switch_pos = event.input_key;
            break;
        }
        // The model needs no lock, but the label that show() writes does.
        const GuiLock lock{gui_};
        show();
    }

    // Under the UI lock.
    void show() {
        const char* position =
            model_.switch_pos < 0 ? "--" : input_get_key_name(InputKey(model_.switch_pos));
        label_set_text_fmt(content_label_,
                           "OK: %" PRIu32 "   Start: %" PRIu32 "\nEncoder: %" PRIi32 "\nSwitch: %s",
                           model_.ok, model_.start, model_.encoder, position);
    }

    // The loop is declared first because the mailbox is built on it; members are destroyed in
    // reverse, so the mailbox goes before the loop. Likewise layer_ needs gui_ to be open already.
    daxo::EventLoop loop_;
    daxo::Mailbox<InputTestAppEvent> events_{loop_, daxo::bind<&InputTestApp::on_event>(this)};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<Desktop> desktop_{RECORD_DESKTOP};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    InputTestAppModel model_;
    Label* front_label_ = nullptr;
    Widget* back_window_ = nullptr;
    Label* header_label_ = nullptr;
    Label* content_label_ = nullptr;
    Label* footer_label_ = nullptr;
};

}  // namespace

int32_t input_test_app(void*) {
    // The temporary lives to the end of this statement, so its destructor has removed the callback
    // and unpinned the app before the return.
    InputTestApp{}.run();
    return 0;
}
