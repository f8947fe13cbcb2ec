#include "applications/services/power/calibration.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "PowerSoc";

constexpr std::string_view kSignature = "kvzbcal";
constexpr int kFileVersion = 0;
constexpr size_t kMaxCurveBytes = 64 * 1024;

/// The points of a row that are stored whole: two at each end.
constexpr size_t kWholePoints = 4;

/// From this current on the battery counts as charging, and reads this much too high.
constexpr int32_t kChargingFromMa = 2;
constexpr int32_t kChargingOffsetMv = 10;

struct [[gnu::packed]] FileHeader {
    char signature[7];
    uint8_t version;
    uint16_t tolerance;
    uint16_t current_range;
    uint16_t percent_points;
    uint16_t current_points;
};
static_assert(sizeof(FileHeader) == 16);

constexpr size_t row_size(size_t points) {
    return points + kWholePoints;
}

constexpr bool is_stored_whole(size_t point, size_t points) {
    return point < kWholePoints / 2 || point >= points - kWholePoints / 2;
}

constexpr size_t kCrudePoints = 21;
constexpr int kCrudeRowsToEachSide = 10;
constexpr size_t kCrudeRows = 2 * kCrudeRowsToEachSide + 1;

using Curve = std::array<int, kCrudePoints>;
constexpr Curve kDischargingAt3A = {2643, 2738, 2849, 2956, 3034, 3094, 3141,
                                    3190, 3239, 3288, 3336, 3384, 3419, 3472,
                                    3512, 3560, 3609, 3649, 3678, 3705, 3893};
constexpr Curve kAtRest = {3026, 3251, 3338, 3412, 3475, 3530, 3573, 3619, 3663, 3709, 3755,
                           3801, 3845, 3884, 3924, 3974, 4020, 4056, 4076, 4094, 4173};
constexpr Curve kChargingAt3A = {3433, 3737, 3787, 3807, 3833, 3859, 3885, 3904, 3925, 3950, 3980,
                                 4008, 4032, 4053, 4077, 4104, 4133, 4151, 4160, 4182, 4213};

/// The three curves above, and those between them by linear interpolation.
consteval auto pack_crude_curves() {
    std::array<uint8_t, kCrudeRows * row_size(kCrudePoints)> packed{};
    auto out = packed.begin();
    for (int row = -kCrudeRowsToEachSide; row <= kCrudeRowsToEachSide; ++row) {
        const Curve& outer = row < 0 ? kDischargingAt3A : kChargingAt3A;
        const int outwards = row < 0 ? -row : row;
        int previous_mv = 0;
        for (size_t point = 0; point < kCrudePoints; ++point) {
            const int mv =
                kAtRest[point] + (outer[point] - kAtRest[point]) * outwards / kCrudeRowsToEachSide;
            if (is_stored_whole(point, kCrudePoints)) {
                *out++ = mv & 0xFF;
                *out++ = mv >> 8;
            } else {
                *out++ = mv - previous_mv;
            }
            previous_mv = mv;
        }
    }
    return packed;
}

constexpr auto kCrudeCurves = pack_crude_curves();
constexpr PowerBatCalibration kCrudeCalibration = {
    .curves = kCrudeCurves.data(),
    .percent_points = kCrudePoints,
    .current_points = kCrudeRows,
    .current_range = 3000,
    .tolerance = 10,
    .is_in_flash = true,
};

bool read_header(File* file, const char* path, FileHeader& header) {
    if (storage_file_read(file, &header, sizeof(header)) != sizeof(header)) {
        DAXO_LOG_E(kTag, "Incomplete header: %s", path);
    } else if (std::string_view(header.signature, sizeof(header.signature)) != kSignature) {
        DAXO_LOG_E(kTag, "Signature mismatch: %s", path);
    } else if (header.version != kFileVersion) {
        DAXO_LOG_E(kTag, "Unsupported version: %s declares %hhu, we only support %d", path,
                   header.version, kFileVersion);
    } else if (header.percent_points < kWholePoints || !header.current_points ||
               !header.current_range) {
        DAXO_LOG_E(kTag, "Too few points or no current range: %s", path);
    } else {
        return true;
    }
    return false;
}

