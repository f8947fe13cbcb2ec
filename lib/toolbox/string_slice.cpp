#include "lib/toolbox/string_slice.h"

#include <cstdlib>
#include <cstring>

#include "lib/daxo/core/check.h"

void string_slice_reset(StringSlice* instance) {
    daxo_check(instance);
    *instance = {"", 0};
}

void string_slice_from_offset(StringSlice* instance, const StringSliceOffset* offset,
                              const char* source) {
    daxo_check(instance && offset && source);
    daxo_check(offset->start <= offset->end);
    *instance = {source + offset->start, offset->end - offset->start};
}

char* string_slice_to_owned_cstr(const StringSlice* instance) {
    daxo_check(instance && instance->first_char);
    auto* copy = static_cast<char*>(malloc(instance->length + 1));
    memcpy(copy, instance->first_char, instance->length);
    copy[instance->length] = '\0';
    return copy;
}
