/*
 * Gives one app at a time a screen for its elements and decides by priority which app that is.
 * Public calls become requests on the canvas's loop, so its state needs no lock. A drawing that
 * loses waits up to 1500 ms for the priority to fall and is then drawn, or else answered as low
 * priority. The screen exists only while it holds elements: it closes when the last one expires or
 * is removed, when a key dismisses it, or when the loader reports a higher priority.
 */
#include "applications/services/canvas/canvas.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "applications/services/canvas/canvas_screen.h"
#include "applications/services/input/input.h"
#include "applications/services/loader/loader.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr uint32_t kQueueSize = 8;

/// Long enough for an app that is on its way out to end.
constexpr daxo::Milliseconds kDeferralTime = 1500ms;

// One request to draw, handed from the caller's thread to the canvas's. Whoever ends its life has
// to call `done` first, drawn or not.
struct Drawing {
    std::string app_id;
    size_t priority;
    CanvasElementsArray_t elements;
    daxo::Callback<void(CanvasResult)> done;
};

// Zero means no expiry. Otherwise the element is over as soon as the clock reaches the stamp
// itself.
bool has_expired(const CanvasElement& element) {
    return element.display_until > 0 && element.display_until <= daxo_hal_rtc_get_timestamp();
}

}  // namespace

/// Apart from `requests`, this belongs to the canvas's thread.
struct CanvasSrv {
    void update(std::unique_ptr<Drawing> drawing);
    CanvasResult remove(const char* app_id, const char* const* ids);

    // Declared first, because the requests, timers and mailbox below are built on it.
    daxo::EventLoop loop;
    daxo::Requests requests{loop, kQueueSize};
    bool is_clear_on_back = true;

private:
    bool loses(const Drawing& drawing) const;
    CanvasResult draw(const Drawing& drawing);
    void complete_deferred(CanvasResult result);
    void settle();
    void close();

    bool on_key(const InputEvent* event);
    void on_loader_event(const LoaderEvent& event);
    void on_deferral_over() { complete_deferred(CanvasResultLowPriority); }
    void on_expiry();

    daxo::Record<Loader> loader_{RECORD_LOADER};
    daxo::Record<LowPower> low_power_{RECORD_LOW_POWER};

    // Present only while something is shown. `owner_` keeps its old value after a close, which
    // does no harm, as a new screen has nothing to clear.
    std::optional<CanvasScreen> screen_;
    std::string owner_;
    size_t priority_ = 0;  ///< The owner's, while there is a screen.
    daxo::LoopTimer expiry_timer_{loop, daxo::bind<&CanvasSrv::on_expiry>(this)};

    // At most one drawing waits.
    std::unique_ptr<Drawing> deferred_;
    daxo::LoopTimer deferred_timer_{loop, daxo::bind<&CanvasSrv::on_deferral_over>(this)};

    daxo::Mailbox<LoaderEvent> loader_events_{loop, daxo::bind<&CanvasSrv::on_loader_event>(this)};
    daxo::Subscription<LoaderEvent> subscription_{loader_get_pubsub(loader_), loader_events_};
};

void CanvasSrv::update(std::unique_ptr<Drawing> drawing) {
    if (!loses(*drawing)) return drawing->done(draw(*drawing));

    // The newer drawing takes the waiting place. The one it displaces is answered now, since its
    // callback would otherwise never come.
    complete_deferred(CanvasResultLowPriority);
    deferred_ = std::move(drawing);
    deferred_timer_.start(kDeferralTime);
}

// Without a screen, a tie with the loader's priority is enough. With one, the owner may draw again
// at a tie, but another app needs more: if the higher of the two current priorities is 6, the
// owner passes with 6, while another app loses with 6 and wins with 7.
bool CanvasSrv::loses(const Drawing& drawing) const {
    const size_t app_priority = loader_get_priority(loader_);
    if (!screen_) return app_priority > drawing.priority;

    const size_t current = std::max(app_priority, priority_);
    return drawing.app_id == owner_ ? current > drawing.priority : current >= drawing.priority;
}

CanvasResult CanvasSrv::draw(const Drawing& drawing) {
    if (!screen_) {
        // Keeps a screen from opening only to close again. An empty list passes this test too and
        // gets the same answer.
        if (std::ranges::all_of(drawing.elements, has_expired)) return CanvasResultEmptyScreen;
        screen_.emplace(low_power_, daxo::bind<&CanvasSrv::on_key>(this));
    }
    // One screen holds one app's elements, so a new owner starts from nothing, while the same
    // owner's earlier elements stay.
    if (owner_ != drawing.app_id) {
        screen_->remove_all();
        owner_ = drawing.app_id;
    }
    // Never lower than before on an open screen, since `loses` has turned such drawings away.
    priority_ = drawing.priority;

    const CanvasResult result = screen_->put(drawing.elements);
    // May close the screen, so `screen_` must not be used after it.
    settle();
    return result;
}

