/// The GUI service: both displays, their four layers, and the way of a key through them.
///
/// Widgets and input callbacks are touched only under the UI lock. The GUI thread holds it while it
/// draws and while it calls a widget or a callback; the lock is not recursive, so those post to
/// their app's loop. Any other thread takes it for each group of calls:
///
///     GuiLock lock{gui_};
///     label_ = label_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
///
/// A null handle or an id out of range stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "applications/services/gui/widget.h"
#include "lib/daxo/lock.h"

inline constexpr char RECORD_GUI[] = "gui";

struct Gui;
struct GuiLayer;

enum GuiDisplayId : uint8_t { GuiDisplayIdFront, GuiDisplayIdBack, GuiDisplayIdMax };

inline constexpr GuiDisplayId kGuiDisplays[] = {GuiDisplayIdFront, GuiDisplayIdBack};

/// From the uppermost down, which is also the order in which they are offered a key.
enum GuiLayerId : uint8_t {
    GuiLayerIdSystem,
    GuiLayerIdTop,
    GuiLayerIdMain,  ///< The app's. On the back it leaves the last 12 columns to the status bar.
    GuiLayerIdBottom,
    GuiLayerIdMax,
};

struct GuiDisplayParameters {
    size_t width;
    size_t height;
    size_t bits_per_pixel;
    size_t buffer_size;
};

/// True keeps the event from the layers below; the layer's other callbacks still get it.
using GuiInputCallback = bool (*)(const InputEvent* event, void* context);

void gui_lock(Gui* gui);
void gui_unlock(Gui* gui);

using GuiLock = daxo::Scoped<Gui, gui_lock, gui_unlock>;

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer_id);

/// The parent for the layer's widgets on one display. It is no widget itself, and takes no keys.
Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display_id);

inline Widget* gui_get_root(Gui* gui, GuiLayerId layer_id, GuiDisplayId display_id) {
    return gui_layer_get_root_widget(gui_get_layer(gui, layer_id), display_id);
}

/// A layer's callbacks get what none of its widgets consumed, the newest first. A function that
/// the layer has already, with whatever context, stops the system.
void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context);

/// Does nothing if the layer does not have it.
void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback);

/// The last frame, row by row: blue, green, red on the front and grey on the back. It changes
/// unless the UI lock is held.
const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display_id);

const GuiDisplayParameters* gui_display_get_parameters(GuiDisplayId display_id);

GuiDisplayId gui_get_display_id(Widget* widget);
