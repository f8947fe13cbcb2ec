// How the device describes itself: a CDC-NCM function, with a WebUSB landing page for browsers and
// the Microsoft OS 2.0 descriptors that make Windows bind its own driver.
#include <tusb.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "lib/config/product.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/hex.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

enum StringIndex : uint8_t { kLanguages, kManufacturer, kProduct, kSerial, kInterface, kMac };
enum Interface : uint8_t { kControlInterface, kDataInterface, kInterfaceCount };
enum VendorRequest : uint8_t { kWebUsbRequest = 1, kMicrosoftRequest = 2 };

constexpr uint16_t kUsbVersion = 0x0210;  // 2.1 has a binary object store.
constexpr uint8_t kNotificationEndpoint = 0x81;
constexpr uint8_t kInEndpoint = 0x82;
constexpr uint8_t kOutEndpoint = 0x02;
constexpr uint16_t kEnglishUs = 0x0409;
constexpr size_t kLongestString = 32;
constexpr uint16_t kMicrosoftSetIndex = 7;

constexpr tusb_desc_device_t kDevice = {
    .bLength = sizeof(tusb_desc_device_t),
    .bDescriptorType = TUSB_DESC_DEVICE,
    .bcdUSB = kUsbVersion,
    .bDeviceClass = TUSB_CLASS_MISC,
    .bDeviceSubClass = MISC_SUBCLASS_COMMON,
    .bDeviceProtocol = MISC_PROTOCOL_IAD,
    .bMaxPacketSize0 = CFG_TUD_ENDPOINT0_SIZE,
    .idVendor = product::kUsbVendorId,
    .idProduct = product::kUsbProductId,
    .bcdDevice = 0x0101,
    .iManufacturer = kManufacturer,
    .iProduct = kProduct,
    .iSerialNumber = kSerial,
    .bNumConfigurations = 1,
};

constexpr tusb_desc_device_qualifier_t kQualifier = {
    .bLength = sizeof(tusb_desc_device_qualifier_t),
    .bDescriptorType = TUSB_DESC_DEVICE_QUALIFIER,
    .bcdUSB = kUsbVersion,
    .bDeviceClass = kDevice.bDeviceClass,
    .bDeviceSubClass = kDevice.bDeviceSubClass,
    .bDeviceProtocol = kDevice.bDeviceProtocol,
    .bMaxPacketSize0 = kDevice.bMaxPacketSize0,
    .bNumConfigurations = 1,
};

constexpr uint16_t kConfigurationSize = 94;
constexpr uint16_t kObjectStoreSize = 64;
constexpr uint16_t kMicrosoftSetSize = 178;

// clang-format off
template <uint8_t Type, uint16_t BulkPacketSize>
constexpr auto kConfiguration = std::to_array<uint8_t>({
    // Number 1, bus-powered, 500 mA
    9, Type, U16_TO_U8S_LE(kConfigurationSize), kInterfaceCount, 1, 0, 0x80, 500 / 2,
    8, TUSB_DESC_INTERFACE_ASSOCIATION, kControlInterface, kInterfaceCount, TUSB_CLASS_CDC,
        CDC_COMM_SUBCLASS_NETWORK_CONTROL_MODEL, 0, 0,

    9, TUSB_DESC_INTERFACE, kControlInterface, 0, 1, TUSB_CLASS_CDC,
        CDC_COMM_SUBCLASS_NETWORK_CONTROL_MODEL, 0, kInterface,
    5, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_HEADER, U16_TO_U8S_LE(0x0110),
    5, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_UNION, kControlInterface, kDataInterface,
    // No statistics, no multicast or power filters
    13, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_ETHERNET_NETWORKING, kMac, U32_TO_U8S_LE(0),
        U16_TO_U8S_LE(CFG_TUD_NET_MTU), U16_TO_U8S_LE(0), 0,
    6, TUSB_DESC_CS_INTERFACE, CDC_FUNC_DESC_NCM, U16_TO_U8S_LE(0x0100), 0x01,
    7, TUSB_DESC_ENDPOINT, kNotificationEndpoint, TUSB_XFER_INTERRUPT, U16_TO_U8S_LE(64), 10,

    // Alternate setting 0 is the link switched off.
    9, TUSB_DESC_INTERFACE, kDataInterface, 0, 0, TUSB_CLASS_CDC_DATA, 0,
        NCM_DATA_PROTOCOL_NETWORK_TRANSFER_BLOCK, 0,
    9, TUSB_DESC_INTERFACE, kDataInterface, 1, 2, TUSB_CLASS_CDC_DATA, 0,
        NCM_DATA_PROTOCOL_NETWORK_TRANSFER_BLOCK, 0,
    7, TUSB_DESC_ENDPOINT, kInEndpoint, TUSB_XFER_BULK, U16_TO_U8S_LE(BulkPacketSize), 0,
    7, TUSB_DESC_ENDPOINT, kOutEndpoint, TUSB_XFER_BULK, U16_TO_U8S_LE(BulkPacketSize), 0,
});

constexpr uint8_t kObjectStore[] = {
    TUD_BOS_DESCRIPTOR(kObjectStoreSize, 3),
    TUD_BOS_WEBUSB_DESCRIPTOR(kWebUsbRequest, 1),
    TUD_BOS_MS_OS_20_DESCRIPTOR(kMicrosoftSetSize, kMicrosoftRequest),
    // No link power management
    7, TUSB_DESC_DEVICE_CAPABILITY, DEVICE_CAPABILITY_USB20_EXTENSION, U32_TO_U8S_LE(0),
};
// clang-format on
static_assert(kConfiguration<0, 0>.size() == kConfigurationSize);
static_assert(sizeof kObjectStore == kObjectStoreSize);

