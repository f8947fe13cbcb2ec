// A message on both displays; Start plays the test sound, and Back ends it unless a message was
// given.
#include "applications/services/audio/audio.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kDefaultText[] = "Hello There";
constexpr char kTestSound[] = "/ext/audio/test.snd";

// One bit per event, so that both can be pending in one value and be tested apart.
enum DummyEvent : uint32_t {
    DummyEventBack = 1 << 0,
    DummyEventStart = 1 << 1,
};

class Dummy : daxo::Pinned {
public:
    // A null text selects the default message and also makes Back end the app.
    explicit Dummy(const char* text) : exit_on_back_(!text) {
        // Set before the input callback is added, so a key cannot raise an event that has no
        // handler yet.
        daxo_event_loop_set_custom_event_callback(loop_, daxo::thunk<&Dummy::on_custom_event>,
                                                  this);
        const GuiLock lock{gui_};
        for (const GuiDisplayId display : kGuiDisplays) {
            labels_[display] = label_alloc(gui_get_root(gui_, GuiLayerIdMain, display));
            label_set_text(labels_[display], text ? text : kDefaultText);
            widget_set_align(label_get_base(labels_[display]), AlignCenter);
        }
        gui_layer_add_input_callback(layer_, daxo::thunk<&Dummy::on_input>, this);
    }

    ~Dummy() {
        const GuiLock lock{gui_};
        // Taken off before anything is freed, so that no key reaches an object that is being torn
        // down.
        gui_layer_remove_input_callback(layer_, daxo::thunk<&Dummy::on_input>);
        for (Label* label : labels_) label_free(label);
    }

    void run() { loop_.run(); }

private:
    // Only raises events and leaves the work to on_custom_event. Back is claimed even when a
    // message was given and it ends nothing.
    bool on_input(const InputEvent* event) {
        if (event->type != InputTypeShort) return false;
        if (event->key == InputKeyBack) {
            daxo_event_loop_set_custom_event(loop_, DummyEventBack);
            return true;
        }
        if (event->key == InputKeyStart) {
            daxo_event_loop_set_custom_event(loop_, DummyEventStart);
            return true;
        }
        return false;
    }

    // Tests each bit by itself, so a call that carries both stops the loop and still starts the
    // sound.
    void on_custom_event(uint32_t events) {
        if ((events & DummyEventBack) && exit_on_back_) loop_.stop();
        if (events & DummyEventStart) audio_play_file(audio_, kTestSound);
    }

    // Members are built in this order and destroyed in reverse: the loop outlives the records, and
    // gui_ is ready before layer_ is fetched from it.
    daxo::EventLoop loop_;
    daxo::Record<Audio> audio_{RECORD_AUDIO};
    daxo::Record<Gui> gui_{RECORD_GUI};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    Label* labels_[GuiDisplayIdMax] = {};
    bool exit_on_back_;
};

}  // namespace

int32_t dummy_app(void* args) {
    Dummy{static_cast<const char*>(args)}.run();
    return 0;
}
