/// Plays an ".anim" file, at the animation's size. The calls that give a bool fail without a file.
#pragma once

#include "applications/services/gui/widget.h"
#include "lib/anim_file/anim_file.h"

struct AnimPlayer;

extern const lv_obj_class_t anim_player_lvgl_class;

enum AnimPlayerOption : uint8_t {
    AnimPlayerOptionNone,
    /// Costs a second copy of the picture, and lets the player show a smaller, shifted part of it.
    AnimPlayerOptionIntermediateInternalBuffer,
    AnimPlayerOptionMAX,
};

/// Called after each frame, on the GUI thread and under the UI lock. It may free the player.
using AnimPlayerFrameCallback = void (*)(AnimPlayer* player, const AnimFileFrameInfo* info,
                                         void* context);

AnimPlayer* anim_player_alloc(Widget* parent);
void anim_player_free(AnimPlayer* player);
Widget* anim_player_get_base(AnimPlayer* player);

/// Loads the file and loops its section "default"; a file that is loaded already just goes on. Null
/// unloads. A file that cannot be loaded shows as a crossed box.
bool anim_player_set_source(AnimPlayer* player, const char* path);
bool anim_player_set_source_ex(AnimPlayer* player, const char* path, AnimPlayerOption option);

/// False also when there is no such section. A player that has finished must be started again.
bool anim_player_set_section(AnimPlayer* player, AnimFilePlayFlag flags, const char* name);

bool anim_player_start(AnimPlayer* player);
bool anim_player_pause(AnimPlayer* player);

/// Anything but (0, 0) needs `AnimPlayerOptionIntermediateInternalBuffer`.
bool anim_player_set_offset(AnimPlayer* player, float x, float y);

/// A context without a callback stops the system.
void anim_player_set_frame_callback(AnimPlayer* player, AnimPlayerFrameCallback callback,
                                    void* context);
