/// The screens that settings apps share, each built the same way on both windows: a status, a
/// confirmation and a list. Each call is made under the UI lock; what it builds is freed with the
/// windows' other contents (`Shell::clear_windows`).
#pragma once

#include <span>

#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/submenu.h"
#include "lib/settings_helpers/settings_shell.h"

namespace settings {

inline constexpr Color kRed{.b = 0x18, .g = 0x00, .r = 0xED, .a = 0xFF};
inline constexpr Color kGreen{.b = 0x5E, .g = 0xC5, .r = 0x22, .a = 0xFF};
inline constexpr Color kWhite{.b = 0xFF, .g = 0xFF, .r = 0xFF, .a = 0xFF};
inline constexpr Color kBlue{.b = 0xFF, .g = 0x00, .r = 0x00, .a = 0xFF};

inline constexpr char kSpinnerFront[] = "/ext/apps_assets/shared/animations/spinner_front_8x8.anim";
inline constexpr char kSpinnerBack[] = "/ext/apps_assets/shared/animations/spinner_back_16x16.anim";
inline constexpr char kCheckmarkFront[] =
    "/ext/apps_assets/shared/images/checkmark_front_8x8.image";
inline constexpr char kCheckmarkBack[] =
    "/ext/apps_assets/shared/images/checkmark_back_11x11.image";
inline constexpr char kErrorFront[] = "/ext/apps_assets/shared/images/error_front_8x8.image";
inline constexpr char kErrorBack[] = "/ext/apps_assets/shared/images/error_back_11x11.image";

struct Status {
    const char* icon;  ///< An ".anim" loops.
    const char* text;
    const char* detail = nullptr;
};

struct StatusViews {
    StatusView* front;
    StatusView* back;
};

StatusViews show_status(Shell& shell, const Status& front, const Status& back);
/// The same texts on both, with the spinners.
StatusViews show_progress(Shell& shell, const char* text);

/// The action is option 0 and "Cancel" option 1.
struct Confirmation {
    const char* text;
    const char* action;
    Color action_color;
    uint8_t preselected;
    const char* detail = nullptr;     ///< A second line under the text.
    const char* back_text = nullptr;  ///< On the OLED in place of `text`.
    const char* front_icon = nullptr;
    const char* back_detail = nullptr;  ///< On the OLED in place of `detail`.
};

/// Option 0 sends `confirmed` to the scene, and Cancel `cancelled`.
void show_confirmation(Shell& shell, const Confirmation& dialog, uint32_t confirmed,
                       uint32_t cancelled);

struct ListItem {
    const char* text;
    uint32_t event;  ///< Sent to the scene when the item is chosen.
};

/// A list of items on each window, with `selected` focused when some item has it for its event.
void show_list(Shell& shell, std::span<const ListItem> items, uint32_t selected = UINT32_MAX);

/// A text page on both windows, grey `#888888 ...#` labels allowed, with the windows' scrollbars on
/// while it is shown. Under the UI lock.
void show_text_page(Shell& shell, const char* text);
/// Empties the windows and turns their scrollbars off again. Takes the UI lock itself.
void leave_text_page(Shell& shell);

/// Round corners for a box that has a background.
void set_radius(Widget* widget, int32_t radius);
/// Paints every visible pixel of the image `widget` shows in `color`.
void set_image_color(Widget* widget, Color color);

}  // namespace settings
