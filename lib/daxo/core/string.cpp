#include "lib/daxo/core/string.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "lib/daxo/core/check.h"
#include "lib/print/format.h"

struct DaxoString {
    std::string text;
};

namespace {

static_assert(std::string::npos == SIZE_MAX);

std::string& text_of(DaxoString* string) {
    daxo_check(string);
    return string->text;
}

const std::string& text_of(const DaxoString* string) {
    daxo_check(string);
    return string->text;
}

const char* checked(const char* text) {
    daxo_check(text);
    return text;
}

/// Formats into a string of its own, since the destination may be among the arguments.
DAXO_PRINTF(1, 0) std::string formatted(const char* format, va_list args) {
    std::string text;
    const auto append = [](std::string_view piece, void* context) {
        static_cast<std::string*>(context)->append(piece);
    };
    print_format(append, &text, checked(format), args);
    return text;
}

}  // namespace

DaxoString* daxo_string_alloc() {
    return new DaxoString;
}

DaxoString* daxo_string_alloc_set(const DaxoString* source) {
    return new DaxoString{text_of(source)};
}

DaxoString* daxo_string_alloc_set_str(const char* text) {
    return new DaxoString{checked(text)};
}

DaxoString* daxo_string_alloc_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    DaxoString* string = daxo_string_alloc_vprintf(format, args);
    va_end(args);
    return string;
}

DaxoString* daxo_string_alloc_vprintf(const char* format, va_list args) {
    return new DaxoString{formatted(format, args)};
}

void daxo_string_free(DaxoString* string) {
    daxo_check(string);
    delete string;
}

void daxo_string_reserve(DaxoString* string, size_t capacity) {
    text_of(string).reserve(capacity);
}

void daxo_string_reset(DaxoString* string) {
    std::string().swap(text_of(string));
}

void daxo_string_swap(DaxoString* string, DaxoString* other) {
    text_of(string).swap(text_of(other));
}

void daxo_string_move(DaxoString* string, DaxoString* source) {
    daxo_string_swap(string, source);
    daxo_string_free(source);
}

size_t daxo_string_size(const DaxoString* string) {
    return text_of(string).size();
}

bool daxo_string_empty(const DaxoString* string) {
    return text_of(string).empty();
}

size_t daxo_string_hash(const DaxoString* string) {
    uint32_t hash = 2166136261;  // FNV-1a
    for (const char c : text_of(string)) hash = (hash ^ static_cast<uint8_t>(c)) * 16777619;
    return hash;
}

const char* daxo_string_get_cstr(const DaxoString* string) {
    return text_of(string).c_str();
}

std::string_view daxo_string_view(const DaxoString* string) {
    return text_of(string);
}

char daxo_string_get_char(const DaxoString* string, size_t index) {
    daxo_check(index < daxo_string_size(string));
    return string->text[index];
}

void daxo_string_set_char(DaxoString* string, size_t index, char c) {
    daxo_check(index < daxo_string_size(string));
    string->text[index] = c;
}

void daxo_string_set(DaxoString* string, const DaxoString* source) {
    text_of(string) = text_of(source);
}

void daxo_string_set_str(DaxoString* string, const char* text) {
    text_of(string) = checked(text);
}

void daxo_string_set_strn(DaxoString* string, const char* text, size_t n) {
    text_of(string).assign(text, strnlen(checked(text), n));
}

void daxo_string_set_n(DaxoString* string, const DaxoString* source, size_t offset, size_t length) {
    text_of(string).assign(text_of(source), std::min(offset, daxo_string_size(source)), length);
}

void daxo_string_push_back(DaxoString* string, char c) {
    text_of(string).push_back(c);
}

void daxo_string_cat(DaxoString* string, const DaxoString* other) {
    text_of(string) += text_of(other);
}

void daxo_string_cat_str(DaxoString* string, const char* text) {
    text_of(string) += checked(text);
}

