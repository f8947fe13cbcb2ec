#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

#include "lib/daxo/daxo.h"
#include "lib/version/version.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"
#include "targets/k21/daxo_hal/daxo_hal_debug.h"

namespace {

constexpr char kTag[] = "DaxoHalNvm";

constexpr uint32_t kMagic = 0xB00B0005;
constexpr uint32_t kVersion = 2;
constexpr unsigned kFlagBits = 32;

/// Not packed: every field is aligned, and each must be written with one access.
struct NvmData {
    struct {
        uint32_t magic;
        uint32_t version;
    } header;
    uint32_t flags;
    DaxoHalNvmBootMode boot_mode;
    uint32_t fault_data;
    uint32_t switch_pos;
    uint32_t version;  ///< The address of the running build's `Version`.
};
static_assert(sizeof(NvmData) == 28 && offsetof(NvmData, fault_data) == 16);

bool was_reset;

volatile NvmData& record() {
    return *memory_at<NvmData>(BKPSRAM_BASE);
}

void store_build_version() {
    record().version = bus_address(version_get());
}

/// Step n takes the record from version n + 1 to the next.
constexpr void (*nvm_migrations[kVersion - 1])() = {store_build_version};

void write_flag(DaxoHalNvmFlag flag, bool set) {
    daxo_check(flag < kFlagBits);
    record().flags = set ? record().flags | bit(flag) : record().flags & ~bit(flag);
    // Reading it back also completes the write, which a reset may follow at once.
    daxo_check(daxo_hal_nvm_is_flag_set(flag) == set);
}

}  // namespace

void daxo_hal_nvm_init_early() {
    daxo_hal_bus_enable(DaxoHalBusPWR);
    PWR->BDCR1.set(PWR_BDCR1_BREN);
    PWR->BDCR1.wait_until_set(PWR_BDCR1_BREN);
    PWR->DBPR.set(PWR_DBPR_DBP);
    PWR->DBPR.wait_until_set(PWR_DBPR_DBP);

    if (!daxo_hal_nvm_is_valid()) {
        daxo_hal_nvm_reset();
    } else if (record().header.version < kVersion) {
        daxo_hal_nvm_migrate(record().header.version);
    }
    store_build_version();

    if (daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug)) {
        daxo_hal_debug_enable();
        daxo_log_set_level(DaxoLogLevelDebug);
    } else {
        daxo_hal_debug_disable();
        daxo_log_set_level(DaxoLogLevelDefault);
    }
}

void daxo_hal_nvm_init() {
    if (was_reset) DAXO_LOG_W(kTag, "Data was reset");
    DAXO_LOG_I(kTag, "Init OK");
}

bool daxo_hal_nvm_is_valid() {
    return record().header.magic == kMagic && record().header.version != 0;
}

void daxo_hal_nvm_migrate(uint32_t source_version) {
    daxo_check(source_version != 0);
    for (uint32_t version = source_version; version < kVersion; ++version) {
        nvm_migrations[version - 1]();
    }
    record().header.version = kVersion;
}

void daxo_hal_nvm_reset() {
    auto* words = memory_at<volatile uint32_t>(BKPSRAM_BASE);
    for (size_t i = 0; i < sizeof(NvmData) / sizeof(uint32_t); ++i) words[i] = 0;
    record().header.magic = kMagic;
    record().header.version = kVersion;
    record().boot_mode = DaxoHalNvmBootModeNormal;
    was_reset = true;
}

bool daxo_hal_nvm_is_flag_set(DaxoHalNvmFlag flag) {
    return flag < kFlagBits && (record().flags & bit(flag)) != 0;
}

void daxo_hal_nvm_set_flag(DaxoHalNvmFlag flag) {
    write_flag(flag, true);
}

void daxo_hal_nvm_reset_flag(DaxoHalNvmFlag flag) {
    write_flag(flag, false);
}

DaxoHalNvmBootMode daxo_hal_nvm_get_boot_mode() {
    return record().boot_mode;
}

void daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootMode mode) {
    record().boot_mode = mode;
}

void daxo_hal_nvm_set_fault_data(uint32_t value) {
    record().fault_data = value;
}
