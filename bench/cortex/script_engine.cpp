// The script engine alone on the real instruction set: its memory for an empty context, and its
// stack for calls and for nested expressions, which the app thread's limits are made from.
#include <quickjs.h>
#include <quickjs_port.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/cortex/count.h"
#include "lib/daxo/core/check.h"
#include "lib/daxo/core/heap.h"

extern "C" {

double js_port_current_time() {
    return 0;
}

int32_t js_port_local_tza(double) {
    return 0;
}

void js_port_assert_failed(const char* expression, const char*, int) {
    daxo_crash(expression);
}
}

namespace {

constexpr size_t kArenaSize = 96 * 1024;
/// As the app thread's engine stops its recursion, so that the static bound of this bench holds.
constexpr size_t kEngineStackLimit = 26 * 1024;
constexpr size_t kPainted = 28 * 1024;
constexpr uint8_t kPaint = 0xA5;

daxo::Heap arena;

void* arena_malloc(JSMallocState*, size_t size) {
    return arena.allocate(size ? size : 1, 1);
}

void arena_free(JSMallocState*, void* pointer) {
    if (pointer) arena.release(pointer);
}

void* arena_realloc(JSMallocState* state, void* pointer, size_t size) {
    if (!pointer) return arena_malloc(state, size);
    const size_t capacity = arena.inspect(pointer).capacity;
    if (size <= capacity) return pointer;
    void* moved = arena_malloc(state, size);
    if (moved) memcpy(moved, pointer, capacity);
    arena.release(pointer);
    return moved;
}

size_t arena_usable(const void* pointer) {
    return pointer ? arena.inspect(pointer).capacity : 0;
}

constexpr JSMallocFunctions kArena{arena_malloc, arena_free, arena_realloc, arena_usable};

/// The deepest that evaluating `code` takes the stack below the caller.
[[gnu::noinline]] size_t stack_for(JSContext* context, const char* code) {
    // Below this frame, with room for what the calls to here still push.
    auto* top = static_cast<uint8_t*>(__builtin_frame_address(0)) - 256;
    uint8_t* bottom = top - kPainted;
    memset(bottom, kPaint, kPainted);
    // With the tick still, as while a figure is counted: a switch at the deepest point would add
    // its saved registers, at a moment that moves with whatever code ran before.
    bench::Meter still;
    still.start();
    JS_FreeValue(context, JS_Eval(context, code, strlen(code), "<bench>", JS_EVAL_TYPE_GLOBAL));
    still.stop();
    const uint8_t* used = bottom;
    while (used < top && *used == kPaint) ++used;
    return static_cast<size_t>(top - used);
}

std::string nested(int levels) {
    return std::string(levels, '(') + "1" + std::string(levels, ')');
}

}  // namespace

// On a stack of the app thread's size.
BENCH_CASE(ScriptEngine, 32768) {
    static uint8_t memory[kArenaSize];
    arena.init(memory, sizeof(memory));
    JSRuntime* runtime = JS_NewRuntime2(&kArena, nullptr);
    JS_SetMaxStackSize(runtime, kEngineStackLimit);
    JS_SetStripInfo(runtime, JS_STRIP_SOURCE);
    JSContext* context = JS_NewContext(runtime);
    bench::report_bytes("QuickJS: an empty context", arena.total() - arena.free_bytes(), 56 * 1024);

    stack_for(context, "function f(n) { return n ? f(n - 1) + 1 : 0; }");
    bench::report_bytes("QuickJS: stack per call",
                        (stack_for(context, "f(40)") - stack_for(context, "f(10)")) / 30, 450);

    bench::report_bytes(
        "QuickJS: stack per level of nested expression",
        (stack_for(context, nested(30).c_str()) - stack_for(context, nested(10).c_str())) / 20,
        500);

    JS_FreeContext(context);
    JS_FreeRuntime(runtime);
}
