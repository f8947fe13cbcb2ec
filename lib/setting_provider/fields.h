/// Moves the fields that a setting describes between a structure and a JSON object. Private to
/// this folder. `base` is the start of the structure that the setting's offset counts from.
#pragma once

#include "lib/setting_provider/setting.h"

namespace setting::detail {

inline constexpr char kTag[] = "SettingProvider";

bool validate(const SettingProviderSetting& setting, const void* base);

/// False, with `object` incomplete, when a value is refused.
bool save(cJSON* object, const SettingProviderSetting& setting, const void* base);

/// Whatever is missing or refused gets its default, in `object` too. True when that happened.
bool load_and_repair(cJSON* object, const SettingProviderSetting& setting, void* base);

/// Puts the defaults into `object`, and into the structure unless `base` is null.
void reset(cJSON* object, const SettingProviderSetting& setting, void* base);

}  // namespace setting::detail
