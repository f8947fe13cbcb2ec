/// A theme is the picture that the front display shows during work. All but the default one are
/// folders in `kVeskThemesFolder`, each with a "theme.json":
///
///     {"order": 10, "bg_path": "/ext/apps_assets/vesk/themes/tea/tea_72x16.anim"}
///
/// A null argument stops the system.
#pragma once

#include <cstdint>

#include "lib/daxo/owned.h"

struct VeskTheme;

inline constexpr char kVeskThemesFolder[] = "/ext/apps_assets/vesk/themes";

enum VeskThemeFileType : uint8_t {
    VeskThemeFileTypeImage,
    VeskThemeFileTypeAnim,
    VeskThemeFileTypeMax,  ///< Not a theme's file.
};

/// The texts are the theme's, and last until it changes.
struct VeskThemeInfo {
    const char* name;
    const char* bg_path;
    VeskThemeFileType bg_type;
    uint32_t order;
};

/// Without a name or a picture.
VeskTheme* vesk_theme_alloc();
VeskTheme* vesk_theme_alloc_default();
VeskTheme* vesk_theme_alloc_set(const VeskTheme* source);
void vesk_theme_free(VeskTheme* theme);

using OwnedVeskTheme = daxo::Owned<VeskTheme, vesk_theme_free>;

void vesk_theme_set_default(VeskTheme* theme);
void vesk_theme_set(VeskTheme* theme, const VeskTheme* source);
void vesk_theme_swap(VeskTheme* a, VeskTheme* b);

void vesk_theme_get_info(const VeskTheme* theme, VeskThemeInfo* info);
const char* vesk_theme_get_name(const VeskTheme* theme);
bool vesk_theme_is_default(const VeskTheme* theme);

/// Reads the theme of that name, which may come from a peer. False leaves `theme` as it was.
bool vesk_theme_read(VeskTheme* theme, const char* name);

/// Reads all but the name from the folder's "theme.json". False leaves `theme` as it was.
bool vesk_theme_read_config(VeskTheme* theme, const char* folder);

VeskThemeFileType vesk_theme_parse_file_type(const char* path);

/// Negative when `a` comes first: by order, then by name.
int vesk_theme_cmp(const VeskTheme* a, const VeskTheme* b);
