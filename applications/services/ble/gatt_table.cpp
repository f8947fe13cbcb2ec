#include "applications/services/ble/gatt_table.h"

#include "applications/services/ble/ble.h"
#include "applications/services/device_name/device_name.h"
#include "applications/services/power/power.h"
#include "targets/k21/daxo_hal/daxo_hal_info.h"

namespace ble {
namespace {

constexpr BleCharacteristicConfig kGenericAccess[] = {{"Device Name", 0}, {"Appearance", 0}};
constexpr BleCharacteristicConfig kGenericAttribute[] = {{"Service Changed", 4}};
constexpr BleCharacteristicConfig kDeviceInformation[] = {
    {"Serial Number", 0},
    {"Hardware Revision", 0},
    {"Software Revision", 0},
};
constexpr BleCharacteristicConfig kBattery[] = {{"Battery Level", 1}, {"Battery Status", 3}};
constexpr BleCharacteristicConfig kNordicUart[] = {
    {"Uart Rx", kBleUartMaxDataSize},
    {"Uart Tx", kBleUartMaxDataSize},
    {"Uart Cnt", 4},
};
constexpr BleCharacteristicConfig kHm10Uart[] = {
    {"HM10 Rx", kBleUartMaxDataSize},
    {"HM10 Tx", kBleUartMaxDataSize},
};

constexpr BleServiceConfig kServices[] = {
    {BleServiceIndexGenericAccess, "Generic Access", kGenericAccess},
    {BleServiceIndexGenericAttribute, "Generic Attribute", kGenericAttribute},
    {BleServiceIndexDeviceInfo, "Device Information", kDeviceInformation},
    {BleServiceIndexBattery, "Battery Service", kBattery},
    {BleServiceIndexNordicUart, "Nordic UART", kNordicUart},
    {BleServiceIndexHm10Uart, "HM10 UART", kHm10Uart},
};

class GenericAccess : public GattService {
public:
    using GattService::GattService;

private:
    enum { kDeviceName, kAppearance };
    static constexpr uint16_t kAppearanceWatch = 192;

    void start() override {
        name_ = device_name_get_state(daxo::Record<DeviceName>{RECORD_DEVICE_NAME});
        DeviceNameInfo info;
        renames_.emplace(name_, &info, daxo::bind<&GenericAccess::on_renamed>(this));
        // The whole field, since the first value's size is the limit of later ones.
        publish(kDeviceName, bytes_of(info));
        publish(kAppearance, bytes_of(kAppearanceWatch));
    }

    void on_renamed() { request_run(); }

    void refresh() override {
        const auto info = daxo::read_state<DeviceNameInfo>(name_);
        publish(kDeviceName, bytes_at(info.name, strlen(info.name) + 1));
    }

    DaxoState* name_ = nullptr;
    std::optional<daxo::Subscription<DeviceNameInfo>> renames_;
};

class DeviceInformation : public GattService {
public:
    using GattService::GattService;

private:
    /// In the order of the characteristics.
    static constexpr std::string_view kKeys[] = {
        "u5_hardware_uid",
        "u5_firmware_target",
        "u5_firmware_commit",
    };

    void start() override {
        daxo_hal_info_get(daxo::thunk<&DeviceInformation::on_property>, '_', this);
    }

    void on_property(const char* key, const char* value, bool) {
        const auto found = std::ranges::find(kKeys, key);
        if (found != std::end(kKeys)) publish(found - kKeys, bytes_at(value, strlen(value)));
    }
};

class Battery : public GattService {
public:
    using GattService::GattService;

private:
    enum { kLevel, kStatus };

    /// Battery Level Status, of the Bluetooth Battery Service.
    struct [[gnu::packed]] Status {
        uint8_t flags;
        uint16_t power_state;
    };
    static_assert(sizeof(Status) == 3);

    static constexpr uint16_t kPresent = 1 << 0;
    static constexpr uint16_t kWiredSource = 1 << 1;
    static constexpr uint16_t kCharging = 1 << 5;
    static constexpr uint16_t kDischarging = 2 << 5;
    static constexpr uint16_t kLevelGood = 1 << 7;
    static constexpr uint16_t kConstantVoltage = 2 << 9;

    void start() override {
        power_.emplace(RECORD_POWER);
        events_.emplace(power_get_pubsub(*power_), daxo::bind<&Battery::on_power_event>(this));
        refresh();
    }

    void on_power_event() { request_run(); }

    void refresh() override {
        PowerInfo info;
        power_get_info(*power_, &info);
        if (std::exchange(charge_, info.charge) != info.charge) publish(kLevel, bytes_of(charge_));

        const uint16_t state = kPresent | kLevelGood | kConstantVoltage |
                               (info.is_charging ? kWiredSource | kCharging : kDischarging);
        if (std::exchange(state_, state) != state) publish(kStatus, bytes_of(Status{0, state}));
    }

    std::optional<daxo::Record<Power>> power_;
    std::optional<daxo::Subscription<PowerEvent>> events_;
    uint8_t charge_ = 0;
    uint16_t state_ = 0;
};

}  // namespace

GattTable make_gatt_table(DaxoEventLoop* loop, GattService::Observer observer) {
    return {
        std::make_unique<GenericAccess>(kServices[BleServiceIndexGenericAccess], loop, observer),
        std::make_unique<GattService>(kServices[BleServiceIndexGenericAttribute], loop, observer),
        std::make_unique<DeviceInformation>(kServices[BleServiceIndexDeviceInfo], loop, observer),
        std::make_unique<Battery>(kServices[BleServiceIndexBattery], loop, observer),
        std::make_unique<GattService>(kServices[BleServiceIndexNordicUart], loop, observer),
        std::make_unique<GattService>(kServices[BleServiceIndexHm10Uart], loop, observer),
    };
}

}  // namespace ble
