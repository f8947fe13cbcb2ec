/*
 * Puts an icon and a title in a centred row, with a hidden, additively blended player on top for
 * the wave. Each frame of the wave calls back into the card, which shifts the icon and the title
 * by an amount taken from the frame's index. Both players are loaded ahead and held paused until a
 * run call picks a section and starts them.
 */
#include "applications/services/gui/modules/anim_title_card.h"

#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/invitation_wave.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "AnimTitleCard";

}  // namespace

struct AnimTitleCard : Widget {
    AnimTitleCard() {
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_ROW);
        lv_obj_set_flex_align(this, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_text_color(title, lv_color_white(), LV_PART_MAIN);

        // Outside the flex layout, so the wave takes no room in the row and does not push the icon
        // and title aside.
        lv_obj_add_flag(wave, lv_obj_flag_t(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN));
        widget_set_blend_mode(wave, WidgetBlendModeAdditive);
        wave->frame_callback = daxo::bind<&AnimTitleCard::on_wave_frame>(this);
        anim_player_set_source(wave, kInvitationWavePath);
        // Loading also starts a player, so it is paused before its timer can run.
        wave->pause();
    }

    void on_wave_frame(AnimPlayer*, const AnimFileFrameInfo* info) {
        if (info->flags & AnimFileFrameFlagError) return;
        const int32_t offset = invitation_wave_dip_px(info->index);
        lv_obj_set_style_translate_y(title, offset, LV_PART_MAIN);
        lv_obj_set_style_translate_y(icon, offset, LV_PART_MAIN);
        // After the shift, so the last frame's offset is still applied. The next run makes the
        // wave visible again.
        if (info->flags & AnimFileFrameFlagFinished) widget_set_visible(wave, false);
    }

    // The order of these members is the order of the children: the icon comes before the title in
    // the row, and the wave is drawn above both.
    AnimPlayer* icon = anim_player_alloc(this);
    lv_obj_t* title = widget_create(anim_title_card_label_lvgl_class, this);
    AnimPlayer* wave = anim_player_alloc(this);
};

constinit const lv_obj_class_t anim_title_card_lvgl_class =
    widget_class<AnimTitleCard>({.name = "widget-anim-title-card"});

// LVGL takes the instance size from the base when a class gives none, so this is a plain label
// with a class of its own.
constinit const lv_obj_class_t anim_title_card_label_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "anim-title-card-label",
};

AnimTitleCard* anim_title_card_alloc(Widget* parent) {
    return widget_create<AnimTitleCard>(anim_title_card_lvgl_class, parent);
}

void anim_title_card_free(AnimTitleCard* card) {
    widget_free(card);
}

Widget* anim_title_card_get_base(AnimTitleCard* card) {
    return required(card);
}

void anim_title_card_set_icon(AnimTitleCard* card, const char* path) {
    anim_player_set_source(required(card)->icon, required(path));
    // A newly loaded icon would loop its default section. For the path already loaded, this just
    // stops it where it is.
    card->icon->pause();
}

void anim_title_card_set_title(AnimTitleCard* card, const char* title) {
    lv_label_set_text(required(card)->title, required(title));
}

void anim_title_card_run_background_anim(AnimTitleCard* card) {
    widget_set_visible(required(card)->wave, true);
    // Without the loop flag the wave ends, and its player pauses itself. That is why each run sets
    // the section anew and then starts the player.
    if (!card->wave->set_section(AnimFilePlayFlagNone, "default")) {
        DAXO_LOG_E(kTag, "failed to reset icon animation");
    }
    card->wave->start();
}

void anim_title_card_run_icon_anim(AnimTitleCard* card, const char* section) {
    if (!required(card)->icon->set_section(AnimFilePlayFlagNone, required(section))) {
        DAXO_LOG_E(kTag, "icon doesn't have \"%s\" section", section);
    }
    card->icon->start();
}
