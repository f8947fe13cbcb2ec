/// Both displays, for a case that builds widgets and looks at them.
///
///     test::Screen screen;
///     label_set_text(label_alloc(screen.front()), "Hi");
///     EXPECT_EQ(screen.look(GuiDisplayIdFront).at(0, 2), 0xFFFFFF);
///     screen.save("label");
#pragma once

#include <vector>

#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"
#include "tests/unit/harness/kernel.h"

namespace test {

/// Pixels as 0xRRGGBB; a grey has three equal channels.
class Picture {
public:
    Picture(int width, int height, uint32_t color = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t at(int x, int y) const { return pixels_.at(y * width_ + x); }

    /// The smallest area around all that is not black; {0, 0, -1, -1} when there is none.
    lv_area_t lit_area() const;

    /// One line for each row: '.' is black, '#' white and '+' anything else.
    std::string art(const lv_area_t& area) const;

    /// Draws `other` with its top left corner at (x, y), each pixel `scale` times as wide and high.
    void paste(const Picture& other, int x, int y, int scale = 1);

    void save_png(const std::string& path) const;

    bool operator==(const Picture&) const = default;

private:
    friend class Screen;

    int width_, height_;
    std::vector<uint32_t> pixels_;
};

/// Starts the GUI and what it needs but no desktop, so the displays are empty and the keys the
/// case's own. The case holds the UI lock from here on, except while it waits in a call below.
class Screen : daxo::Pinned {
public:
    explicit Screen(int ui_debug_mode = 0);
    ~Screen();

    operator Gui*() const { return gui_; }

    Widget* root(GuiDisplayId display, GuiLayerId layer = GuiLayerIdMain) const;
    Widget* front() const { return root(GuiDisplayIdFront); }
    Widget* back() const { return root(GuiDisplayIdBack); }

    /// Lets the GUI run for so much device time.
    void run(daxo::Milliseconds time);
    /// Lets the GUI run until `condition`, which is asked under the lock, holds; false if it still
    /// does not after `limit`.
    [[nodiscard]] bool wait_until(const std::function<bool()>& condition,
                                  daxo::Milliseconds limit = 10s);

    /// Publishes one event, and returns when the GUI has handled it.
    void send(InputKey key, InputType type);
    /// Press, Short and Release.
    void press(InputKey key);

    /// Lays out and draws now, and returns the display's frame.
    Picture look(GuiDisplayId display);

    /// Both displays, enlarged, one above the other.
    Picture portrait();

    /// Writes the portrait to `$ZELPORA_SCREENS/<name>.png`, if that variable names a folder.
    void save(const std::string& name);

private:
    Gui* gui_;
};

/// The free heap with the screens' image cache emptied first. The cache keeps the decoded pixels
/// and headers of what the screens showed by design, and which pictures a run of random acts
/// happens to show differs from run to run; a heap weighed with them would count them as a loss.
size_t free_heap_without_images();

/// The areas that a display's frames draw while this lives.
class DrawnAreas {
public:
    explicit DrawnAreas(lv_display_t* display);
    ~DrawnAreas();
    DrawnAreas(const DrawnAreas&) = delete;
    DrawnAreas& operator=(const DrawnAreas&) = delete;

    std::vector<lv_area_t> areas;

private:
    static void record(lv_event_t* event);

    lv_display_t* display_;
};

}  // namespace test
