/*
 * Keeps the picker's themes in a growing list of owned copies, so freeing the model frees them
 * too. Themes are appended, then found by position or by a linear search for the name. Sorting
 * reorders the list in place, so an index taken before a sort or an addition followed by a sort
 * may mean another theme afterwards.
 */
#include "applications/main/vesk/themes/theme_picker_model.h"

#include <algorithm>
#include <vector>

#include "lib/daxo/daxo.h"

struct ThemePickerModel {
    std::vector<OwnedVeskTheme> themes;
};

ThemePickerModel* theme_picker_model_alloc() {
    return new ThemePickerModel;
}

void theme_picker_model_free(ThemePickerModel* model) {
    daxo_check(model);
    delete model;
}

void theme_picker_model_add_item(ThemePickerModel* model, const VeskTheme* theme) {
    daxo_check(model);
    model->themes.emplace_back(vesk_theme_alloc_set(theme));
}

const VeskTheme* theme_picker_model_get_item(const ThemePickerModel* model, uint32_t index) {
    // The count also checks `model` for null, before the line below uses it. In an empty model no
    // index passes.
    daxo_check(index < theme_picker_model_get_item_count(model));
    return model->themes[index];
}

uint32_t theme_picker_model_get_item_count(const ThemePickerModel* model) {
    daxo_check(model);
    return model->themes.size();
}

uint32_t theme_picker_model_get_item_index_by_name(const ThemePickerModel* model,
                                                   const char* name) {
    daxo_check(model && name);
    for (uint32_t index = 0; index < model->themes.size(); ++index) {
        if (std::string_view{name} == vesk_theme_get_name(model->themes[index])) return index;
    }
    return kThemePickerModelNoIndex;
}

void theme_picker_model_sort(ThemePickerModel* model) {
    daxo_check(model);
    // Strictly less, so equal themes count as not before each other, as the search below requires.
    const auto is_before = [](const OwnedVeskTheme& a, const OwnedVeskTheme& b) {
        return vesk_theme_cmp(a, b) < 0;
    };
    // By insertion: the list is short, and the library's stable sort is large and allocates.
    auto& themes = model->themes;
    // Everything before `next` is already sorted. The search finds the place after any equal
    // themes, which keeps the sort stable, and the rotation moves `*next` there. With orders 0,
    // 10, 5 the last step finds the 10 and turns 10, 5 into 5, 10.
    for (auto next = themes.begin(); next != themes.end(); ++next) {
        std::rotate(std::upper_bound(themes.begin(), next, *next, is_before), next, next + 1);
    }
}
