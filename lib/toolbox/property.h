#pragma once

struct DaxoString;

/// Receives one property. The texts are valid only during the call.
using PropertyValueCallback = void (*)(const char* key, const char* value, bool last,
                                       void* context);

struct PropertyValueContext {
    DaxoString* key;    ///< Scratch, owned by the caller.
    DaxoString* value;  ///< Scratch, owned by the caller.
    PropertyValueCallback out;
    char sep;       ///< Joins the parts of a key.
    bool last;      ///< Passed on to `out`.
    void* context;  ///< Passed on to `out`.
};

/// Reports one property. The arguments are `nparts` texts that make the key, then the value: the
/// arguments of `fmt`, or one text when `fmt` is null.
///
///     property_value_out(&ctx, "%d", 2, "battery", "level", 80);
void property_value_out(PropertyValueContext* ctx, const char* fmt, unsigned int nparts, ...);
