#include "applications/services/matter/certification.h"

#include <algorithm>
#include <array>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "MatterCert";
constexpr char kDataFolder[] = "/ext/apps_data/matter";
constexpr char kSelectionPath[] = "/ext/apps_data/matter/cd_selection.txt";
constexpr size_t kMaxSelectionSize = 64;

/// By `MatterCertificationType`.
constexpr std::array<std::string_view, MatterCertificationTypeMax> kWords = {
    "production",
    "dev",
    "certification",
};

daxo::String cd_path(MatterCertificationType type) {
    return daxo::String{
        daxo_string_alloc_printf("/ext/apps_assets/matter/cd-%s.der", kWords[type].data())};
}

MatterCertificationType read_wanted(Storage* storage) {
    char text[kMaxSelectionSize + 1];
    const size_t size = storage_simply_read_entire_file(storage, kSelectionPath, text, sizeof text);
    const auto found = std::ranges::find(kWords, std::string_view{text, size});
    return static_cast<MatterCertificationType>(found - kWords.begin());
}

MatterCertificationType first_with_file(Storage* storage, MatterCertificationType type) {
    for (; type < MatterCertificationTypeMax; type = MatterCertificationType(type + 1)) {
        FileInfo info;
        if (storage_common_stat(storage, cd_path(type).c_str(), &info) != FSE_OK) continue;
        if (info.size != 0) break;
    }
    return type;
}

}  // namespace

MatterStatus matter_certification_read_config(MatterCertificationConfig* config) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    auto first = config->wanted = read_wanted(storage);
    if (first == MatterCertificationTypeMax) {
        DAXO_LOG_W(kTag, "Certification type not configured or invalid, falling back");
        first = MatterCertificationTypeProduction;
    }
    config->actual = first_with_file(storage, first);
    if (config->actual == MatterCertificationTypeMax) {
        DAXO_LOG_E(kTag, "No certification data available");
        return MatterStatusFsError;
    }
    DAXO_LOG_I(kTag, "Config loaded");
    return MatterStatusOk;
}

MatterStatus matter_certification_set_config(MatterCertificationType type) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const std::string_view word = kWords[type];
    if (!storage_simply_mkpath(storage, kDataFolder) ||
        !storage_simply_write_entire_file(storage, kSelectionPath, word.data(), word.size())) {
        DAXO_LOG_E(kTag, "Failed to set config");
        return MatterStatusFsError;
    }
    DAXO_LOG_I(kTag, "Config set successfully");
    return MatterStatusOk;
}

MatterStatus matter_certification_get_cd(MatterCertificationType type,
                                         MatterCertificationDeclaration* cd) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    cd->length =
        storage_simply_read_entire_file(storage, cd_path(type).c_str(), cd->data, sizeof cd->data);
    if (cd->length == 0) {
        DAXO_LOG_E(kTag, "Failed to read certification data file");
        return MatterStatusFsError;
    }
    DAXO_LOG_D(kTag, "Certification data file read success");
    return MatterStatusOk;
}
