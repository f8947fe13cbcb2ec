/// The owner's name for the device.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoState;
struct DaxoString;
struct DeviceName;

inline constexpr char RECORD_DEVICE_NAME[] = "device_name";

inline constexpr size_t kDeviceNameMaxLength = 20;

struct DeviceNameInfo {
    char name[kDeviceNameMaxLength + 1];
};

enum DeviceNameError : uint8_t {
    DeviceNameErrorNone,
    DeviceNameErrorEmpty,
    DeviceNameErrorTooLong,
    DeviceNameErrorIllegalChar,
    DeviceNameErrorOnlySpaces,
    DeviceNameErrorSaveFailed,
};

/// Any thread, but not from a subscriber of the state.
void device_name_get(DeviceName* instance, DaxoString* name);

/// Waits until the name is saved and its subscribers have been told. An error changes nothing.
DeviceNameError device_name_set(DeviceName* instance, const char* name);

/// The observable `DeviceNameInfo`.
DaxoState* device_name_get_state(const DeviceName* instance);

/// A name is 1 to 20 printable ASCII characters, not all of them spaces, and neither ` nor ~.
DeviceNameError device_name_validate(const char* name);
