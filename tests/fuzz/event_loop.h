// For a fuzz target that links event_loop.cpp.
#pragma once

/// Called when the loop has nothing of its own to do: the target's peer may speak (true) or not.
extern bool (*fuzz_event_loop_peer)();
