#include "lib/toolbox/property.h"

#include <cstdarg>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

void property_value_out(PropertyValueContext* ctx, const char* fmt, unsigned int nparts, ...) {
    daxo_check(ctx && ctx->out);
    va_list args;
    va_start(args, nparts);

    daxo_string_set_str(ctx->key, "");
    for (unsigned int part = 0; part < nparts; ++part) {
        if (part > 0) daxo_string_push_back(ctx->key, ctx->sep);
        daxo_string_cat_str(ctx->key, va_arg(args, const char*));
    }

    const char* value;
    if (fmt) {
        daxo_string_vprintf(ctx->value, fmt, args);
        value = daxo_string_get_cstr(ctx->value);
    } else {
        value = va_arg(args, const char*);
    }
    va_end(args);

    ctx->out(daxo_string_get_cstr(ctx->key), value, ctx->last, ctx->context);
}
