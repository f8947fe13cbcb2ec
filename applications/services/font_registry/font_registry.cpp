/*
 * Keeps fonts read from files in a vector of counted entries, shared by path and guarded by one
 * mutex. Loading finds or adds an entry and takes a reference; unloading gives one back but leaves
 * the font cached, and both may then evict an idle one. The baked fonts bypass all this: the
 * public functions recognise them, by path on loading and by address on unloading, before the
 * registry is asked. The command prints a text copy of the table.
 */
#include "applications/services/font_registry/font_registry.h"

#include <algorithm>
#include <vector>

#include "applications/services/storage/storage.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

namespace {

constexpr char kTag[] = "FontRegistry";

/// With so many fonts loaded, each load and unload evicts one that is not in use.
constexpr size_t kEvictionThreshold = 8;

struct BakedFont {
    std::string_view path;
    const lv_font_t* font;
};

constexpr BakedFont kBakedFonts[] = {
    {kFontRegular5, &lv_font_vesk_regular_5},
    {kFontRegular9, &lv_font_vesk_regular_9},
};

struct LoadedFont {
    daxo::String path;
    daxo::Owned<lv_font_t, lv_binfont_destroy> font;
    size_t references;
    // The value of `access_counter_` at the latest load, not a time; unloading leaves it alone.
    size_t last_access;
    // Stays 0 until `note_file_size` has run, or if the file's size cannot be read.
    size_t file_size;
};

}  // namespace

struct FontRegistry {
    const lv_font_t* load(const char* path) {
        bool loaded_now = false;
        const lv_font_t* font = nullptr;
        {
            const daxo::Lock lock{mutex_};
            if (LoadedFont* entry = find(path)) {
                ++entry->references;
                entry->last_access = ++access_counter_;
                DAXO_LOG_T(kTag, "Font \"%s\": references=%zu (+1)", path, entry->references);
                return entry->font;
            }
            // Reading the file under the lock makes a second thread that wants the same path wait
            // and then find the entry, rather than load the font twice.
            font = load_file(path, loaded_now);
        }
        // Outside the lock: the storage service may be slow to answer, and others want their fonts.
        if (loaded_now) note_file_size(path);
        return font;
    }

    void unload(const lv_font_t* font) {
        const daxo::Lock lock{mutex_};
        const auto entry = std::ranges::find_if(
            fonts_, [font](const LoadedFont& each) { return each.font == font; });
        daxo_check(entry != fonts_.end() && entry->references > 0,
                   "Font provided to `unload` is not loaded in this FontRegistry");
        --entry->references;
        DAXO_LOG_T(kTag, "Font \"%s\": references=%zu (-1)", entry->path.c_str(),
                   entry->references);
        // May destroy this very font if its count is now 0, so the caller must have stopped using
        // it before unloading.
        evict();
    }

    /// As text, so that a slow terminal does not keep the fonts from the GUI.
    daxo::String describe() {
        const daxo::Lock lock{mutex_};
        size_t total = 0;
        for (const LoadedFont& entry : fonts_) total += entry.file_size;

        daxo::String text;
        daxo_string_printf(text, "Loaded: %zu fonts, %zu bytes\r\n", fonts_.size(), total);
        daxo_string_cat_printf(text, "%-35s %4s %8s\r\n", "Font", "Refs", "Size");
        const daxo::String name;
        for (const LoadedFont& entry : fonts_) {
            path_extract_filename_no_ext(entry.path.c_str(), name);
            daxo_string_cat_printf(text, "%-35s %4zu %8zu\r\n", name.c_str(), entry.references,
                                   entry.file_size);
        }
        return text;
    }

private:
    // Needs the mutex held. The pointer is good only until `fonts_` next grows or shrinks, as a
    // vector moves its entries; the fonts themselves stay where they are.
    LoadedFont* find(const char* path) {
        const auto found = std::ranges::find_if(
            fonts_, [path](const LoadedFont& entry) { return entry.path.view() == path; });
        return found == fonts_.end() ? nullptr : &*found;
    }

    const lv_font_t* load_file(const char* path, bool& loaded_now) {
        lv_font_t* font = lv_binfont_create(path);
        if (!font) {
            // No entry is made for a failure, so the next load of this path tries the file again.
            DAXO_LOG_W(kTag, "Font \"%s\" failed to load, using default", path);
            return &lv_font_vesk_regular_5;
        }
        DAXO_LOG_T(kTag, "Font \"%s\": references=1 (newly loaded)", path);
        fonts_.push_back({
            .path = daxo::String{path},
            .font = decltype(LoadedFont::font){font},
            .references = 1,
            .last_access = ++access_counter_,
            .file_size = 0,
        });
        // The new entry cannot be the victim, as it already has its one reference. If it is the
        // eighth and another is idle, that one goes and seven remain.
        evict();
        loaded_now = true;
        return font;
    }

    void note_file_size(const char* path) {
        FileInfo info;
        const size_t size = storage_common_stat(storage_, path, &info) == FSE_OK ? info.size : 0;
        const daxo::Lock lock{mutex_};
        // It may have been evicted meanwhile.
        if (LoadedFont* entry = find(path)) entry->file_size = size;
    }

    void evict() {
        if (fonts_.size() < kEvictionThreshold) return;
        // Pairs compare by references first, then by age: of {1, 3}, {0, 12} and {0, 7} the last
        // is chosen. If even the smallest has references, every font is in use and the vector is
        // left to grow past the threshold.
        const auto oldest = std::ranges::min_element(fonts_, {}, [](const LoadedFont& entry) {
            return std::pair{entry.references, entry.last_access};
        });
        if (oldest->references > 0) return;
        DAXO_LOG_T(kTag, "Font \"%s\": evicting from cache", oldest->path.c_str());
        fonts_.erase(oldest);
    }

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Mutex mutex_;
    std::vector<LoadedFont> fonts_;
    size_t access_counter_ = 0;
};

const lv_font_t* font_registry_load_font(FontRegistry* registry, const char* path) {
    daxo_check(registry && path);
    for (const BakedFont& baked : kBakedFonts) {
        if (baked.path != path) continue;
        DAXO_LOG_T(kTag, "Font \"%s\": baked", path);
        return baked.font;
    }
    return registry->load(path);
}

void font_registry_unload_font(FontRegistry* registry, const lv_font_t* font) {
    daxo_check(registry && font);
    // This also covers the font that `load_file` gives for a failed load: it is a baked one with
    // no entry, and `unload` would stop the system over it.
    if (std::ranges::count(kBakedFonts, font, &BakedFont::font) == 0) registry->unload(font);
}

void font_registry_startup() {
    daxo_record_create(RECORD_FONT_REGISTRY, new FontRegistry);
}

void fontstat_cli_command_entry(PipeSide*, DaxoString* args, void*) {
    if (daxo_string_size(args) == 0) {
        const daxo::Record<FontRegistry> registry{RECORD_FONT_REGISTRY};
        // The lock is released when `describe` returns, before printing starts, and the temporary
        // text lives until `printf` is done.
        printf("%s", registry->describe().c_str());
        return;
    }

    // Help words are skipped and the first unknown one is named; either way the usage text
    // follows.
    for (const daxo::String word; args_read_string_and_trim(args, word);) {
        if (word.view() == "-h" || word.view() == "--help") continue;
        printf("Unknown argument: %s\r\n", word.c_str());
        break;
    }
    printf("Usage: fontstat [options]\r\n"
           "Print font registry cache state.\r\n"
           "Options:\r\n"
           "  -h, --help    Show this help message\r\n");
}
