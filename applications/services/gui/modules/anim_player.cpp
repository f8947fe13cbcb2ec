/*
 * Plays an animation file on a canvas: a timer steps the reader, which writes the frame into
 * `pixels_`, and the area it covers is invalidated for LVGL to redraw. The reader and the canvas
 * share that one buffer, so a new buffer has to reach both. Playing or paused is simply the state
 * of the timer, which also pauses when a section has finished.
 */
#include "applications/services/gui/modules/anim_player.h"

#include <algorithm>

#include "applications/services/gui/modules/anim_player_class.h"
#include "lib/builtin_assets/builtin_assets.h"

// Paused until a file is loaded, which also sets the real period.
AnimPlayer::AnimPlayer() : timer_(make_timer<&AnimPlayer::step>(this, 0ms)) {
    lv_timer_pause(timer_);
}

template <lv_event_code_t>
void AnimPlayer::on_event(lv_event_t*) {
    // Without a window the canvas keeps the animation's size, and a smaller player clips it.
    if (!file_ || !has_window_) return;

    const int32_t width = lv_obj_get_width(this);
    const int32_t height = lv_obj_get_height(this);
    if (width <= 0 || height <= 0) return;

    const AnimFileInfo info = anim_file_info(file_);
    // The window never exceeds the animation: a player 100 wide with an animation 72 wide gets a
    // canvas of 72.
    resize_canvas(std::min<size_t>(width, info.width), std::min<size_t>(height, info.height));
    // Fills the new canvas, which a paused player never would; its new buffer redraws it all.
    anim_file_set_offset(file_, offset_x_, offset_y_);
}

bool AnimPlayer::load(const char* path, AnimPlayerOption option) {
    // Only the path is compared. To open the same file with another option, unload it with a null
    // path first.
    if (file_ && path && path_.view() == path) return true;
    unload();
    if (!path) return false;

    has_window_ = option == AnimPlayerOptionIntermediateInternalBuffer;
    file_.reset(anim_file_alloc(
        storage_, path,
        has_window_ ? AnimFileOptionIntermediateInternalBuffer : AnimFileOptionNone));
    if (!file_) {
        // An LVGL canvas is also an image, so it can show this picture in place of its buffer.
        lv_image_set_src(canvas_, &I_load_error_9x9);
        return false;
    }

    path_ = daxo::String{path};
    const AnimFileInfo info = anim_file_info(file_);
    resize_canvas(info.width, info.height);
    set_section(AnimFilePlayFlagLoop, "default");
    // Whole milliseconds: 30 frames a second give 33. A rate of 0 gives a period of 0, due on
    // every pass of the timer handler.
    lv_timer_set_period(timer_, info.fps > 0 ? 1000 / info.fps : 0);
    return start();
}

void AnimPlayer::unload() {
    lv_timer_pause(timer_);
    // The canvas and the reader both point into `pixels_`, so they let go of it before it is
    // freed. `path_` may stay, as `load` looks at `file_` first.
    lv_image_set_src(canvas_, nullptr);
    file_.reset();
    pixels_ = std::vector<uint8_t>{};
    offset_x_ = offset_y_ = 0;
}

void AnimPlayer::resize_canvas(size_t width, size_t height) {
    // Four bytes a pixel, so 72 by 16 takes 4608, all zero and thus transparent. The assignment
    // may move the storage, which is why both users get the pointer again.
    pixels_.assign(width * height * sizeof(lv_color32_t), 0);
    anim_file_set_out_buf(file_, width, height, pixels_.data());
    lv_canvas_set_buffer(canvas_, pixels_.data(), width, height, LV_COLOR_FORMAT_ARGB8888);
}

bool AnimPlayer::set_section(AnimFilePlayFlag flags, const char* name) {
    return file_ && anim_file_set_section(file_, flags, name);
}

bool AnimPlayer::set_offset(float x, float y) {
    if (!file_) return false;
    // Taken before the shift: the place the picture leaves must be redrawn too, or its old pixels
    // would stay on the display.
    const DspArea before = anim_file_get_covered(file_);
    offset_x_ = x;
    offset_y_ = y;
    anim_file_set_offset(file_, x, y);
    invalidate_covered(before);
    return true;
}

