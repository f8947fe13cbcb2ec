// The light sensor's raw channels, read every frame, and its published lux and level.
#include "applications/services/light_sensor/light_sensor.h"

#include <optional>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "LightSensorTest";

enum LightSensorTestAppEventType : uint8_t {
    LightSensorTestAppEventExit,
    LightSensorTestAppEventLightLevelUpdate,
};

struct LightSensorTestAppEvent {
    LightSensorTestAppEventType type;
    LightSensorState state;  ///< For an update.
};

// 16 ms between reads gives about 62 reads a second.
constexpr daxo::Milliseconds kRawInterval{16};
// As many events as the app's queue held; beyond them a new one is dropped and logged.
constexpr daxo::MailboxLimit kEventLimit = daxo::keep_at_most(16);

// These values index labels_, and LineCount sizes it. The constructor adds the labels to the
// column in this order, so moving a name here moves its row on the display.
enum Line : uint8_t { Line600nm, Line840nm, LineLuxInstant, LineLuxMean, LineLevel, LineCount };

class LightSensorTestApp : daxo::Pinned {
public:
    LightSensorTestApp() {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&LightSensorTestApp::on_input>, this);
        flex_ = flex_layout_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack),
                                  FlexLayoutTypeColumn);
        Widget* column = flex_layout_get_base(flex_);
        widget_set_padding(column, 2, 0, 1, 1);
        for (Label*& label : labels_) label = label_alloc(column);
        flex_layout_set_child_widget_grow(flex_, label_get_base(labels_[LineLuxInstant]), 2);
    }

    // The members go after this body, once the lock is released. The subscription, declared last,
    // ends first, while the mailbox that on_state() posts to still exists.
    ~LightSensorTestApp() {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(layer_, daxo::thunk<&LightSensorTestApp::on_input>);
        flex_layout_free(flex_);
    }

    void run() {
        // Reads once before the timer starts, so the rows have text at once and not only after the
        // first interval.
        read_raw();
        timer_.start(kRawInterval);
        loop_.run();
        timer_.stop();
    }

private:
    bool on_input(const InputEvent* event) {
        if (event->type != InputTypeShort || event->key != InputKeyBack) return false;
        // The mailbox is bounded, so a post can be refused; that is logged, and the press still
        // counts as handled.
        if (!events_.post({LightSensorTestAppEventExit, {}})) {
            DAXO_LOG_W(kTag, "Input event dropped");
        }
        return true;
    }

    // Passes the state on inside the event, so light_sensor_state_ changes only in on_event(), on
    // the loop that also runs read_raw().
    void on_state(const LightSensorState& state) {
        if (!events_.post({LightSensorTestAppEventLightLevelUpdate, state})) {
            DAXO_LOG_W(kTag, "Light sensor event dropped");
        }
    }

    void on_event(LightSensorTestAppEvent& event) {
        if (event.type == LightSensorTestAppEventExit) {
            loop_.stop();
            return;
        }
        light_sensor_state_ = event.state;
        show();
    }

    /// A reading that the sensor refused is shown as such, not as the last one that it gave.
    void read_raw() {
        for (RawChannel& channel : raw_) {
            // Left unset on purpose: it is read only when the sensor call returns true, and a
            // refusal stores nullopt instead.
            uint16_t value;
            channel.value = light_sensor_get_raw_data(light_sensor_, channel.wavelength, &value)
                                ? std::optional{value}
                                : std::nullopt;
        }
        show();
    }

    // Rewrites all five rows whichever source changed, so a raw read also repeats the last
    // published lux and level. Callers must not hold the UI lock, which is taken here.
    void show() {
        const GuiLock lock{gui_};
        for (const RawChannel& channel : raw_) {
            if (channel.value) {
                // The uint16_t is promoted to int when passed, so %d prints the whole range from 0
                // to 65535.
                label_set_text_fmt(labels_[channel.line], "%s: %d", channel.name, *channel.value);
            } else {
                label_set_text_fmt(labels_[channel.line], "%s: read failed", channel.name);
            }
        }
        label_set_text_fmt(labels_[LineLuxInstant], "Lux instant: %.2f",
                           double(light_sensor_state_.lux.instant));
        label_set_text_fmt(labels_[LineLuxMean], "Lux mean: %.2f",
                           double(light_sensor_state_.lux.mean));
        label_set_text_fmt(labels_[LineLevel], "Light level: %hhu", light_sensor_state_.level.val);
    }

    daxo::EventLoop loop_;
    daxo::Mailbox<LightSensorTestAppEvent> events_{
        loop_, daxo::bind<&LightSensorTestApp::on_event>(this), kEventLimit};
    daxo::LoopTimer timer_{loop_, daxo::bind<&LightSensorTestApp::read_raw>(this),
                           DaxoEventLoopTimerTypePeriodic};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<LightSensor> light_sensor_{RECORD_LIGHT_SENSOR};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    FlexLayout* flex_ = nullptr;
    Label* labels_[LineCount] = {};
    // Shown as it stands until the first update event has been handled.
    LightSensorState light_sensor_state_{};
    struct RawChannel {
        LightSensorLightWavelength wavelength;
        Line line;
        const char* name;
        // Empty means that the last read failed. The starting 0 is not displayed, because run()
        // reads both channels before the first show().
        std::optional<uint16_t> value = 0;
    };
    RawChannel raw_[2] = {{LightSensorLightWavelength600nm, Line600nm, "600nm"},
                          {LightSensorLightWavelength840nm, Line840nm, "840nm"}};
    // Must stay the last member: a state may be delivered as soon as the subscription exists, and
    // on_state() needs the mailbox built by then.
    daxo::Subscription<LightSensorState> light_sensor_events_{
        light_sensor_get_state(light_sensor_), daxo::bind<&LightSensorTestApp::on_state>(this)};
};

}  // namespace

int32_t light_sensor_test_app(void*) {
    LightSensorTestApp{}.run();
    return 0;
}