void CanvasSrv::complete_deferred(CanvasResult result) {
    deferred_timer_.stop();
    // Moved out before the callback runs, which leaves the waiting place empty; nothing happens if
    // no drawing waited.
    if (const auto drawing = std::move(deferred_)) drawing->done(result);
}

// A null `app_id` skips the owner test, and null `ids` ask for everything to go. With no screen,
// removing everything succeeds, while a named element cannot exist.
CanvasResult CanvasSrv::remove(const char* app_id, const char* const* ids) {
    if (!screen_) return ids ? CanvasResultNonexistentElementId : CanvasResultOk;
    if (app_id && owner_ != app_id) return CanvasResultWrongAppId;
    if (!ids) {
        close();
        return CanvasResultOk;
    }

    // All ids are checked before the first is removed, so one unknown id leaves the screen as it
    // was.
    for (auto* id = ids; *id; ++id) {
        if (!screen_->has(*id)) return CanvasResultNonexistentElementId;
    }
    for (auto* id = ids; *id; ++id) screen_->remove(*id);
    settle();
    return CanvasResultOk;
}

/// What follows every change of the elements.
void CanvasSrv::settle() {
    if (screen_->is_empty()) return close();
    screen_->arrange();
    // One timer serves all elements: it is set for the nearest expiry, and each expiry leads back
    // here for the next.
    const auto wait = screen_->time_to_next_expiry();
    wait ? expiry_timer_.start(*wait) : expiry_timer_.stop();
}

void CanvasSrv::close() {
    // Stopped together with the screen, because `on_expiry` uses `screen_` without a test.
    expiry_timer_.stop();
    screen_.reset();
}

void CanvasSrv::on_expiry() {
    screen_->remove_expired();
    settle();
}

// On the GUI thread, under the UI lock that the canvas may be waiting for.
bool CanvasSrv::on_key(const InputEvent* event) {
    if (event->type != InputTypeShort) return true;
    // The flag is read when the request runs on the canvas's thread, not when the key is pressed.
    const auto back = [this] {
        if (is_clear_on_back) close();
    };
    switch (event->key) {
    case InputKeyBack: requests.post(back, 0ms); break;
    case InputKeyVesk:
    case InputKeyCustom:
    case InputKeyOff:
    case InputKeyApps:
    case InputKeySettings: requests.post([this] { close(); }, 0ms); break;
    default: break;
    }
    return true;
}

void CanvasSrv::on_loader_event(const LoaderEvent& event) {
    if (event.type != LoaderEventTypePriorityChanged) return;
    // Comes before the waiting drawing is judged: once the screen is gone, a tie with the loader's
    // priority is enough for it.
    if (screen_ && priority_ < event.priority) close();
    // The argument is evaluated first, so the elements are drawn before `complete_deferred` takes
    // the drawing and reports the result.
    if (deferred_ && !loses(*deferred_)) complete_deferred(draw(*deferred_));
}

namespace {

/// The room is checked first, so that a drawing too large for the heap is never copied.
template <typename Elements>
void show_elements(CanvasSrv* canvas, const char* app_id, size_t priority, Elements&& elements,
                   CanvasDrawCallback callback, void* callback_ctx) {
    daxo_check(canvas && app_id && callback);
    if (!canvas_has_room_for(elements)) {
        // Refused through the queue as well, so that this answer also comes on the canvas's
        // thread.
        canvas->requests.post([=] { callback(CanvasResultTooManyElements, callback_ctx); });
        return;
    }
    // A raw pointer only on its way through the queue; the request wraps it again, and from then
    // on the canvas owns it. The forward copies a borrowed list and moves one that was given away.
    auto* drawing =
        new Drawing{app_id, priority, std::forward<Elements>(elements), {callback, callback_ctx}};
    canvas->requests.post([=] { canvas->update(std::unique_ptr<Drawing>{drawing}); });
}

}  // namespace

void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                const CanvasElementsArray_t& elements, CanvasDrawCallback callback,
                                void* callback_ctx) {
    show_elements(canvas, app_id, priority, elements, callback, callback_ctx);
}

void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                CanvasElementsArray_t&& elements, CanvasDrawCallback callback,
                                void* callback_ctx) {
    show_elements(canvas, app_id, priority, std::move(elements), callback, callback_ctx);
}

CanvasResult canvas_delete_elements(CanvasSrv* canvas, const char* app_id,
                                    const char* const* element_ids) {
    daxo_check(canvas);
    // Waits for the result, which is why the request may refer to the caller's arguments without
    // copying them.
    return canvas->requests.call([&] { return canvas->remove(app_id, element_ids); });
}

void canvas_set_clear_on_back(CanvasSrv* canvas, bool is_clear_on_back) {
    daxo_check(canvas);
    canvas->requests.post([=] { canvas->is_clear_on_back = is_clear_on_back; });
}

int32_t canvas_service_start(void*) {
    auto* canvas = new CanvasSrv;
    daxo_record_create(RECORD_CANVAS, canvas);
    canvas->loop.run();
    return 0;
}
