/// The themes that the picker offers. A null argument or an index out of range stops the system.
#pragma once

#include "applications/main/vesk/themes/vesk_theme.h"

struct ThemePickerModel;

inline constexpr uint32_t kThemePickerModelNoIndex = UINT32_MAX;

ThemePickerModel* theme_picker_model_alloc();
void theme_picker_model_free(ThemePickerModel* model);

/// Stores a copy.
void theme_picker_model_add_item(ThemePickerModel* model, const VeskTheme* theme);

const VeskTheme* theme_picker_model_get_item(const ThemePickerModel* model, uint32_t index);
uint32_t theme_picker_model_get_item_count(const ThemePickerModel* model);

/// The first of that name, or `kThemePickerModelNoIndex`.
uint32_t theme_picker_model_get_item_index_by_name(const ThemePickerModel* model, const char* name);

/// A stable sort by `vesk_theme_cmp`.
void theme_picker_model_sort(ThemePickerModel* model);
