/// A byte channel in both directions between two parties, each holding one side.
///
/// Each side has one reading and one writing thread at a time. Either side may be freed first; that
/// breaks the pipe for good, though bytes that were already sent can still be received.
#pragma once

#include <optional>

#include "lib/daxo/core/event_loop.h"

struct PipeSide;

enum PipeRole : uint8_t {
    PipeRoleAlice,
    PipeRoleBob,
};

enum PipeState : uint8_t {
    PipeStateOpen,
    PipeStateBroken,
};

struct PipeSideBundle {
    PipeSide* alices_side;
    PipeSide* bobs_side;
};

struct PipeSideReceiveSettings {
    size_t capacity;
    size_t trigger_level;  ///< Bytes that must be waiting before the reader is woken.
};

PipeSideBundle pipe_alloc(size_t capacity, size_t trigger_level);
PipeSideBundle pipe_alloc_ex(PipeSideReceiveSettings alice, PipeSideReceiveSettings bob);

/// The side must be detached from its event loop.
void pipe_free(PipeSide* side);

/// Breaks the pipe for both sides without freeing anything. Any thread.
void pipe_close(PipeSide* side);

PipeState pipe_state(PipeSide* side);

/// Both wait until all `length` bytes have moved. They return fewer only when the pipe is broken,
/// which they notice within 100 ms. Once it is broken, a send no longer waits for room.
size_t pipe_send(PipeSide* side, const void* data, size_t length);
size_t pipe_receive(PipeSide* side, void* data, size_t length);

/// The next byte to be received, left in the pipe; none when nothing waits. Never waits.
std::optional<uint8_t> pipe_peek(PipeSide* side);

/// How much can be received, and sent, without waiting.
size_t pipe_bytes_available(PipeSide* side);
size_t pipe_spaces_available(PipeSide* side);

/// Makes the side the calling thread's standard input and output. Reads ignore their timeout.
void pipe_install_as_stdio(PipeSide* side);

/// The rest is for the loop's own thread. Detaching ends all three callbacks.
void pipe_attach_to_event_loop(PipeSide* side, DaxoEventLoop* loop);
void pipe_detach_from_event_loop(PipeSide* side);

using PipeSideDataArrivedCallback = void (*)(PipeSide* side, void* context);
using PipeSideSpaceFreedCallback = void (*)(PipeSide* side, void* context);
using PipeSideBrokenCallback = void (*)(PipeSide* side, void* context);

void pipe_set_callback_context(PipeSide* side, void* context);

/// The side must be attached. A null callback removes the earlier one. `flags` may hold
/// `DaxoEventLoopEventFlagEdge` and `DaxoEventLoopEventFlagOnce`; `{}` asks for calls for as long
/// as the condition holds.
void pipe_set_data_arrived_callback(PipeSide* side, PipeSideDataArrivedCallback callback,
                                    DaxoEventLoopEvent flags);
void pipe_set_space_freed_callback(PipeSide* side, PipeSideSpaceFreedCallback callback,
                                   DaxoEventLoopEvent flags);
void pipe_set_broken_callback(PipeSide* side, PipeSideBrokenCallback callback,
                              DaxoEventLoopEvent flags);