std::unique_ptr<uint8_t[]> read_curves(File* file, const char* path, const FileHeader& header) {
    const uint64_t size = uint64_t{row_size(header.percent_points)} * header.current_points;
    if (sizeof(header) + size <= storage_file_size(file)) {
        if (size > kMaxCurveBytes) {
            DAXO_LOG_E(kTag, "Curves too large: %s", path);
            return nullptr;
        }
        auto curves = std::make_unique<uint8_t[]>(size);
        if (storage_file_read(file, curves.get(), size) == size) return curves;
    }
    DAXO_LOG_E(kTag, "Incomplete curves: %s", path);
    return nullptr;
}

struct Nearest {
    size_t point;
    int32_t distance_mv;
};

Nearest nearest_point(const uint8_t* row, size_t points, int32_t voltage_mv) {
    Nearest nearest{0, INT32_MAX};
    int32_t mv = 0;
    for (size_t point = 0; point < points; ++point) {
        if (is_stored_whole(point, points)) {
            mv = row[0] | row[1] << 8;
            row += 2;
        } else {
            mv += static_cast<int8_t>(*row++);
        }
        const int32_t distance_mv = std::abs(mv - voltage_mv);
        if (distance_mv < nearest.distance_mv) nearest = {point, distance_mv};
    }
    return nearest;
}

}  // namespace

const PowerBatCalibration* power_get_crude_calibration() {
    return &kCrudeCalibration;
}

const PowerBatCalibration* power_load_bat_calibration(const char* path) {
    daxo_check(path);
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open file: %s", path);
        return nullptr;
    }

    FileHeader header;
    if (!read_header(file, path, header)) return nullptr;
    auto curves = read_curves(file, path, header);
    if (!curves) return nullptr;

    DAXO_LOG_I(kTag, "Loaded cal: -%dmA<=I<=%dmA, Istep=%dmA, %%step=%d%%, tol=+/-%d%%",
               header.current_range, header.current_range,
               2 * header.current_range / header.current_points, 100 / header.percent_points,
               header.tolerance);
    return new PowerBatCalibration{curves.release(),      header.percent_points,
                                   header.current_points, header.current_range,
                                   header.tolerance,      false};
}

void power_free_bat_calibration(const PowerBatCalibration* cal) {
    if (cal->is_in_flash) return;
    delete[] cal->curves;
    delete cal;
}

uint8_t power_get_battery_charge(const PowerBatCalibration* cal, int32_t voltage_mv,
                                 int32_t current_ma) {
    daxo_check(cal);
    if (current_ma >= kChargingFromMa) voltage_mv -= kChargingOffsetMv;

    const float middle_row = cal->current_points / 2;
    const float wanted_row = roundf(middle_row + middle_row * current_ma / cal->current_range);
    const size_t row = std::clamp<float>(wanted_row, 0, cal->current_points - 1);

    const Nearest nearest = nearest_point(cal->curves + row * row_size(cal->percent_points),
                                          cal->percent_points, voltage_mv);
    const float percent_step = 100.0f / (cal->percent_points - 1);
    const int percent = nearest.point * static_cast<double>(percent_step);

    DAXO_LOG_T(kTag, "%" PRId32 "mV, %" PRId32 "mA => %d%% (%d%%..%d%%), Ibkt=%zu%s, ΔmV=%" PRId32,
               voltage_mv, current_ma, percent, percent * (100 - cal->tolerance) / 100,
               percent * (100 + cal->tolerance) / 100, row,
               row == wanted_row ? "" : " (out of range)", nearest.distance_mv);
    return percent;
}
