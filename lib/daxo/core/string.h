/// A growable, NUL-terminated byte string on the heap.
///
/// A string has one owner and no lock. Positions count bytes; a search that finds nothing returns
/// SIZE_MAX. A text argument may point into the string that is being changed.
#pragma once

#include <cstdarg>
#include <string_view>

#include "lib/daxo/core/base.h"

struct DaxoString;

DaxoString* daxo_string_alloc();
DaxoString* daxo_string_alloc_set(const DaxoString* source);
DaxoString* daxo_string_alloc_set_str(const char* text);
DAXO_PRINTF(1, 2) DaxoString* daxo_string_alloc_printf(const char* format, ...);
DAXO_PRINTF(1, 0) DaxoString* daxo_string_alloc_vprintf(const char* format, va_list args);
void daxo_string_free(DaxoString* string);

/// Makes room for `capacity` bytes without changing the text.
void daxo_string_reserve(DaxoString* string, size_t capacity);

/// Empties the string and gives its buffer back.
void daxo_string_reset(DaxoString* string);

void daxo_string_swap(DaxoString* string, DaxoString* other);

/// Takes over the text of `source`, and frees `source`.
void daxo_string_move(DaxoString* string, DaxoString* source);

size_t daxo_string_size(const DaxoString* string);
bool daxo_string_empty(const DaxoString* string);
size_t daxo_string_hash(const DaxoString* string);

/// Views of the text, valid until the string is next changed or freed.
const char* daxo_string_get_cstr(const DaxoString* string);
std::string_view daxo_string_view(const DaxoString* string);

/// `index` must be inside the text.
char daxo_string_get_char(const DaxoString* string, size_t index);
void daxo_string_set_char(DaxoString* string, size_t index, char c);

void daxo_string_set(DaxoString* string, const DaxoString* source);
void daxo_string_set_str(DaxoString* string, const char* text);

/// Copies at most `n` bytes, fewer if `text` ends before.
void daxo_string_set_strn(DaxoString* string, const char* text, size_t n);

/// Copies at most `length` bytes of `source` from `offset` on.
void daxo_string_set_n(DaxoString* string, const DaxoString* source, size_t offset, size_t length);

void daxo_string_push_back(DaxoString* string, char c);
void daxo_string_cat(DaxoString* string, const DaxoString* other);
void daxo_string_cat_str(DaxoString* string, const char* text);

/// Replace the text, or append to it. They return the length of what was formatted.
DAXO_PRINTF(2, 3) int daxo_string_printf(DaxoString* string, const char* format, ...);
DAXO_PRINTF(2, 0) int daxo_string_vprintf(DaxoString* string, const char* format, va_list args);
DAXO_PRINTF(2, 3) int daxo_string_cat_printf(DaxoString* string, const char* format, ...);
DAXO_PRINTF(2, 0) int daxo_string_cat_vprintf(DaxoString* string, const char* format, va_list args);

/// Three-way comparisons; `cmpi` ignores ASCII case.
int daxo_string_cmp(const DaxoString* string, const DaxoString* other);
int daxo_string_cmp_str(const DaxoString* string, const char* text);
int daxo_string_cmpi_str(const DaxoString* string, const char* text);

bool daxo_string_equal(const DaxoString* string, const DaxoString* other);
bool daxo_string_equal_str(const DaxoString* string, const char* text);
bool daxo_string_start_with(const DaxoString* string, const DaxoString* prefix);
bool daxo_string_start_with_str(const DaxoString* string, const char* prefix);
bool daxo_string_end_with(const DaxoString* string, const DaxoString* suffix);
bool daxo_string_end_with_str(const DaxoString* string, const char* suffix);

/// The first (`rchar`: the last) occurrence at or after `start`.
size_t daxo_string_search_str(const DaxoString* string, const char* needle, size_t start = 0);
size_t daxo_string_search_char(const DaxoString* string, char c, size_t start = 0);
size_t daxo_string_search_rchar(const DaxoString* string, char c, size_t start = 0);

/// Replaces `length` bytes at `position`, which must not lie behind the text's end.
void daxo_string_replace_at(DaxoString* string, size_t position, size_t length, const char* text);

/// Replaces the first occurrence at or after `start` and returns its position.
size_t daxo_string_replace_str(DaxoString* string, const char* needle, const char* replacement,
                               size_t start = 0);
void daxo_string_replace_all_str(DaxoString* string, const char* needle, const char* replacement);

/// Keep the bytes before `index`, those from `index` on, or at most `size` of those.
void daxo_string_left(DaxoString* string, size_t index);
void daxo_string_right(DaxoString* string, size_t index);
void daxo_string_mid(DaxoString* string, size_t index, size_t size);

/// Removes the leading and trailing bytes that are among `characters`.
void daxo_string_trim(DaxoString* string, const char* characters);
