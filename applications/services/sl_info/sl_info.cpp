#include "applications/services/sl_info/sl_info.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "applications/services/device_info/device_info.h"
#include "applications/services/intercom/intercom.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "SlInfo";
constexpr size_t kMaxTextLength = 128;

/// A co-processor that never ends its report must not fill the heap.
constexpr size_t kMaxItems = 256;

struct [[gnu::packed]] SlInfoIntercomFrame {
    char key[kMaxTextLength + 1];
    char value[kMaxTextLength + 1];
    uint8_t is_last;
};
static_assert(sizeof(SlInfoIntercomFrame) == 259);

std::string text_of(const char (&field)[kMaxTextLength + 1]) {
    return {field, std::find(field, field + kMaxTextLength, '\0')};
}

}  // namespace

/// The link's receive thread writes `items` until it sets `ready`; everybody else reads them after.
struct SlInfo {
    struct Item {
        std::string key;
        std::string value;
    };

    void receive(const void* data, size_t size) {
        if (ready || size != sizeof(SlInfoIntercomFrame)) return;
        const auto& frame = *static_cast<const SlInfoIntercomFrame*>(data);
        if (items.size() < kMaxItems) items.push_back({text_of(frame.key), text_of(frame.value)});
        if (frame.is_last) {
            DAXO_LOG_I(kTag, "Data ready");
            ready = true;
        }
    }

    std::vector<Item> items;
    std::atomic<bool> ready = false;
};

namespace {

void list_items(PropertyValueCallback print, char, void* context, void* print_context) {
    const auto* instance = static_cast<const SlInfo*>(context);
    const bool ready = instance && instance->ready;
    if (ready) {
        for (const SlInfo::Item& item : instance->items) {
            print(item.key.c_str(), item.value.c_str(), false, print_context);
        }
    }
    print("sl_intercom_status", ready ? "ok" : "error", true, print_context);
}

}  // namespace

SlInfoStatus sl_info_get_value(const SlInfo* instance, const char* key, const char** value) {
    daxo_check(instance && key && value);
    if (!instance->ready) return SlInfoStatusNotReady;

    const auto item = std::ranges::find(instance->items, key, &SlInfo::Item::key);
    if (item == instance->items.end()) return SlInfoStatusNotFound;
    *value = item->value.c_str();
    return SlInfoStatusOk;
}

void sl_info_on_system_start() {
    auto* instance = new SlInfo;

    // The link may never come up, and the device information has to say so meanwhile.
    const daxo::Record<DeviceInfo> device_info{RECORD_DEVICE_INFO};
    device_info_register_segment(device_info, list_items, nullptr);
    daxo_record_create(RECORD_SL_INFO, instance);

    DAXO_LOG_D(kTag, "Waiting for data...");
    auto* intercom = static_cast<Intercom*>(daxo_record_open(RECORD_INTERCOM));
    intercom_channel_open(intercom, IntercomChannelIdSlInfo, daxo::thunk<&SlInfo::receive>,
                          instance);

    // This also moves the segment behind those that were registered in the meantime.
    device_info_unregister_segment(device_info, list_items);
    device_info_register_segment(device_info, list_items, instance);
}
