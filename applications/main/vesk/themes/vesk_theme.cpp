/*
 * Holds a theme's name, picture and order, and fills them from built-in values or from a folder's
 * configuration on storage. `vesk_theme_read` settles the name and the folder, then leaves the
 * rest to `vesk_theme_read_config`, which writes to the theme after its last check. The name is
 * set last of all, so a failure at any step changes nothing. Sorting relies on `vesk_theme_cmp`,
 * which reads the stored order as a signed number.
 */
#include "applications/main/vesk/themes/vesk_theme.h"

#include <string>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/json_file.h"

struct VeskTheme {
    // For a theme read from storage, the name of its folder. It also decides whether the theme is
    // the default one.
    std::string name;
    std::string bg_path;
    VeskThemeFileType bg_type = VeskThemeFileTypeImage;
    uint32_t order = 0;
};

namespace {

constexpr char kTag[] = "VeskTheme";
// Reserved: `vesk_theme_read` answers this name with the built-in theme before it looks at
// storage, so a folder of the same name is not read.
constexpr char kDefaultName[] = "vesk";
constexpr char kDefaultBackground[] = "/ext/apps_assets/vesk/animations/indicator_vesk_72x16.anim";
// Puts themes without an order after those with a smaller one, such as the default theme with 0.
constexpr uint32_t kOrderWhenAbsent = 999;
// A theme's configuration is one flat object.
constexpr size_t kConfigDepth = 1;

// Matched against the end of the path, with case: "tea.anim" is an animation, "tea.ANIM" is no
// theme file.
constexpr struct {
    std::string_view extension;
    VeskThemeFileType type;
} vesk_theme_bg_specs[] = {
    {".bin", VeskThemeFileTypeImage},
    {".png", VeskThemeFileTypeImage},
    {".anim", VeskThemeFileTypeAnim},
};

// The name becomes one part of a path, so it must not lead out of the themes folder: "tea" passes,
// while "", ".." and "../tea" do not.
bool is_folder_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == name.npos;
}

}  // namespace

VeskTheme* vesk_theme_alloc() {
    return new VeskTheme;
}

VeskTheme* vesk_theme_alloc_default() {
    VeskTheme* theme = vesk_theme_alloc();
    vesk_theme_set_default(theme);
    return theme;
}

VeskTheme* vesk_theme_alloc_set(const VeskTheme* source) {
    daxo_check(source);
    // Copies the strings too, so the new theme does not depend on `source`.
    return new VeskTheme{*source};
}

void vesk_theme_free(VeskTheme* theme) {
    daxo_check(theme);
    delete theme;
}

void vesk_theme_set_default(VeskTheme* theme) {
    daxo_check(theme);
    *theme = {kDefaultName, kDefaultBackground, VeskThemeFileTypeAnim, 0};
}

void vesk_theme_set(VeskTheme* theme, const VeskTheme* source) {
    daxo_check(theme && source);
    *theme = *source;
}

void vesk_theme_swap(VeskTheme* a, VeskTheme* b) {
    daxo_check(a && b);
    // Exchanges the contents, not the pointers: each caller keeps its object, and texts obtained
    // from either one earlier must be fetched again.
    std::swap(*a, *b);
}

void vesk_theme_get_info(const VeskTheme* theme, VeskThemeInfo* info) {
    daxo_check(theme && info);
    *info = {theme->name.c_str(), theme->bg_path.c_str(), theme->bg_type, theme->order};
}

const char* vesk_theme_get_name(const VeskTheme* theme) {
    daxo_check(theme);
    return theme->name.c_str();
}

bool vesk_theme_is_default(const VeskTheme* theme) {
    daxo_check(theme);
    return theme->name == kDefaultName;
}

bool vesk_theme_read(VeskTheme* theme, const char* name) {
    daxo_check(theme && name);
    if (std::string_view{name} == kDefaultName) {
        vesk_theme_set_default(theme);
        return true;
    }
    // Must come before the name is joined into a path.
    if (!is_folder_name(name)) return false;

    const std::string folder = std::string{kVeskThemesFolder} + '/' + name;
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    if (!storage_dir_exists(storage, folder.c_str())) return false;
    if (!vesk_theme_read_config(theme, folder.c_str())) return false;
    theme->name = name;
    return true;
}

bool vesk_theme_read_config(VeskTheme* theme, const char* folder) {
    daxo_check(theme && folder);
    const std::string config_path = std::string{folder} + "/theme.json";
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const JsonDocument config = json_file_read(storage, config_path.c_str(), kConfigDepth).root;
    // Also true for a null document, so a missing file, broken JSON and a top level that is an
    // array or a number end here alike.
    if (!cJSON_IsObject(config)) {
        DAXO_LOG_D(kTag, "Failed to open config file: %s", config_path.c_str());
        return false;
    }

    const cJSON* order = cJSON_GetObjectItem(config, "order");
    // Null when the key is absent or its value is not a string. The text belongs to `config`, so
    // it has to be copied before that goes out of scope.
    const char* bg_path = cJSON_GetStringValue(cJSON_GetObjectItem(config, "bg_path"));
    // An absent order is allowed, but one of the wrong type, such as "10" in quotes, rejects the
    // theme.
    const bool is_order_bad = order && !cJSON_IsNumber(order);
    if (is_order_bad || !bg_path) {
        DAXO_LOG_D(kTag, "Failed to read %s key", is_order_bad ? "order" : "bg_path");
        return false;
    }

    const VeskThemeFileType bg_type = vesk_theme_parse_file_type(bg_path);
    if (bg_type == VeskThemeFileTypeMax) {
        DAXO_LOG_D(kTag, "Failed to parse file type from path %s", bg_path);
        return false;
    }
    // The path is used as written, not relative to `folder`.
    if (!storage_file_exists(storage, bg_path)) {
        DAXO_LOG_D(kTag, "Failed to find file %s", bg_path);
        return false;
    }

    // Nothing below can reject the configuration, so the theme does not end up half changed.
    theme->bg_path = bg_path;
    theme->bg_type = bg_type;
    // A negative order wraps in the unsigned field: -5 is stored as 4294967291, and
    // `vesk_theme_cmp` turns it back into -5.
    theme->order = order ? uint32_t(order->valueint) : kOrderWhenAbsent;
    return true;
}

VeskThemeFileType vesk_theme_parse_file_type(const char* path) {
    daxo_check(path);
    for (const auto& [extension, type] : vesk_theme_bg_specs) {
        if (std::string_view{path}.ends_with(extension)) return type;
    }
    return VeskThemeFileTypeMax;
}

int vesk_theme_cmp(const VeskTheme* a, const VeskTheme* b) {
    daxo_check(a && b);
    // Equal orders fall back to the names, so 0 means that both order and name are the same.
    if (a->order == b->order) return a->name.compare(b->name);
    // As signed numbers: a negative order in a file puts its theme before the default one.
    return int32_t(a->order) < int32_t(b->order) ? -1 : 1;
}
