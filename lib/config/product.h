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

/// The maker's page of all compliance certificates, shown by About. Short, for a small screen.
inline constexpr char kComplianceAddress[] = "https://example.com/compliance";

/// The page that tells how to set up Wi-Fi from a computer or the phone app.
inline constexpr char kWifiHelpAddress[] = "https://example.com/setup/wifi";

/// Where the owner enters the pairing code that links the device to an account.
inline constexpr char kAccountLinkAddress[] = "example.com/link";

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

/// The home pages of the libraries in the image, each short enough for a small QR code.
namespace home_page {
inline constexpr char kFreeRtos[] = "https://freertos.org";
inline constexpr char kLwip[] = "https://savannah.nongnu.org/projects/lwip";
inline constexpr char kMbedTls[] = "https://trustedfirmware.org/projects/mbed-tls";
inline constexpr char kMongoose[] = "https://mongoose.ws";
inline constexpr char kTinyUsb[] = "https://tinyusb.org";
inline constexpr char kFatFs[] = "http://elm-chan.org/fsw/ff";
inline constexpr char kCjson[] = "https://github.com/DaveGamble/cJSON";
inline constexpr char kZlib[] = "https://zlib.net";
inline constexpr char kHeatshrink[] = "https://github.com/atomicobject/heatshrink";
inline constexpr char kLodePng[] = "https://lodev.org/lodepng";
inline constexpr char kQrcodegen[] = "https://nayuki.io/page/qr-code-generator-library";
inline constexpr char kNanopb[] = "https://jpa.kapsi.fi/nanopb";
inline constexpr char kQuickJs[] = "https://bellard.org/quickjs";
inline constexpr char kNewlib[] = "https://sourceware.org/newlib";
inline constexpr char kLibstdcxx[] = "https://gcc.gnu.org/onlinedocs/libstdc++";
}  // namespace home_page

}  // namespace product
