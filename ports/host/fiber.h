/// User-space contexts on guarded stacks below 4 GiB: one for the start-up code and one for each
/// kernel task. They outlive a reset, so fiber.cpp is linked with the simulator, not the firmware.
#pragma once

struct Fiber;

extern "C" {

/// A fiber that calls `entry(context)` when first switched to. `entry` must not return.
Fiber* fiber_create(void (*entry)(void*), void* context);

/// `fiber` must not be the running one. Nothing on its stack is unwound.
void fiber_destroy(Fiber* fiber);

/// Only from the host's own context.
void fiber_destroy_all();

/// Returns when another fiber switches back to the caller's.
void fiber_switch(Fiber* next);

Fiber* fiber_current();

/// The context that the process started in.
Fiber* fiber_host();
}