// A shifted picture may cover a few columns of its canvas, and the rest stays transparent: a
// progress that moves by a pixel redraws those, not the layers under all of the canvas.
void AnimPlayer::invalidate_covered(const DspArea& before) {
    if (!has_window_) return lv_obj_invalidate(canvas_);
    const DspArea now = anim_file_get_covered(file_);
    const auto is_empty = [](const DspArea& area) {
        return area.x1 >= area.x2 || area.y1 >= area.y2;
    };
    if (is_empty(before) && is_empty(now)) return;
    // An empty area is kept out of the union. Joining (0, 0, 0, 0) with columns 10 to 20 would
    // stretch the redraw to begin at 0.
    const DspArea both = is_empty(before) ? now
                         : is_empty(now)
                             ? before
                             : DspArea{std::min(before.x1, now.x1), std::min(before.y1, now.y1),
                                       std::max(before.x2, now.x2), std::max(before.y2, now.y2)};
    lv_area_t canvas;
    lv_obj_get_coords(canvas_, &canvas);
    // The covered area excludes x2 and y2 while LVGL includes them, hence the -1. With the canvas
    // at x 10, an area from 3 to 5 becomes columns 13 to 14.
    const lv_area_t part = {canvas.x1 + int32_t(both.x1), canvas.y1 + int32_t(both.y1),
                            canvas.x1 + int32_t(both.x2) - 1, canvas.y1 + int32_t(both.y2) - 1};
    lv_obj_invalidate_area(canvas_, &part);
}

bool AnimPlayer::start() {
    if (!file_) return false;
    lv_timer_resume(timer_);
    // Makes the timer due at once, so the first frame does not wait out a period.
    lv_timer_ready(timer_);
    return true;
}

bool AnimPlayer::pause() {
    lv_timer_pause(timer_);
    return file_ != nullptr;
}

void AnimPlayer::step() {
    if (!file_) return;
    const AnimFileFrameInfo info = anim_file_frame(file_);
    invalidate_covered(anim_file_get_covered(file_));
    // Before the callback, so that a callback which starts the player again is not undone.
    if (info.flags & AnimFileFrameFlagFinished) lv_timer_pause(timer_);
    // Has to stay last: the callback may free the player, and `this` is gone then.
    if (frame_callback) frame_callback(this, &info);
}

// By default the player is as large as its canvas. Once it is given a smaller size, a player with
// a window cuts the canvas down to it.
constinit const lv_obj_class_t anim_player_lvgl_class = widget_class<AnimPlayer>({
    .name = "widget-anim-play",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

AnimPlayer* anim_player_alloc(Widget* parent) {
    return widget_create<AnimPlayer>(anim_player_lvgl_class, parent);
}

void anim_player_free(AnimPlayer* player) {
    widget_free(player);
}

Widget* anim_player_get_base(AnimPlayer* player) {
    return required(player);
}

bool anim_player_set_source(AnimPlayer* player, const char* path) {
    return anim_player_set_source_ex(player, path, AnimPlayerOptionNone);
}

bool anim_player_set_source_ex(AnimPlayer* player, const char* path, AnimPlayerOption option) {
    daxo_check(option < AnimPlayerOptionMAX);
    return required(player)->load(path, option);
}

bool anim_player_set_section(AnimPlayer* player, AnimFilePlayFlag flags, const char* name) {
    return required(player)->set_section(flags, name);
}

bool anim_player_start(AnimPlayer* player) {
    return required(player)->start();
}

bool anim_player_pause(AnimPlayer* player) {
    return required(player)->pause();
}

bool anim_player_set_offset(AnimPlayer* player, float x, float y) {
    return required(player)->set_offset(x, y);
}

void anim_player_set_frame_callback(AnimPlayer* player, AnimPlayerFrameCallback callback,
                                    void* context) {
    daxo_check(callback || !context);
    required(player)->frame_callback = {callback, context};
}
