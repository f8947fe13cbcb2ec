// Every kind of row of the value list, each logging its changes.
#include "applications/services/gui/gui.h"

#include <cinttypes>

#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "GuiTest";

// The same arrays fill the selector rows and are indexed by the callbacks, so a name added here
// appears in the list and in the log alike.
constexpr const char* kModes[] = {"Rx", "Tx", "Hopping"};
constexpr const char* kChannels[] = {"2402", "2440", "2480"};
constexpr char kDataRateSuffix[] = "Mbps";
constexpr int32_t kMinutesPerHour = 60;

void on_mode(VarItem* item, void*) {
    // A selector's value is used as the index of the chosen name, so the logged word is the one at
    // that place in kModes.
    DAXO_LOG_I(kTag, "Mode set: %s", kModes[var_item_get_value(item)]);
}

void on_channel(VarItem* item, void*) {
    DAXO_LOG_I(kTag, "Channel set: %s", kChannels[var_item_get_value(item)]);
}

void on_power(VarItem* item, void*) {
    DAXO_LOG_I(kTag, "Power set: %" PRIi32, var_item_get_value(item));
}

void on_data_rate(VarItem* item, void*) {
    // The suffix is the constant that the row itself is given, so the log and the list show the
    // same unit.
    DAXO_LOG_I(kTag, "Data rate set: %" PRIi32 " %s", var_item_get_value(item), kDataRateSuffix);
}

void on_time(VarItem* item, void*) {
    // The row counts in minutes and is split for the log: 125 is written as 2:05, the minutes
    // padded to two digits.
    const int32_t minutes = var_item_get_value(item);
    DAXO_LOG_I(kTag, "Time set: %" PRIi32 ":%02" PRIi32, minutes / kMinutesPerHour,
               minutes % kMinutesPerHour);
}

void on_value(VarItem* item, void*) {
    DAXO_LOG_I(kTag, "Value set: %" PRIi32, var_item_get_value(item));
}

void on_switch(VarItem* item, void*) {
    DAXO_LOG_I(kTag, "Switch set: %s", var_item_get_value(item) ? "ON" : "OFF");
}

class GuiTestApp : daxo::Pinned {
public:
    // All rows are added under one lock. Their callbacks get a null context, since they need
    // nothing beyond the item they are handed.
    GuiTestApp() {
        const GuiLock lock{gui_};
        var_list_ = var_item_list_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
        widget_set_scrollbar_enabled(var_item_list_get_base(var_list_), true);
        var_item_list_add_selector(var_list_, "Mode", nullptr, kModes, std::size(kModes), on_mode,
                                   nullptr);
        var_item_list_add_selector(var_list_, "Channel", nullptr, kChannels, std::size(kChannels),
                                   on_channel, nullptr);
        // Runs from 0 to 6 in steps of 2.
        var_item_list_add_spinbox(var_list_, "Power", nullptr, 0, 6, 2, on_power, nullptr);
        var_item_list_add_spinbox(var_list_, "Data Rate", kDataRateSuffix, 1, 2, 1, on_data_rate,
                                  nullptr);
        VarItem* time = var_item_list_add_timebox(var_list_, "Time", 0, 180, 5, on_time, nullptr);
        // Marks the low end of the range as infinite. on_time has no case for this and logs
        // whatever number the item holds, so a value of 0 is written as 0:00.
        var_item_set_flags(time, VarItemFlagMinIsInf);
        VarItem* value =
            var_item_list_add_spinbox(var_list_, "Value", nullptr, 0, 11, 1, on_value, nullptr);
        // The counterpart at the high end, on a range from 0 to 11; on_value likewise logs the
        // bare number.
        var_item_set_flags(value, VarItemFlagMaxIsInf);
        var_item_list_add_switch(var_list_, "Switch", on_switch, nullptr);
        gui_layer_add_input_callback(layer_, daxo::thunk<&GuiTestApp::on_input>, this);
    }

    ~GuiTestApp() {
        const GuiLock lock{gui_};
        // Removed before the list is freed and under the same lock, so no key arrives while the
        // app is half gone.
        gui_layer_remove_input_callback(layer_, daxo::thunk<&GuiTestApp::on_input>);
        var_item_list_free(var_list_);
    }

    void run() { loop_.run(); }

private:
    // Acts on a short press of Back alone and returns false for every other event.
    bool on_input(const InputEvent* event) {
        if (event->type != InputTypeShort || event->key != InputKeyBack) return false;
        loop_.stop();
        return true;
    }

    // Declared first and so destroyed last, after the record that the input callback is registered
    // through.
    daxo::EventLoop loop_;
    daxo::Record<Gui> gui_{RECORD_GUI};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    VarItemList* var_list_ = nullptr;
};

}  // namespace

int32_t gui_test_app(void*) {
    // The temporary lives until the end of this statement, so the callback and the list are gone
    // before the function returns.
    GuiTestApp{}.run();
    return 0;
}
