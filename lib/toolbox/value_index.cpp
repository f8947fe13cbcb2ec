#include "lib/toolbox/value_index.h"

#include <cstring>

#include "lib/daxo/core/check.h"

size_t value_index_string(const char* value, const char* const values[], size_t values_count) {
    daxo_check(value && (values || values_count == 0));
    for (size_t index = 0; index < values_count; ++index) {
        if (values[index] && strcmp(values[index], value) == 0) return index;
    }
    return values_count;
}

const char* value_index_map_string(const char* const src_array[], const char* const dst_array[],
                                   size_t count, const char* input) {
    daxo_check(src_array && dst_array && count > 0 && input);
    const size_t index = value_index_string(input, src_array, count);
    return index < count ? dst_array[index] : nullptr;
}
