#include "applications/services/device_name/device_name.h"

#include <algorithm>
#include <array>

#include "applications/services/device_info/device_info.h"
#include "applications/services/device_name/cloud_name.h"
#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"

namespace {

constexpr char kTag[] = "DeviceName";
constexpr char kSettingsPath[] = "/data/settings.json";
constexpr int kSettingsVersion = 1;

bool is_allowed(char character) {
    return character >= ' ' && character < '~' && character != '`';
}

bool is_valid_name(const SettingProviderSetting*, const char* name) {
    return device_name_validate(name) == DeviceNameErrorNone;
}

constexpr std::array kFields = {
    setting::text("name", &DeviceNameInfo::name, product::kName, is_valid_name),
};
constexpr auto kSettings = setting::root(kFields);

}  // namespace

struct DeviceName {
    DeviceName() {
        DeviceNameInfo info{};
        setting_provider_load(provider_, &kSettings, &info);
        state.set(info);
        DAXO_LOG_I(kTag, "Device name: %s", info.name);
    }

    void run() {
        cloud_.emplace(loop_, state);
        loop_.run();
    }

    DeviceNameError set(const char* name) {
        return requests_.call([&] { return rename(name); });
    }

    daxo::State<DeviceNameInfo> state;

private:
    DeviceNameError rename(const char* name) {
        if (const auto error = device_name_validate(name); error != DeviceNameErrorNone) {
            return error;
        }
        DeviceNameInfo info{};
        std::string_view{name}.copy(info.name, kDeviceNameMaxLength);
        if (!setting_provider_save(provider_, &kSettings, &info)) return DeviceNameErrorSaveFailed;

        DAXO_LOG_I(kTag, "New name: %s", info.name);
        state.set(info);
        cloud_->publish();
        return DeviceNameErrorNone;
    }

    daxo::EventLoop loop_;
    daxo::Requests requests_{loop_, 1};
    std::optional<CloudName> cloud_;  ///< Made late: readers of the name need not wait for it.
    daxo::Owned<SettingProvider, setting_provider_free> provider_{
        setting_provider_alloc(kSettingsPath, kSettingsVersion, nullptr, 0)};
};

namespace {

void list_name(PropertyValueCallback print, char, void* context, void* print_context) {
    print("name", static_cast<DeviceName*>(context)->state.get().name, true, print_context);
}

}  // namespace

DeviceNameError device_name_validate(const char* name) {
    daxo_check(name);
    const std::string_view text{name};
    if (text.empty()) return DeviceNameErrorEmpty;
    if (!std::ranges::all_of(text, is_allowed)) return DeviceNameErrorIllegalChar;
    if (text.find_first_not_of(' ') == text.npos) return DeviceNameErrorOnlySpaces;
    if (text.size() > kDeviceNameMaxLength) return DeviceNameErrorTooLong;
    return DeviceNameErrorNone;
}

void device_name_get(DeviceName* instance, DaxoString* name) {
    daxo_check(instance && name);
    daxo_string_set_str(name, instance->state.get().name);
}

DeviceNameError device_name_set(DeviceName* instance, const char* name) {
    daxo_check(instance && name);
    return instance->set(name);
}

DaxoState* device_name_get_state(const DeviceName* instance) {
    daxo_check(instance);
    return instance->state.handle();
}

int32_t device_name_srv(void*) {
    auto* instance = new DeviceName;
    device_info_register_segment(daxo::Record<DeviceInfo>{RECORD_DEVICE_INFO}, list_name, instance);
    daxo_record_create(RECORD_DEVICE_NAME, instance);
    instance->run();
    return 0;
}
