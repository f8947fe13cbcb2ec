#include "lib/drivers/ssd1320/ssd1320.h"

#include <algorithm>
#include <span>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"
#include "targets/k21/daxo_hal/daxo_hal_spi.h"

namespace {

using Bytes = std::span<const uint8_t>;

constexpr DaxoHalSpiBusHandle* kHandle = &daxo_hal_spi_bus_handle_back_display;
constexpr uint32_t kTimeoutMs = 100;
constexpr uint32_t kLogicStartMs = 1;
constexpr uint32_t kSupplyRiseMs = 5;
constexpr uint32_t kPanelStartMs = 10;

enum Cmd1320 : uint8_t {
    Cmd1320_MemoryMode = 0x20,
    Cmd1320_ColumnAddress = 0x21,
    Cmd1320_PageAddress = 0x22,
    Cmd1320_PortraitMode = 0x25,
    Cmd1320_ContrastControl = 0x81,
    Cmd1320_SegmentRemap0 = 0xA0,
    Cmd1320_SegmentRemap1 = 0xA1,
    Cmd1320_DisplayStartLine = 0xA2,
    Cmd1320_DisplayModeNormal = 0xA4,
    Cmd1320_DisplayModeAllOn = 0xA5,
    Cmd1320_DisplayModeAllOff = 0xA6,
    Cmd1320_DisplayModeInvert = 0xA7,
    Cmd1320_MultiplexRatio = 0xA8,
    Cmd1320_IREFSelect = 0xAD,
    Cmd1320_DisplayOff = 0xAE,
    Cmd1320_DisplayOn = 0xAF,
    Cmd1320_PrechargeVoltage = 0xBC,
    Cmd1320_GrayScaleTable = 0xBE,
    Cmd1320_GrayScaleTableLinear = 0xBF,
    Cmd1320_ComOutputScanDirNormal = 0xC0,
    Cmd1320_ComOutputScanDirRemap = 0xC8,
    Cmd1320_DisplayOffset = 0xD3,
    Cmd1320_DisplayClockDiv = 0xD5,
    Cmd1320_DisplayEnhancement = 0xD8,
    Cmd1320_PhaseLength = 0xD9,
    Cmd1320_SegPinsHardwareConfig = 0xDA,
    Cmd1320_VCOMHDeselectLevel = 0xDB,
    Cmd1320_CommandLock = 0xFD,
};

// A record of a table is the number of arguments, the command and its arguments; or `kWait` and
// milliseconds; or `kEnd`.
constexpr uint8_t kMostArguments = 15;
constexpr uint8_t kWait = 0xFE;
constexpr uint8_t kEnd = 0xFF;

// clang-format off
constexpr uint8_t display_init_table_ssd1320[] = {
    0, Cmd1320_DisplayOff,
    1, Cmd1320_DisplayClockDiv, 0x22,
    1, Cmd1320_MultiplexRatio, 80 - 1,
    1, Cmd1320_DisplayOffset, 0x78,
    1, Cmd1320_DisplayStartLine, 0x00,
    0, Cmd1320_SegmentRemap1,
    0, Cmd1320_ComOutputScanDirNormal,
    1, Cmd1320_SegPinsHardwareConfig, 0x32,
    1, Cmd1320_ContrastControl, 0x27,
    1, Cmd1320_PrechargeVoltage, 0x0C,
    1, Cmd1320_PhaseLength, 0x62,
    1, Cmd1320_VCOMHDeselectLevel, 0x30,
    1, Cmd1320_IREFSelect, 0x10,
    3, Cmd1320_DisplayEnhancement, 0xD5, 0xF0, 0x21,
    15, Cmd1320_GrayScaleTable, 0x02, 0x04, 0x07, 0x0A, 0x0E, 0x12, 0x16, 0x1B,
                                0x1F, 0x24, 0x29, 0x2F, 0x34, 0x3A, 0x3F,
    1, Cmd1320_MemoryMode, 0x00,
    0, Cmd1320_DisplayModeNormal,
    0, Cmd1320_DisplayModeAllOff,
    kEnd,
};
// clang-format on
static_assert(sizeof(display_init_table_ssd1320) == 66);

constexpr uint8_t kWindow[] = {Cmd1320_ColumnAddress, 0x00, 0x4F, Cmd1320_PageAddress, 0x00, 0x9F};

void transmit(Bytes bytes) {
    daxo_hal_spi_bus_tx(kHandle, bytes.data(), bytes.size(), kTimeoutMs);
}

void ssd1320_send_command(Bytes command) {
    daxo_hal_gpio_write(&gpio_back_display_dc, false);
    const DaxoHalSpiLock lock(kHandle);
    transmit(command);
}

void ssd1320_send_init_sequence(Bytes table) {
    while (true) {
        daxo_assert(!table.empty());
        const uint8_t kind = table[0];
        if (kind == kEnd) return;
        daxo_assert(kind == kWait || kind <= kMostArguments);
        const size_t size = kind == kWait ? 2 : kind + 2;
        daxo_assert(size <= table.size());

        if (kind == kWait) {
            daxo_delay_ms(table[1]);
        } else {
            ssd1320_send_command(table.subspan(1, size - 1));
        }
        table = table.subspan(size);
    }
}

/// With the handle held. What is transmitted next goes to the top left corner.
void begin_frame() {
    daxo_hal_gpio_write(&gpio_back_display_dc, false);
    transmit(kWindow);
    daxo_hal_gpio_write(&gpio_back_display_dc, true);
}

void ssd1320_clear() {
    static constexpr uint8_t kBlack[32] = {};
    const DaxoHalSpiLock lock(kHandle);
    begin_frame();
    for (size_t sent = 0; sent < SSD1320_FRAME_SIZE; sent += sizeof(kBlack)) transmit(kBlack);
}

}  // namespace

void ssd1320_init() {
    daxo_hal_gpio_init(&gpio_back_display_vcc_en, GpioModeOutputPushPull, GpioPullNo,
                       GpioSpeedMedium);
    daxo_hal_gpio_write(&gpio_back_display_vcc_en, false);
    daxo_hal_gpio_write(&gpio_back_display_dc, true);
    daxo_hal_gpio_init(&gpio_back_display_dc, GpioModeOutputPushPull, GpioPullUp, GpioSpeedMedium);
    daxo_delay_ms(kLogicStartMs);

    ssd1320_send_init_sequence(display_init_table_ssd1320);
    ssd1320_clear();

    daxo_hal_gpio_write(&gpio_back_display_vcc_en, true);
    daxo_delay_ms(kSupplyRiseMs);
    ssd1320_sleep_mode(false);
    daxo_delay_ms(kPanelStartMs);
}

void ssd1320_draw(const uint8_t* buf) {
    const DaxoHalSpiLock lock(kHandle);
    begin_frame();
    transmit({buf, SSD1320_FRAME_SIZE});
}

void ssd1320_sleep_mode(bool sleep) {
    daxo_hal_gpio_write(&gpio_back_display_vcc_en, !sleep);
    const uint8_t command[] = {sleep ? Cmd1320_DisplayOff : Cmd1320_DisplayOn};
    ssd1320_send_command(command);
}

void ssd1320_set_contrast(uint8_t contrast) {
    const uint8_t command[] = {Cmd1320_ContrastControl, contrast};
    ssd1320_send_command(command);
}

void ssd1320_set_grayscale_table(const SSD1320GrayscaleTable* grayscale_table) {
    uint8_t command[1 + sizeof(grayscale_table->data)] = {Cmd1320_GrayScaleTable};
    std::ranges::copy(grayscale_table->data, command + 1);
    ssd1320_send_command(command);
}
