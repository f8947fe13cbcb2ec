/// The device's description: one flat list of keys and values, put together from segments.
#pragma once

#include "lib/toolbox/property.h"

struct DeviceInfo;

inline constexpr char RECORD_DEVICE_INFO[] = "device_info";

/// Passes each of the segment's properties to `print_callback`, with `print_context` and with
/// `last` set on the final one. `separator` joins the parts of a compound key.
///
/// Runs on the querying thread under the registry's lock, so it must not call the registry.
using DeviceInfoCallback = void (*)(PropertyValueCallback print_callback, char separator,
                                    void* context, void* print_context);

/// Appends a segment. Any thread.
void device_info_register_segment(DeviceInfo* instance, DeviceInfoCallback callback, void* context);

/// Removes every segment that has this callback. Any thread.
void device_info_unregister_segment(DeviceInfo* instance, DeviceInfoCallback callback);

/// Lists all segments in the order of their registration, on the calling thread. Only the very last
/// property is marked as last.
void device_info_query(DeviceInfo* instance, PropertyValueCallback print_callback, char separator,
                       void* print_context);
