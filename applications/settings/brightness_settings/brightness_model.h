/// The brightness control service as the owner sees it: automatic, or a manual level of 0 to 100.
#pragma once

#include <cstdint>

#include "lib/daxo/core/string.h"

enum BrightnessMode : uint8_t { BrightnessModeManual, BrightnessModeAuto, BrightnessModesCount };

struct BrightnessModel;

/// On the thread that changed the service's state, under its lock: only post.
using BrightnessModelCallback = void (*)(BrightnessMode mode, uint8_t level, void* context);

BrightnessModel* brightness_model_alloc();
void brightness_model_free(BrightnessModel* model);

BrightnessMode brightness_model_get_mode(BrightnessModel* model);
/// The manual level, also while the mode is automatic.
uint8_t brightness_model_get(BrightnessModel* model);
void brightness_model_set_auto_mode(BrightnessModel* model);
/// Manual, at `level`.
void brightness_model_set(BrightnessModel* model, uint8_t level);
/// "Auto", or the level as "50%".
void brightness_model_format(BrightnessModel* model, DaxoString* text);
/// Follows every change of the state; null ends that.
void brightness_model_set_callback(BrightnessModel* model, BrightnessModelCallback callback,
                                   void* context);

const char* brightness_model_mode_name(BrightnessMode mode);
