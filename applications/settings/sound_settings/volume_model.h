/// The audio service's volume as the owner sees it: whole percentages in steps of 5.
#pragma once

#include <cstdint>

#include "lib/daxo/core/string.h"

struct VolumeModel;

/// Called on the audio thread after each change of the volume, by whomever.
using VolumeModelCallback = void (*)(void* context);

VolumeModel* volume_model_alloc();
void volume_model_free(VolumeModel* model);

/// Waits for the audio service. A stored volume is rounded up to the next step: 0.42 gives 45.
uint8_t volume_model_get(VolumeModel* model);
/// 0 to 100; does not wait.
void volume_model_set(VolumeModel* model, uint8_t percent);
/// "45%".
void volume_model_format(VolumeModel* model, DaxoString* text);
/// Null ends the following.
void volume_model_set_callback(VolumeModel* model, VolumeModelCallback callback, void* context);

/// The conversion alone, for a volume of 0.0 to 1.0.
uint8_t volume_model_percent(float volume);
