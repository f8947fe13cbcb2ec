#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "applications/services/canvas/canvas.h"
#include "applications/services/canvas/element_view.h"
#include "applications/services/low_power/low_power.h"
#include "lib/daxo/daxo.h"

struct MirrorCard;

/// The open canvas: for as long as it exists it covers the app, takes the keys and keeps the
/// displays awake. For the canvas's thread; it takes the UI lock itself.
class CanvasScreen : daxo::Pinned {
public:
    /// `on_key` runs on the GUI thread, under the UI lock.
    CanvasScreen(LowPower* low_power, daxo::Callback<bool(const InputEvent*)> on_key);
    ~CanvasScreen();

    /// Adds or replaces each element in turn, or removes it if its time is over, all under one UI
    /// lock: the GUI's thread, which takes it for every frame, is above this one. Stops at the
    /// first element that it refuses, and gives why. Call `arrange` after these.
    CanvasResult put(std::span<const CanvasElement> elements);
    void remove(std::string_view id);
    void remove_all();
    void remove_expired();

    /// Stacks the elements, and mirrors the front if the back has nothing of its own.
    void arrange();

    bool has(std::string_view id) const { return items_.contains(id); }
    bool is_empty() const { return items_.empty(); }

    /// How long `remove_expired` can wait; nothing if no element has an end.
    std::optional<daxo::Milliseconds> time_to_next_expiry() const;

private:
    static constexpr uint64_t kNever = UINT64_MAX;

    struct Item : ElementView {
        using ElementView::ElementView;

        int32_t z_index = 0;
        uint64_t end_uptime_ms = kNever;
    };

    static uint64_t end_of(const CanvasElement& element);
    Widget* add_sheet(GuiDisplayId display);
    /// These two under the UI lock.
    CanvasResult put_one(const CanvasElement& element);
    void forget(std::string_view id);

    LowPower* low_power_;
    GuiInputCallback on_key_;
    daxo::Record<Gui> gui_{RECORD_GUI};
    Widget* covers_[GuiDisplayIdMax];
    Widget* containers_[GuiDisplayIdMax];
    MirrorCard* mirror_;
    std::map<std::string, Item, std::less<>> items_;
};

/// Whether the heap can hold another copy of the elements and still serve everybody else.
bool canvas_has_room_for(std::span<const CanvasElement> elements);