/// Each member's default is its value; a length reaches to the end of its part.
struct [[gnu::packed]] MicrosoftDescriptorSet {
    uint16_t header[2] = {10, MS_OS_20_SET_HEADER_DESCRIPTOR};
    uint32_t windows_version = 0x06030000;
    uint16_t set_length = kMicrosoftSetSize;

    uint16_t configuration[4] = {8, MS_OS_20_SUBSET_HEADER_CONFIGURATION, 0,
                                 kMicrosoftSetSize - 10};
    uint16_t function[4] = {8, MS_OS_20_SUBSET_HEADER_FUNCTION, kControlInterface,
                            kMicrosoftSetSize - 18};

    uint16_t compatible_id_header[2] = {20, MS_OS_20_FEATURE_COMPATBLE_ID};
    char compatible_id[8] = "WINNCM";
    char sub_compatible_id[8] = "";

    uint16_t property_header[2] = {132, MS_OS_20_FEATURE_REG_PROPERTY};
    uint16_t multi_string_type = 7;
    uint16_t name_size = sizeof name;
    char16_t name[21] = u"DeviceInterfaceGUIDs";
    uint16_t value_size = sizeof value;
    char16_t value[40] = u"{12345678-0D08-43FD-8B3E-127CA8AFFF9D}";
};
constexpr MicrosoftDescriptorSet kMicrosoftSet;
static_assert(sizeof kMicrosoftSet == kMicrosoftSetSize);

constexpr auto kLandingPage = [] {
    constexpr std::string_view host = product::kLandingHost;
    constexpr uint8_t kUrlType = 3;
    constexpr uint8_t kSchemeHttp = 0;
    std::array<uint8_t, 3 + host.size()> url = {3 + host.size(), kUrlType, kSchemeHttp};
    std::ranges::copy(host, &url[3]);
    return url;
}();

template <uint8_t Type>
const uint8_t* configuration(uint8_t index, bool high_speed) {
    if (index != 0) return nullptr;
    return high_speed ? kConfiguration<Type, 512>.data() : kConfiguration<Type, 64>.data();
}

/// Valid until the next call.
template <typename Text>
const uint16_t* string_descriptor(const Text& text) {
    static uint16_t descriptor[1 + kLongestString];
    const size_t length = std::min(text.size(), kLongestString);
    descriptor[0] = TUSB_DESC_STRING << 8 | (1 + length) * sizeof(uint16_t);
    std::copy_n(text.begin(), length, &descriptor[1]);
    return descriptor;
}

template <typename Descriptor>
bool answer(uint8_t port, const tusb_control_request_t* request, const Descriptor& descriptor) {
    return tud_control_xfer(port, request, const_cast<Descriptor*>(&descriptor), sizeof descriptor);
}

}  // namespace

const uint8_t* tud_descriptor_device_cb() {
    return reinterpret_cast<const uint8_t*>(&kDevice);
}

const uint8_t* tud_descriptor_device_qualifier_cb() {
    return reinterpret_cast<const uint8_t*>(&kQualifier);
}

const uint8_t* tud_descriptor_configuration_cb(uint8_t index) {
    return configuration<TUSB_DESC_CONFIGURATION>(index, tud_speed_get() == TUSB_SPEED_HIGH);
}

const uint8_t* tud_descriptor_other_speed_configuration_cb(uint8_t index) {
    return configuration<TUSB_DESC_OTHER_SPEED_CONFIG>(index, tud_speed_get() != TUSB_SPEED_HIGH);
}

const uint8_t* tud_descriptor_bos_cb() {
    return kObjectStore;
}

const uint16_t* tud_descriptor_string_cb(uint8_t index, uint16_t /* language */) {
    const daxo::String text;
    switch (index) {
    case kLanguages: return string_descriptor(std::array{kEnglishUs});
    case kManufacturer: daxo_string_set_str(text, product::kUsbManufacturer); break;
    case kProduct: daxo_string_set_str(text, product::kUsbProduct); break;
    case kInterface: daxo_string_set_str(text, "Network Interface"); break;
    case kSerial:
        hex_bytes_to_string(daxo_hal_version_uid(), daxo_hal_version_uid_size(), text);
        daxo_check(daxo_string_size(text) <= kLongestString);
        break;
    case kMac: {
        const uint8_t* mac = daxo_hal_version_get_usb_mac();
        for (size_t i = 0; i < 6; ++i) daxo_string_cat_printf(text, "%02X", mac[i]);
        break;
    }
    default: return nullptr;
    }
    return string_descriptor(text.view());
}

bool tud_vendor_control_xfer_cb(uint8_t port, uint8_t stage,
                                const tusb_control_request_t* request) {
    if (stage != CONTROL_STAGE_SETUP) return true;
    if (request->bmRequestType_bit.type != TUSB_REQ_TYPE_VENDOR) return false;
    // TinyUSB would write the data of an OUT request over the descriptor.
    if (request->bmRequestType_bit.direction != TUSB_DIR_IN) return false;

    if (request->bRequest == kWebUsbRequest) return answer(port, request, kLandingPage);
    return request->bRequest == kMicrosoftRequest && request->wIndex == kMicrosoftSetIndex &&
           answer(port, request, kMicrosoftSet);
}
