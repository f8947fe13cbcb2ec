/*
 * Builds and frees the widgets of the launcher's choice and loading screens. The choice pairs a
 * dialog on the front with a menu on the back, both offering the same two options, while the
 * loading screen is made for one display at a time from a table of looks. None of the functions
 * takes the GUI lock, so the caller must hold it.
 */
#include "applications/system/js_app_launcher/views.h"

#include "applications/services/gui/modules/anim_player_class.h"

namespace js_app_launcher {

namespace {

constexpr Color kStartColor{0x5E, 0xC5, 0x22, 0xFF};
constexpr Color kSetupColor{0x16, 0x6D, 0xFF, 0xFF};

struct LoadingLook {
    FlexBoxFlow flow;
    int32_t spacing;
    Align align;
    const char* spinner;
};

// Indexed by GuiDisplayId, so the entries must keep the displays' order: front first, then back.
constexpr LoadingLook kLoadingLooks[GuiDisplayIdMax] = {
    {FlexBoxFlowRow, 2, AlignLeftMid, "/ext/apps_assets/shared/animations/spinner_front_8x8.anim"},
    {FlexBoxFlowColumn, 9, AlignCenter,
     "/ext/apps_assets/shared/animations/spinner_back_16x16.anim"},
};

}  // namespace

Choice choice_alloc(Widget* front, Widget* back, const char* front_icon, const char* name,
                    DialogCallback chosen, void* context) {
    const Choice choice{.front = dialog_alloc(front), .back = menu_alloc(back)};
    dialog_set_icon(choice.front, front_icon);
    dialog_set_text(choice.front, name);
    // The callback gets an option's index, so "Start" must stay first to match kOptionStart, 0,
    // and "Setup" second to match kOptionSetup, 1.
    dialog_set_options(choice.front, "Start", "Setup");
    dialog_set_option_colors(choice.front, kStartColor, kSetupColor);
    dialog_set_callback(choice.front, chosen, context);

    menu_add_item(choice.back, "Start", nullptr, "/ext/apps_assets/shared/images/start_11x11.image",
                  kOptionStart, nullptr, nullptr);
    menu_add_item(choice.back, "Setup", nullptr, "/ext/apps_assets/shared/images/setup_11x11.image",
                  kOptionSetup, nullptr, nullptr);
    return choice;
}

void choice_free(const Choice& choice) {
    dialog_free(choice.front);
    menu_free(choice.back);
}

Loading loading_alloc(Widget* window, GuiDisplayId display) {
    const LoadingLook& look = kLoadingLooks[display];
    Loading widgets;
    widgets.flex = flex_box_alloc(window);
    flex_box_set_flow(widgets.flex, look.flow);
    flex_box_set_align(widgets.flex, FlexBoxAlignCenter, FlexBoxAlignCenter);
    flex_box_set_spacing(widgets.flex, look.spacing);
    widget_set_align(flex_box_get_base(widgets.flex), look.align);
    widgets.spinner = anim_player_alloc(flex_box_get_base(widgets.flex));
    anim_player_set_source(widgets.spinner, look.spinner);
    anim_player_start(widgets.spinner);
    // Drawn now: a script may start, and pause the spinner, before the GUI's next pass.
    widgets.spinner->step();
    widgets.label = label_alloc(flex_box_get_base(widgets.flex));
    label_set_text(widgets.label, "Loading...");
    return widgets;
}

void loading_free(Loading& loading) {
    // The box stands for the whole set: a null one means that there is no spinner or label to free
    // either.
    if (!loading.flex) return;
    anim_player_free(loading.spinner);
    label_free(loading.label);
    flex_box_free(loading.flex);
    // Clearing the pointers makes a second call return at the check above.
    loading = {};
}

}  // namespace js_app_launcher
