/*
 * Shows a picture from a source, which is a path or a pointer to image data, placed or stretched
 * within the object's box. Setting a source reads its size, which then answers the layout's
 * question for the content's size and places the picture when drawing. A path is copied and
 * belongs to the image, while other sources stay the caller's and must outlive their use here.
 */
#include <cstring>

#include "lib/graphics/extensions.h"
#include "lib/graphics/image/source.h"
#include "lib/graphics/tree/node.h"

using namespace gfx;

namespace {

lv_image_t& image_of(lv_obj_t* obj) {
    return *reinterpret_cast<lv_image_t*>(obj);
}

// Leaves the old pointer in place, so the caller must replace it at once or be deleting the
// object.
void release_source(lv_image_t& image) {
    if (image.owns_src) lv_free(const_cast<void*>(image.src));
}

const void* copy_path(const void* source) {
    const size_t size = strlen(static_cast<const char*>(source)) + 1;
    return memcpy(lv_malloc(size), source, size);
}

// Where the picture lands in the object's box. A picture 40 wide, centred in a box 100 wide,
// starts 30 from the left edge; one larger than the box reaches beyond it.
lv_area_t picture_area(const lv_image_t& image) {
    const lv_area_t& box = image.obj.coords;
    if (image.align == LV_IMAGE_ALIGN_STRETCH) return box;
    // The cast needs both enums to number the same positions alike. Stretching, which has no
    // anchor, has returned before.
    const auto align = static_cast<lv_align_t>(image.align);
    return area_at(box.x1 + anchor_offset(anchor(align, kX), width(box), image.w),
                   box.y1 + anchor_offset(anchor(align, kY), height(box), image.h), image.w,
                   image.h);
}

struct ImageEvents {
    using Codes = gfx::EventCodes<LV_EVENT_GET_SELF_SIZE, LV_EVENT_DRAW_MAIN>;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        lv_image_t& image = image_of(lv_event_get_current_target_obj(event));
        if constexpr (Code == LV_EVENT_GET_SELF_SIZE) {
            *static_cast<lv_point_t*>(event->param) = {image.w, image.h};
        } else if (image.src) {
            // The source and smoothing are set here because the style call after it fills in only
            // opacity and recolouring.
            lv_draw_image_dsc_t dsc{.src = image.src, .antialias = image.antialias};
            lv_obj_init_draw_image_dsc(&image.obj, LV_PART_MAIN, &dsc);
            const lv_area_t area = picture_area(image);
            lv_draw_image(lv_event_get_layer(event), &dsc, &area);
        }
    }
};

/// Named, as every class's destructor is, so that the stack report finds where a deletion goes.
void destruct(const lv_obj_class_t*, lv_obj_t* obj) {
    release_source(image_of(obj));
}

}  // namespace

constinit const lv_obj_class_t lv_image_class = gfx::with_events<ImageEvents>({
    .base_class = &lv_obj_class,
    .constructor_cb =
        [](const lv_obj_class_t*, lv_obj_t* obj) {
            image_of(obj).align = LV_IMAGE_ALIGN_CENTER;
            image_of(obj).antialias = true;
        },
    .destructor_cb = destruct,
    .name = "image",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .instance_size = sizeof(lv_image_t),
});

lv_obj_t* lv_image_create(lv_obj_t* parent) {
    return create_and_init(lv_image_class, parent);
}

void lv_image_set_src(lv_obj_t* obj, const void* source) {
    // Only the header is read here; the pixels are decoded when the image is drawn.
    lv_image_header_t header;
    // A source that cannot be read leaves the present picture untouched. A null one skips the
    // decoder and clears the picture, and the header, then unset, is not read below.
    if (source && lv_image_decoder_get_info(source, &header) != LV_RESULT_OK) return;
    const bool owns = is_path(source);
    // Copied before the old one is freed, which it may be.
    if (owns) source = copy_path(source);

    lv_image_t& image = image_of(obj);
    release_source(image);
    image.src = source;
    // Must change together with the pointer: a stale true would free the caller's memory at the
    // next release.
    image.owns_src = owns;
    // Without a source, the image keeps the size of the last one.
    if (source) {
        image.w = header.w;
        image.h = header.h;
    }
    lv_obj_invalidate(obj);
    // Comes after the new size is stored, since the self-size event answers from those fields.
    lv_obj_refresh_self_size(obj);
}

// For a path this is the image's own copy, valid only until the next source is set or the object
// is deleted.
const void* lv_image_get_src(lv_obj_t* obj) {
    return image_of(obj).src;
}

int32_t lv_image_get_src_width(lv_obj_t* obj) {
    return image_of(obj).w;
}

int32_t lv_image_get_src_height(lv_obj_t* obj) {
    return image_of(obj).h;
}

void lv_image_set_inner_align(lv_obj_t* obj, lv_image_align_t align) {
    image_of(obj).align = align;
    // The alignment moves the picture within its box and leaves the content's size alone, so a
    // redraw is enough.
    lv_obj_invalidate(obj);
}

void lv_image_set_antialias(lv_obj_t* obj, bool enable) {
    image_of(obj).antialias = enable;
    lv_obj_invalidate(obj);
}
