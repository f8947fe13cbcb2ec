/// A function that must stay a function of its own in the image: the stack report tells its
/// callers apart by it (a typed publish from another type's, a settings app's run from the menu's
/// call of its entry), so the compiler may neither inline, clone nor merge it. Clang, which builds
/// only the host's fuzz targets and the header checks, has no such attribute and needs none.
#pragma once

#if defined(__clang__)
#define DAXO_OUT_OF_LINE [[gnu::noinline]]
#else
#define DAXO_OUT_OF_LINE [[gnu::noipa]]
#endif
