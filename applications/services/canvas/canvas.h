/// Shows what other devices and script apps draw, on both displays and over whatever app runs.
///
/// One application at a time owns the canvas. While it has an element, the running app is hidden
/// and gets no keys, and the displays stay awake. A move of the mode switch clears it, and so does
/// an app whose priority rises above the drawing's.
///
/// Any thread but the canvas's own may call; calls wait for room in its queue. A null argument
/// stops the system unless it is allowed.
#pragma once

#include <cstddef>

#include "applications/services/canvas/canvas_element.h"

struct CanvasSrv;

inline constexpr char RECORD_CANVAS[] = "CANVAS";

inline constexpr size_t kCanvasMaxElements = 100;

enum CanvasResult : uint8_t {
    CanvasResultOk,
    CanvasResultBadParameters,  ///< An id is on the canvas with another type or display.
    CanvasResultLowPriority,
    CanvasResultEmptyScreen,      ///< Nothing is shown, and all that was sent has expired.
    CanvasResultTooManyElements,  ///< For the limit above, or for the heap.
    CanvasResultNonexistentElementId,
    CanvasResultWrongAppId,
    CanvasResultMax,
};

/// Runs on the canvas's thread, and only hands the result on.
using CanvasDrawCallback = void (*)(CanvasResult result, void* context);

/// Copies the name and the elements, and returns. `callback` is called exactly once.
///
/// `priority` must reach the running app's and, while something is shown, that drawing's; to take
/// the canvas from another application it must exceed both. A request that loses waits 1.5 s for
/// the app's priority to fall. Elements are applied in order, and those before a failure stay.
void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                const CanvasElementsArray_t& elements, CanvasDrawCallback callback,
                                void* callback_ctx);

/// The same, but takes the elements instead of copying them: for a caller that is done with them.
void canvas_show_elements_async(CanvasSrv* canvas, const char* app_id, size_t priority,
                                CanvasElementsArray_t&& elements, CanvasDrawCallback callback,
                                void* callback_ctx);

/// Removes the listed elements, or none if one is missing, and waits for that. The list ends with
/// a null; no list means all. Without an `app_id` the owner is not checked.
CanvasResult canvas_delete_elements(CanvasSrv* canvas, const char* app_id,
                                    const char* const* element_ids);

/// Whether a short press of Back clears the canvas, as it does at first. Does not wait.
void canvas_set_clear_on_back(CanvasSrv* canvas, bool is_clear_on_back);
