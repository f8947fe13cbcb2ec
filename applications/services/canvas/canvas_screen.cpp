#include "applications/services/canvas/canvas_screen.h"

#include <algorithm>

#include "applications/services/gui/modules/mirror_card.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr uint64_t kMsPerSecond = 1000;

/// Longer times are waited for in steps, since a timer counts 32 bits of milliseconds.
constexpr daxo::Milliseconds kLongestWait = 1min;

/// A drawing stays for as long as its sender likes, so it has to leave enough to start any app.
constexpr size_t kHeapReserve = 256 * 1024;

/// Generous for a widget with its styles and its entry in the map.
constexpr size_t kElementOverhead = 1024;

size_t bytes_in(const CanvasImage& image) {
    return image.file_path.size();
}
size_t bytes_in(const CanvasAnimPlayer& animation) {
    return animation.file_path.size() + animation.section.size();
}
size_t bytes_in(const CanvasText& text) {
    return text.text_str.size() + text.font_path.size();
}
size_t bytes_in(const CanvasRawImage& image) {
    return image.data.size();
}
size_t bytes_in(const auto&) {
    return 0;
}

}  // namespace

bool canvas_has_room_for(std::span<const CanvasElement> elements) {
    size_t bytes = kElementOverhead;
    for (const CanvasElement& element : elements) {
        bytes += sizeof(element) + element.id.size() +
                 std::visit([](const auto& content) { return bytes_in(content); }, element.content);
    }
    return memmgr_can_allocate(bytes) && memmgr_get_free_heap() >= bytes + kHeapReserve;
}

CanvasScreen::CanvasScreen(LowPower* low_power, daxo::Callback<bool(const InputEvent*)> on_key)
    : low_power_(low_power), on_key_(on_key.function) {
    {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(gui_get_layer(gui_, GuiLayerIdSystem), on_key_,
                                     on_key.context);
        for (const GuiDisplayId display : kGuiDisplays) {
            covers_[display] = add_sheet(display);
            widget_set_background_color(covers_[display], color_hex_to_rgb(0x000000));
            containers_[display] = add_sheet(display);
        }

        mirror_ = mirror_card_alloc(containers_[GuiDisplayIdBack]);
        mirror_card_set_header_text(mirror_, "ACTIVE");
        mirror_card_set_show_header(mirror_, true);
        mirror_card_set_show_footer(mirror_, false);
        Widget* card = mirror_card_get_base(mirror_);
        widget_set_align(card, AlignCenter);
        widget_set_margin(card, 0, 0, 2, 2);
        widget_set_visible(card, false);
    }
    low_power_lock(low_power_);
}

CanvasScreen::~CanvasScreen() {
    {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(gui_get_layer(gui_, GuiLayerIdSystem), on_key_);
        items_.clear();
        mirror_card_free(mirror_);
        for (const GuiDisplayId display : kGuiDisplays) {
            widget_free(containers_[display]);
            widget_free(covers_[display]);
        }
    }
    low_power_unlock(low_power_);
}

/// A widget of the Top layer that lies exactly over the app.
Widget* CanvasScreen::add_sheet(GuiDisplayId display) {
    Widget* app_area = gui_get_root(gui_, GuiLayerIdMain, display);
    const int32_t width = widget_get_width(app_area);
    const int32_t height = widget_get_height(app_area);

    Widget* sheet = widget_alloc(gui_get_root(gui_, GuiLayerIdTop, display));
    widget_set_pos(sheet, 0, 0);
    widget_set_padding(sheet, 0, 0, 0, 0);
    widget_set_margin(sheet, 0, 0, 0, 0);
    widget_set_ignore_layout(sheet, true);
    widget_set_size(sheet, width, height);
    widget_set_max_size(sheet, width, height);
    return sheet;
}

/// By the uptime, so that setting the clock does not move it. 0 when the time is over already.
uint64_t CanvasScreen::end_of(const CanvasElement& element) {
    int64_t seconds = element.timeout;
    if (seconds == 0) {
        if (element.display_until <= 0) return kNever;
        seconds = element.display_until - daxo_hal_rtc_get_timestamp();
        if (seconds <= 0) return 0;
    }
    return daxo_get_uptime_ms() + std::min<uint64_t>(seconds, UINT32_MAX) * kMsPerSecond;
}

CanvasResult CanvasScreen::put(std::span<const CanvasElement> elements) {
    const GuiLock lock{gui_};
    for (const CanvasElement& element : elements) {
        if (const CanvasResult result = put_one(element); result != CanvasResultOk) return result;
    }
    return CanvasResultOk;
}

CanvasResult CanvasScreen::put_one(const CanvasElement& element) {
    daxo_check(element.display < GuiDisplayIdMax);
    if (const auto known = items_.find(element.id); known != items_.end()) {
        if (!known->second.can_show(element)) return CanvasResultBadParameters;
    } else if (items_.size() >= kCanvasMaxElements) {
        return CanvasResultTooManyElements;
    }

    const uint64_t end = end_of(element);
    if (end == 0) {
        forget(element.id);
        return CanvasResultOk;
    }
    if (!canvas_has_room_for({&element, 1})) return CanvasResultTooManyElements;

    Item& item =
        items_.try_emplace(element.id, containers_[element.display], element).first->second;
    item.z_index = element.z_index;
    item.end_uptime_ms = end;
    item.show(element);
    return CanvasResultOk;
}

void CanvasScreen::remove(std::string_view id) {
    const GuiLock lock{gui_};
    forget(id);
}

void CanvasScreen::forget(std::string_view id) {
    if (const auto known = items_.find(id); known != items_.end()) items_.erase(known);
}

void CanvasScreen::remove_all() {
    const GuiLock lock{gui_};
    items_.clear();
}

void CanvasScreen::remove_expired() {
    const uint64_t now = daxo_get_uptime_ms();
    const GuiLock lock{gui_};
    std::erase_if(items_, [&](const auto& entry) { return entry.second.end_uptime_ms <= now; });
}

void CanvasScreen::arrange() {
    std::vector<const Item*> stack;
    stack.reserve(items_.size());
    for (const auto& [id, item] : items_) {
        stack.insert(std::ranges::upper_bound(stack, item.z_index, {}, &Item::z_index), &item);
    }
    const auto is_on_back = [](const Item* item) { return item->display() == GuiDisplayIdBack; };

    const GuiLock lock{gui_};
    for (const Item* item : stack) widget_move_to_foreground(item->widget());
    widget_set_visible(mirror_card_get_base(mirror_), std::ranges::none_of(stack, is_on_back));
}

std::optional<daxo::Milliseconds> CanvasScreen::time_to_next_expiry() const {
    uint64_t end = kNever;
    for (const auto& [id, item] : items_) end = std::min(end, item.end_uptime_ms);
    if (end == kNever) return std::nullopt;

    const uint64_t now = daxo_get_uptime_ms();
    return daxo::Milliseconds{std::clamp<uint64_t>(end, now + 1, now + kLongestWait.count()) - now};
}
