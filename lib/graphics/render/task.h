/// Drawing tasks. They are queued on a layer by the thread that holds the library's lock and handed
/// to the render thread a whole queue at a time, which costs two thread switches a dirty area.
#pragma once

#include <memory>
#include <utility>

#include "lib/graphics/api/draw.h"
#include "lib/graphics/render/surface.h"

struct _lv_draw_task_t {
    virtual ~_lv_draw_task_t() = default;

    /// Runs on the render thread. Touches only the pixels in `clip`, and gives each of them the
    /// same colour whatever `clip` is.
    virtual void render(const gfx::Surface& surface) const = 0;

    /// Blends in `mode` from now on, each colour changed as drawing it on a clear layer would
    /// change it, and says so: an object that only this task draws then needs no layer of its own
    /// to be blended. False where it cannot.
    virtual bool blend_as_own_layer(lv_blend_mode_t) { return false; }

    lv_area_t clip{};
    lv_draw_task_t* next = nullptr;
};

namespace gfx {

void start_render_thread();

/// A layer on the whole of `buffer`, whose top left corner lies at (x, y).
lv_layer_t make_layer(lv_draw_buf_t* buffer, int32_t x, int32_t y);

/// The part of `area` that can be drawn in now.
inline lv_area_t visible_part(const lv_layer_t* layer, const lv_area_t& area) {
    return intersect(intersect(area, layer->_clip_area), layer->buf_area);
}

void queue(lv_layer_t* layer, const lv_area_t& clip, std::unique_ptr<lv_draw_task_t> task);

/// Queues a task that stays inside `area`, unless none of it would show.
template <typename Task, typename... Arguments>
void queue(lv_layer_t* layer, const lv_area_t& area, Arguments&&... arguments) {
    const lv_area_t clip = visible_part(layer, area);
    if (is_empty(clip)) return;
    queue(layer, clip, std::make_unique<Task>(std::forward<Arguments>(arguments)...));
}

/// Forgets the queued tasks that lie wholly in `area`, which is about to be painted over.
void drop_hidden_tasks(lv_layer_t* layer, const lv_area_t& area);

/// Returns when everything queued is in the buffer.
void render(lv_layer_t* layer);

/// Marks, for as long as it lives, a file being opened and read by the render thread; elsewhere it
/// does nothing.
class RenderFileWait {
public:
    RenderFileWait();
    ~RenderFileWait();
    RenderFileWait(const RenderFileWait&) = delete;
    RenderFileWait& operator=(const RenderFileWait&) = delete;

private:
    bool on_render_thread_;
};

/// Narrows a layer's clip area for as long as it lives.
class ClipScope {
public:
    ClipScope(lv_layer_t* layer, const lv_area_t& area) : layer_(layer), outer_(layer->_clip_area) {
        layer->_clip_area = intersect(outer_, area);
    }
    ~ClipScope() { layer_->_clip_area = outer_; }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

    bool is_empty() const { return gfx::is_empty(layer_->_clip_area); }

private:
    lv_layer_t* layer_;
    lv_area_t outer_;
};

/// Rounds the corners of what is drawn in `area` while it lives, by putting back afterwards what
/// was there. Unlike a layer of its own, this lets blend modes reach the pixels below.
class CornerClip {
public:
    CornerClip(lv_layer_t* layer, const lv_area_t& area, int32_t radius);
    ~CornerClip();

private:
    lv_layer_t* layer_;
    std::unique_ptr<lv_draw_task_t> restore_;
};

}  // namespace gfx
