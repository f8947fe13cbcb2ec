/// The graphics library: the subset of LVGL 9.3's interface that the firmware's screens use.
///
/// Nothing here is thread safe. lv_timer_handler() takes the library's lock for everything it
/// runs; any other caller holds it (lv_lock()) around its calls. What has no counterpart in LVGL
/// stands in lib/graphics/extensions.h. docs/graphics.md explains layout, drawing and the port.
#pragma once

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/color.h"
#include "lib/graphics/api/display.h"
#include "lib/graphics/api/draw.h"
#include "lib/graphics/api/event.h"
#include "lib/graphics/api/font.h"
#include "lib/graphics/api/fs.h"
#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/image.h"
#include "lib/graphics/api/layout.h"
#include "lib/graphics/api/object.h"
#include "lib/graphics/api/style.h"
#include "lib/graphics/api/system.h"
#include "lib/graphics/api/widgets.h"
