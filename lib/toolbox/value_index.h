#pragma once

#include <cstddef>

/// The index of the first entry equal to `value`, or `values_count`. Null entries are skipped.
size_t value_index_string(const char* value, const char* const values[], size_t values_count);

/// Translates `input` through two parallel tables of at least one entry: the entry of `dst_array`
/// at the place where `src_array` has `input`, or null.
const char* value_index_map_string(const char* const src_array[], const char* const dst_array[],
                                   size_t count, const char* input);
