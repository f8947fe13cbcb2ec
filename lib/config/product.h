/// Every value that belongs to the product and not to the code. Those here are placeholders.
#pragma once

#include <array>
#include <cstdint>

namespace product {

/// Also the device's name until its owner gives it another.
inline constexpr char kName[] = "Zelpora";

/// Starts the USB MAC address of a device whose factory identity is missing. Locally administered.
inline constexpr std::array<uint8_t, 3> kMacPrefix = {0x02, 0x00, 0x00};

/// How the device presents itself on USB. The ids are the pair that pid.codes keeps for testing.
inline constexpr uint16_t kUsbVendorId = 0x1209;
inline constexpr uint16_t kUsbProductId = 0x0001;
inline constexpr char kUsbManufacturer[] = "Pellarn LLC";
inline constexpr char kUsbProduct[] = "Zelpora USB Ethernet";

/// The page that a browser offers when the device is plugged in: its default mDNS name.
inline constexpr char kLandingHost[] = "zelpora.local";

/// The radio's certification identifiers.
inline constexpr char kFccId[] = "XXXXX-EXAMPLE";
inline constexpr char kIcId[] = "00000-EXAMPLE";

/// Where the firmware's sources are published; part of the version record.
inline constexpr char kSourceRepository[] = "https://git.example.com/zelpora/firmware.git";

/// The online manual, which the shell points to.
inline constexpr char kManualAddress[] = "https://docs.example.com/zelpora";

/// The cloud's MQTT broker, which the setting "default" stands for.
inline constexpr char kMqttBroker[] = "mqtts://mqtt.example.com:8883";

/// The update directory, which the updater's "check_url" setting "default" stands for.
inline constexpr char kUpdateDirectory[] = "https://updates.example.com/zelpora/directory.json";

/// The SNTP server of a device whose settings name no other.
inline constexpr char kTimeServer[] = "udp://time.example.com:123";

/// Asked when the Wi-Fi network names no DNS server.
inline constexpr std::array<uint8_t, 4> kDnsServer = {192, 0, 2, 53};

}  // namespace product
