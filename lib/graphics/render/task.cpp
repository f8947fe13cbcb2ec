#include "lib/graphics/render/task.h"

#include <atomic>

namespace gfx {
namespace {

constexpr size_t kRenderStackSize = 4096;
/// A longer queue is rendered before it grows, which bounds the memory that drawing takes.
constexpr uint32_t kMaxQueued = 128;

struct RenderThread {
    lv_thread_t thread;
    lv_thread_sync_t work;
    /// The render thread asks for the thread that handed it the queue: when it has finished, and
    /// when it starts to wait on a file.
    lv_thread_sync_t request;
    const lv_layer_t* layer;
    std::atomic<bool> finished;
    std::atomic<bool> waits_for_file;
    bool serving;  ///< On the render thread only.
    bool running;
};

constinit RenderThread renderer{};

void run_tasks(const lv_layer_t& layer) {
    const Surface surface(*layer.draw_buf, layer.buf_area.x1, layer.buf_area.y1);
    for (const lv_draw_task_t* task = layer.draw_task_head; task; task = task->next) {
        task->render(surface);
    }
}

void serve(void*) {
    for (;;) {
        lv_thread_sync_wait(&renderer.work);
        renderer.serving = true;
        run_tasks(*renderer.layer);
        renderer.serving = false;
        renderer.finished.store(true, std::memory_order_release);
        lv_thread_sync_signal(&renderer.request);
    }
}

// The real library's dispatch: while the render thread waits on a file, the thread that holds the
// lock asks it again and again, without ever blocking. So whatever serves the render thread's files
// must run at the priority of that thread or above, or it never runs.
void wait_for_render() {
    while (!renderer.finished.load(std::memory_order_acquire)) {
        lv_thread_sync_wait(&renderer.request);
        while (renderer.waits_for_file.load(std::memory_order_acquire)) {
            lv_thread_sync_signal(&renderer.request);
            lv_thread_sync_wait(&renderer.request);
        }
    }
}

}  // namespace

RenderFileWait::RenderFileWait() : on_render_thread_(renderer.serving) {
    if (!on_render_thread_) return;
    renderer.waits_for_file.store(true, std::memory_order_release);
    lv_thread_sync_signal(&renderer.request);
}

RenderFileWait::~RenderFileWait() {
    if (on_render_thread_) renderer.waits_for_file.store(false, std::memory_order_release);
}

void start_render_thread() {
    lv_thread_sync_init(&renderer.work);
    lv_thread_sync_init(&renderer.request);
    renderer.running = lv_thread_init(&renderer.thread, "swdraw", LV_THREAD_PRIO_HIGH, serve,
                                      kRenderStackSize, nullptr) == LV_RESULT_OK;
}

lv_layer_t make_layer(lv_draw_buf_t* buffer, int32_t x, int32_t y) {
    const lv_area_t area = area_at(x, y, buffer->header.w, buffer->header.h);
    return {.draw_buf = buffer,
            .buf_area = area,
            .color_format = lv_color_format_t(buffer->header.cf),
            ._clip_area = area};
}

void queue(lv_layer_t* layer, const lv_area_t& clip, std::unique_ptr<lv_draw_task_t> task) {
    if (layer->draw_task_count == kMaxQueued) render(layer);
    task->clip = clip;
    lv_draw_task_t*& link =
        layer->draw_task_tail ? layer->draw_task_tail->next : layer->draw_task_head;
    layer->draw_task_tail = link = task.release();
    ++layer->draw_task_count;
}

void drop_hidden_tasks(lv_layer_t* layer, const lv_area_t& area) {
    layer->draw_task_tail = nullptr;
    for (lv_draw_task_t** link = &layer->draw_task_head; *link;) {
        if (contains(area, (*link)->clip)) {
            delete std::exchange(*link, (*link)->next);
            --layer->draw_task_count;
        } else {
            layer->draw_task_tail = *link;
            link = &(*link)->next;
        }
    }
}

void render(lv_layer_t* layer) {
    if (!layer->draw_task_head) return;
    if (renderer.running) {
        renderer.layer = layer;
        renderer.finished.store(false, std::memory_order_relaxed);
        lv_thread_sync_signal(&renderer.work);
        wait_for_render();
    } else {
        run_tasks(*layer);
    }
    layer->_rendered = true;
    drop_hidden_tasks(layer, layer->buf_area);
}

}  // namespace gfx