int daxo_string_printf(DaxoString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = daxo_string_vprintf(string, format, args);
    va_end(args);
    return length;
}

int daxo_string_vprintf(DaxoString* string, const char* format, va_list args) {
    text_of(string) = formatted(format, args);
    return static_cast<int>(string->text.size());
}

int daxo_string_cat_printf(DaxoString* string, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = daxo_string_cat_vprintf(string, format, args);
    va_end(args);
    return length;
}

int daxo_string_cat_vprintf(DaxoString* string, const char* format, va_list args) {
    const std::string tail = formatted(format, args);
    text_of(string) += tail;
    return static_cast<int>(tail.size());
}

int daxo_string_cmp(const DaxoString* string, const DaxoString* other) {
    return text_of(string).compare(text_of(other));
}

int daxo_string_cmp_str(const DaxoString* string, const char* text) {
    return text_of(string).compare(checked(text));
}

int daxo_string_cmpi_str(const DaxoString* string, const char* text) {
    return strcasecmp(daxo_string_get_cstr(string), checked(text));
}

bool daxo_string_equal(const DaxoString* string, const DaxoString* other) {
    return text_of(string) == text_of(other);
}

bool daxo_string_equal_str(const DaxoString* string, const char* text) {
    return text_of(string) == checked(text);
}

bool daxo_string_start_with(const DaxoString* string, const DaxoString* prefix) {
    return text_of(string).starts_with(text_of(prefix));
}

bool daxo_string_start_with_str(const DaxoString* string, const char* prefix) {
    return text_of(string).starts_with(checked(prefix));
}

bool daxo_string_end_with(const DaxoString* string, const DaxoString* suffix) {
    return text_of(string).ends_with(text_of(suffix));
}

bool daxo_string_end_with_str(const DaxoString* string, const char* suffix) {
    return text_of(string).ends_with(checked(suffix));
}

size_t daxo_string_search_str(const DaxoString* string, const char* needle, size_t start) {
    return text_of(string).find(checked(needle), start);
}

size_t daxo_string_search_char(const DaxoString* string, char c, size_t start) {
    return text_of(string).find(c, start);
}

size_t daxo_string_search_rchar(const DaxoString* string, char c, size_t start) {
    const size_t position = text_of(string).rfind(c);
    return position >= start ? position : SIZE_MAX;
}

void daxo_string_replace_at(DaxoString* string, size_t position, size_t length, const char* text) {
    daxo_check(position <= daxo_string_size(string));
    string->text.replace(position, length, checked(text));
}

size_t daxo_string_replace_str(DaxoString* string, const char* needle, const char* replacement,
                               size_t start) {
    const size_t position = daxo_string_search_str(string, needle, start);
    if (position != SIZE_MAX) daxo_string_replace_at(string, position, strlen(needle), replacement);
    return position;
}

void daxo_string_replace_all_str(DaxoString* string, const char* needle, const char* replacement) {
    const std::string_view pattern = checked(needle);
    if (pattern.empty()) return;

    std::string result;
    std::string_view rest = text_of(string);
    for (size_t at; (at = rest.find(pattern)) != SIZE_MAX;
         rest.remove_prefix(at + pattern.size())) {
        result.append(rest.substr(0, at)).append(checked(replacement));
    }
    string->text.swap(result.append(rest));
}

void daxo_string_left(DaxoString* string, size_t index) {
    if (index < daxo_string_size(string)) string->text.erase(index);
}

void daxo_string_right(DaxoString* string, size_t index) {
    text_of(string).erase(0, index);
}

void daxo_string_mid(DaxoString* string, size_t index, size_t size) {
    daxo_string_right(string, index);
    daxo_string_left(string, size);
}

void daxo_string_trim(DaxoString* string, const char* characters) {
    const size_t first = text_of(string).find_first_not_of(checked(characters));
    const size_t last = string->text.find_last_not_of(characters);
    daxo_string_mid(string, first, last - first + 1);
}
