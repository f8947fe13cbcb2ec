#include "lib/toolbox/path.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

namespace {

using std::string_view;

constexpr string_view kSpaces = " \n\r\t";

string_view trimmed(string_view text, string_view characters) {
    const size_t first = text.find_first_not_of(characters);
    if (first == text.npos) return "";
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

string_view without_trailing_slashes(string_view path) {
    while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
    return path;
}

string_view cleaned(string_view path) {
    return without_trailing_slashes(trimmed(path, kSpaces));
}

string_view last_component(string_view path) {
    const size_t slash = path.rfind('/');
    return slash == path.npos ? path : path.substr(slash + 1);
}

void add_component(std::string& path, string_view component) {
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += component;
}

/// Goes through a copy, because `text` may lie in `string`.
void assign(DaxoString* string, string_view text) {
    daxo_string_set_str(string, std::string{text}.c_str());
}

}  // namespace

void path_cleanup(DaxoString* path) {
    daxo_check(path);
    assign(path, cleaned(daxo_string_get_cstr(path)));
}

void path_extract_filename_no_ext(const char* path, DaxoString* filename) {
    daxo_check(path && filename);
    const string_view name = last_component(path);
    assign(filename, name.substr(0, name.rfind('.')));
}

void path_extract_filename(DaxoString* path, DaxoString* name, bool trim_ext) {
    daxo_check(path && name);
    const string_view component = last_component(daxo_string_get_cstr(path));
    const size_t dot = component.rfind('.');
    assign(name, trim_ext && dot != 0 ? component.substr(0, dot) : component);
}

void path_extract_basename(const char* path, DaxoString* basename) {
    daxo_check(path && basename);
    assign(basename, last_component(cleaned(path)));
}

void path_extract_dirname(const char* path, DaxoString* dirname) {
    daxo_check(path && dirname);
    const string_view clean = cleaned(path);
    assign(dirname, clean.substr(0, clean.rfind('/')));
}

void path_append(DaxoString* path, const char* suffix) {
    daxo_check(path);
    path_concat(daxo_string_get_cstr(path), suffix, path);
}

void path_concat(const char* path, const char* suffix, DaxoString* out_path) {
    daxo_check(path && suffix && out_path);
    std::string joined{cleaned(path)};
    add_component(joined, trimmed(trimmed(suffix, kSpaces), "/"));
    daxo_string_set_str(out_path, joined.c_str());
}

void path_normalize(const char* path, DaxoString* out_path, bool allow_escape_root) {
    daxo_check(path && out_path && daxo_string_empty(out_path));
    string_view rest = path;
    const bool is_absolute = rest.starts_with('/');
    std::string result = is_absolute ? "/" : "";
    // What ".." cannot remove: the root, or the escapes so far.
    size_t fixed = result.size();

    while (!rest.empty()) {
        const string_view component = rest.substr(0, rest.find('/'));
        rest.remove_prefix(std::min(component.size() + 1, rest.size()));
        if (component.empty() || component == ".") continue;

        if (component != "..") {
            add_component(result, component);
        } else if (result.size() > fixed) {
            const size_t slash = result.rfind('/');
            result.resize(slash == result.npos ? fixed : std::max(slash, fixed));
        } else if (allow_escape_root && !is_absolute) {
            add_component(result, component);
            fixed = result.size();
        }
    }
    daxo_string_set_str(out_path, result.c_str());
}

bool path_replace_prefix(const char* path, const char* old_prefix, const char* new_prefix,
                         DaxoString* out_path) {
    daxo_check(path && old_prefix && new_prefix && out_path);
    const string_view from = without_trailing_slashes(old_prefix);
    string_view rest = path;
    if (!rest.starts_with(from)) return false;

    std::string result{without_trailing_slashes(new_prefix)};
    if (from.empty()) {
        if (rest.starts_with('/')) return false;
        result += '/';
    } else if (from != "/") {
        rest.remove_prefix(from.size());
        if (rest.empty()) {
            assign(out_path, result);
            return true;
        }
        if (!rest.starts_with('/')) return false;
    }
    assign(out_path, cleaned(result.append(rest)));
    return true;
}
