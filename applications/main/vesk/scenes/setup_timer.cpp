// The timer's mode and times. They are stored when the scene is left.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace vesk {

namespace {

// Edits the timer preset in rows that exist on both displays. All rows are built for every mode,
// and the mode only decides which of them are visible. Edits stay in the rows until on_exit takes
// a fresh preset, overwrites what the mode uses and stores it. The current mode is shared with the
// GUI thread, where edits of it arrive, so the scene's own methods use it under the app's lock.
// The enum's order is also the column order of the visibility table.
enum Item : uint8_t { Mode, Time, Work, Rest, Cycles, Autostart, WorkOnly, Demo, ItemCount };

// In minutes, both the step and the lowest value of the time rows, so a time of 0 is not on offer.
constexpr int32_t kStepMn = 5;

/// By mode: infinite, simple, interval.
constexpr bool is_shown_table[VeskTimerModeMax][ItemCount] = {
    {true, false, false, false, false, false, true, true},
    {true, true, false, false, false, false, true, true},
    {true, false, true, true, true, true, true, true},
};

/// What a change of mode sets.
constexpr std::pair<Item, int32_t> default_values_table[] = {
    {Time, 20}, {Work, 20}, {Rest, 5}, {Cycles, 3}, {Autostart, false},
};

class SetupTimerScene {
public:
    explicit SetupTimerScene(App& app) : app_(app) {}

    void on_enter() {
        const VeskTimerPreset preset = app_.timer_preset();
        const auto lock = app_.lock();
        // The order is fixed: show fills rows that build has made, and filter goes by the mode
        // that show has set.
        for (const GuiDisplayId display : kGuiDisplays) build(display);
        show(preset);
        filter();
    }

    bool on_back() {
        app_.pop_location();
        return false;
    }

    void on_exit() {
        // A run from outside has cut in, so the edit was not finished.
        if (app_.show_timer_requested) return;
        // Taken afresh, so settings without a row here, such as the theme's name, keep their
        // stored values.
        VeskTimerPreset preset = app_.timer_preset();
        read_into(preset);
        app_.set_timer_preset(preset);
    }

private:
    void build(GuiDisplayId display) {
        VarItemList* list = var_item_list_alloc(app_.window(display));
        const auto add_time = [list](const char* label, uint32_t max_ms) {
            return var_item_list_add_timebox(list, label, kStepMn, max_ms / kMsPerMinute, kStepMn,
                                             nullptr, nullptr);
        };
        const auto add_switch = [list](const char* label) {
            return var_item_list_add_switch(list, label, nullptr, nullptr);
        };
        // One list is enough to report a new mode, because on_mode_edited works on the rows of
        // both displays. With two callbacks, one key press would be reported twice.
        const auto on_change =
            display == GuiDisplayIdFront ? daxo::thunk<&SetupTimerScene::on_mode_edited> : nullptr;

        auto& items = items_[display];
        items[Mode] = var_item_list_add_selector(list, "Mode", nullptr, vesk_timer_get_mode_names(),
                                                 VeskTimerModeMax, on_change, this);
        items[Time] = add_time("Time", kVeskTimerSimpleMaxMs);
        items[Work] = add_time("Work", kVeskTimerPhaseMaxMs);
        items[Rest] = add_time("Rest", kVeskTimerPhaseMaxMs);
        items[Cycles] = var_item_list_add_spinbox(list, "Cycles", nullptr, kVeskTimerCyclesMin,
                                                  kVeskTimerCyclesMax, 1, nullptr, nullptr);
        items[Autostart] = add_switch("Autostart");
        items[WorkOnly] = add_switch("Show work phase only");
        items[Demo] = add_switch("Demo mode");
        widget_set_scrollbar_enabled(var_item_list_get_base(list), true);
    }

    // Fills only the rows that the stored mode uses. The others get their values from the defaults
    // table once the mode is changed. The caller holds the lock.
    void show(const VeskTimerPreset& preset) {
        const VeskTimerConfig& config = preset.timer_config;
        // Set ahead of the row, so that on_mode_edited, if called for it, finds no change and
        // leaves the loaded times alone.
        mode_ = config.mode;
        set(Mode, mode_);
        if (mode_ == VeskTimerModeSimple) {
            set(Time, config.simple.total_time_ms / kMsPerMinute);
        } else if (mode_ == VeskTimerModeInterval) {
            set(Work, config.interval.work_time_ms / kMsPerMinute);
            set(Rest, config.interval.rest_time_ms / kMsPerMinute);
            set(Cycles, config.interval.cycles_count);
            set(Autostart, config.interval.is_autostart_enabled);
        }
        set(WorkOnly, preset.app_config.is_show_work_only_enabled);
        set(Demo, preset.is_demo_mode_enabled);
    }

    // Takes the lock itself, unlike show, as on_exit calls it without one. Only the part of the
    // config that belongs to the mode is written.
    void read_into(VeskTimerPreset& preset) {
        const auto lock = app_.lock();
        VeskTimerConfig& config = preset.timer_config;
        config.mode = mode_;
        if (mode_ == VeskTimerModeSimple) {
            // Rows count minutes and the config milliseconds: 25 becomes 1500000.
            config.simple = {get(Time) * kMsPerMinute};
        } else if (mode_ == VeskTimerModeInterval) {
            config.interval = {get(Work) * kMsPerMinute, get(Rest) * kMsPerMinute, get(Cycles),
                               get(Autostart) != 0};
        }
        preset.app_config.is_show_work_only_enabled = get(WorkOnly);
        preset.is_demo_mode_enabled = get(Demo);
    }

    void filter() {
        const bool is_debug = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
        for (const auto& items : items_) {
            for (uint8_t item = 0; item < ItemCount; ++item) {
                // The demo row needs the debug flag on top of its table entry. A hidden row keeps
                // its value, so read_into stores the demo setting unchanged.
                widget_set_visible(var_item_get_base(items[item]),
                                   is_shown_table[mode_][item] && (item != Demo || is_debug));
            }
        }
    }

    /// On the GUI thread. Back calls this too, without a change.
    void on_mode_edited(VarItem*) {
        const auto mode = VeskTimerMode(get(Mode));
        // Stores the new mode and compares the old one in a single step. Without this return, Back
        // would put the defaults over times just edited.
        if (std::exchange(mode_, mode) == mode) return;
        filter();
        // Hidden rows are set too. Going from simple to interval thus gives 3 cycles of 20
        // minutes' work and 5 minutes' rest.
        for (const auto& [item, value] : default_values_table) set(item, value);
    }

    // The front row speaks for both: set writes to each display, and keys reach each list.
    uint32_t get(Item item) const { return var_item_get_value(items_[GuiDisplayIdFront][item]); }

    void set(Item item, int32_t value) {
        for (const auto& items : items_) var_item_set_value(items[item], value);
    }

    App& app_;
    // By display, then by Item. on_enter fills it anew on each visit.
    VarItem* items_[GuiDisplayIdMax][ItemCount] = {};
    VeskTimerMode mode_ = VeskTimerModeInfinite;
};

}  // namespace

constinit const Scene setup_timer_scene = app_scene<SetupTimerScene>();

}  // namespace vesk
