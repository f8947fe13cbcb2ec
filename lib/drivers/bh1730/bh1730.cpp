#include "lib/drivers/bh1730/bh1730.h"

namespace {

constexpr uint8_t kAddress = 0x52;
constexpr uint32_t kTimeoutMs = 50;

/// As the command bytes that select them. Counts are 16 bits, low byte first.
enum Bh1730Register : uint8_t {
    Control = 0x80,
    Timing = 0x81,
    Gain = 0x87,
    Data0 = 0x94,
    Data1 = 0x96,
};

constexpr uint8_t kControlPower = bit(0);
constexpr uint8_t kControlAdcEnable = bit(1);
constexpr uint8_t kTiming38Cycles = 256 - 38;
constexpr uint8_t kGain1 = 0;

constexpr float kIntegrationMs = 102.5696f;
constexpr float kReferenceIntegrationMs = 102.6f;

/// The more infrared there is for the visible count, the less of that count is light to the eye.
struct LuxFormula {
    float ratio_below;
    float visible;
    float infrared;
};

constexpr LuxFormula kFormulas[] = {
    {0.26f, 1.29f, 2.733f},
    {0.55f, 0.795f, 0.859f},
    {1.09f, 0.51f, 0.345f},
    {2.13f, 0.276f, 0.13f},
};

float lux_of(float visible, float infrared) {
    if (visible == 0) return 0;
    for (const LuxFormula& formula : kFormulas) {
        if (infrared / visible >= formula.ratio_below) continue;
        const float lux = formula.visible * visible - formula.infrared * infrared;
        return lux * kReferenceIntegrationMs / kIntegrationMs;
    }
    return 0;
}

uint16_t count_at(const uint8_t* bytes) {
    return bytes[0] | bytes[1] << 8;
}

bool write(DaxoHalI2cBusHandle* handle, Bh1730Register reg, uint8_t value) {
    return daxo_hal_i2c_write_reg_8(handle, kAddress, reg, value, kTimeoutMs);
}

bool read(DaxoHalI2cBusHandle* handle, Bh1730Register first, uint8_t* bytes, size_t size) {
    return daxo_hal_i2c_read_mem(handle, kAddress, first, bytes, size, kTimeoutMs);
}

bool bh1730_read_raw_data(DaxoHalI2cBusHandle* handle, uint16_t* value, Bh1730Register reg) {
    daxo_check(handle && value);
    const DaxoHalI2cLock lock(handle);
    uint8_t bytes[2];
    if (!read(handle, reg, bytes, sizeof(bytes))) return false;
    *value = count_at(bytes);
    return true;
}

}  // namespace

bool bh1730_init(DaxoHalI2cBusHandle* handle) {
    daxo_check(handle);
    const DaxoHalI2cLock lock(handle);
    return write(handle, Control, kControlPower | kControlAdcEnable) &&
           write(handle, Timing, kTiming38Cycles) && write(handle, Gain, kGain1);
}

bool bh1730_sleep_mode(DaxoHalI2cBusHandle* handle, bool sleep) {
    daxo_check(handle);
    const DaxoHalI2cLock lock(handle);
    uint8_t control;
    return read(handle, Control, &control, 1) &&
           write(handle, Control, sleep ? control & ~kControlPower : control | kControlPower);
}

bool bh1730_read_raw_data0(DaxoHalI2cBusHandle* handle, uint16_t* value) {
    return bh1730_read_raw_data(handle, value, Data0);
}

bool bh1730_read_raw_data1(DaxoHalI2cBusHandle* handle, uint16_t* value) {
    return bh1730_read_raw_data(handle, value, Data1);
}

bool bh1730_read_lux(DaxoHalI2cBusHandle* handle, float* value) {
    daxo_check(handle && value);
    const DaxoHalI2cLock lock(handle);
    uint8_t bytes[4];
    if (!read(handle, Data0, bytes, sizeof(bytes))) return false;
    *value = lux_of(count_at(bytes), count_at(bytes + 2));
    return true;
}
