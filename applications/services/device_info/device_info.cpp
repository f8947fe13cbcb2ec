#include "applications/services/device_info/device_info.h"

#include <vector>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_info.h"

struct DeviceInfo {
    struct Segment {
        DeviceInfoCallback callback;
        void* context;
    };

    daxo::Mutex mutex;
    std::vector<Segment> segments;
};

namespace {

/// Stands between a segment and the caller, so that the listing ends only once.
struct Printer {
    void print(const char* key, const char* value, bool last_of_segment) const {
        callback(key, value, last_of_segment && in_last_segment, context);
    }

    PropertyValueCallback callback;
    void* context;
    bool in_last_segment;
};

void list_hardware(PropertyValueCallback print, char separator, void*, void* print_context) {
    daxo_hal_info_get(print, separator, print_context);
}

}  // namespace

void device_info_register_segment(DeviceInfo* instance, DeviceInfoCallback callback,
                                  void* context) {
    daxo_check(instance && callback);
    daxo::Lock lock{instance->mutex};
    instance->segments.push_back({callback, context});
}

void device_info_unregister_segment(DeviceInfo* instance, DeviceInfoCallback callback) {
    daxo_check(instance && callback);
    daxo::Lock lock{instance->mutex};
    std::erase_if(instance->segments, [=](auto& segment) { return segment.callback == callback; });
}

void device_info_query(DeviceInfo* instance, PropertyValueCallback print_callback, char separator,
                       void* print_context) {
    daxo_check(instance && print_callback);
    daxo::Lock lock{instance->mutex};
    for (const DeviceInfo::Segment& segment : instance->segments) {
        Printer printer{print_callback, print_context, &segment == &instance->segments.back()};
        segment.callback(daxo::thunk<&Printer::print>, separator, segment.context, &printer);
    }
}

void device_info_on_system_start() {
    auto* instance = new DeviceInfo;
    device_info_register_segment(instance, list_hardware, nullptr);
    daxo_record_create(RECORD_DEVICE_INFO, instance);
}
