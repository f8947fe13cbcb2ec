/*
 * Tests the GUI service itself: the way of keys through layers, widgets and callbacks, the styles
 * and lifetimes of widget classes, frames and timers, scrolling and the debug outlines. Probe
 * widgets and callbacks write their one-letter names into a shared trace, so the order in which
 * they are reached can be compared as a string. The case holds the GUI's lock while it sets things
 * up and reads results, and the GUI's thread gets on with its work when the screen runs or waits.
 * Some cases build a GuiDisplay of their own, to count the frames that reach its sink.
 */
#include <gmock/gmock.h>

#include <optional>

#include "applications/services/back_display/back_display.h"
#include "applications/services/gui/display.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"

namespace {

using test::Screen;

// The log that probes and callbacks append to; a case clears it before the part it wants to
// observe.
std::string trace;
// The names whose handlers are to consume the key, as set by route().
std::string consumers;

// Notes the name even when the key is consumed, so the trace holds everyone who was offered it,
// not just those who passed it on.
bool visit(char name) {
    trace += name;
    return consumers.find(name) != std::string::npos;
}

/// Who is offered a key when those named consume it.
std::string route(Screen& screen, const char* consuming) {
    trace.clear();
    consumers = consuming;
    screen.send(InputKeyOk, InputTypeShort);
    return trace;
}

// A widget that records its construction, destruction and input in the trace. Without a size of
// its own it fills its parent, red on the front and white on the back, so the colour tells which
// style was applied.
struct Probe : Widget {
    Probe() { trace += "Probe "; }
    ~Probe() { trace += "~Probe "; }

    bool on_input(const InputEvent&) { return visit(name); }
    void style_front() { widget_set_background_color(this, color_hex_to_rgb(0xFF0000)); }
    void style_back() { widget_set_background_color(this, color_hex_to_rgb(0xFFFFFF)); }

    char name = '?';
};

// Adds to Probe a size on the back alone: there it is 3 by 2, while on the front it still fills
// its parent.
struct SmallProbe : Probe {
    SmallProbe() { trace += "Small "; }
    ~SmallProbe() { trace += "~Small "; }

    void style_back() {
        Probe::style_back();
        widget_set_size(this, 3, 2);
    }
};

constexpr lv_obj_class_t kProbeClass = widget_class<Probe>({.name = "widget-probe"});
constexpr lv_obj_class_t kSmallClass = widget_class<SmallProbe>({.base_class = &kProbeClass});
// Has a base class but no C++ type of its own, so a widget of it must be built and torn down as a
// SmallProbe.
constexpr lv_obj_class_t kTypelessClass{.base_class = &kSmallClass};

// The name is set after creation, so it is still '?' while the constructors and styles run. A
// SmallProbe is also returned as a Probe, which is its base.
Probe* probe(Widget* parent, char name, const lv_obj_class_t& class_p = kProbeClass) {
    auto* widget = widget_create<Probe>(class_p, parent);
    widget->name = name;
    return widget;
}

// Each name makes a separate function. Callbacks are told apart by their address, so one shared
// function could be registered just once per layer.
template <char Name>
bool callback(const InputEvent*, void*) {
    return visit(Name);
}

// The widgets are created in a mixed order, to show that the layer and the display decide. The
// system layer comes first, then top, main and bottom; within main the front's widgets come before
// the back's, and the callbacks after them, newest first: "S", "t", "abc", "21", "z".
TEST(Gui, KeysGoThroughLayersWidgetsAndCallbacksInOrder) {
    Screen screen;
    probe(screen.root(GuiDisplayIdFront, GuiLayerIdBottom), 'z');
    probe(screen.back(), 'c');
    probe(screen.front(), 'a');
    probe(screen.front(), 'b');
    probe(screen.root(GuiDisplayIdBack, GuiLayerIdTop), 't');
    GuiLayer* main = gui_get_layer(screen, GuiLayerIdMain);
    gui_layer_add_input_callback(main, callback<'1'>, nullptr);
    gui_layer_add_input_callback(main, callback<'2'>, nullptr);
    gui_layer_add_input_callback(gui_get_layer(screen, GuiLayerIdSystem), callback<'S'>, nullptr);

    EXPECT_EQ(route(screen, ""), "Stabc21z");
    EXPECT_EQ(route(screen, "S"), "S");
    EXPECT_EQ(route(screen, "t"), "St");
    // Consuming does not cut a round short: b and c are still offered the key that a took, but
    // main's callbacks and the bottom layer are not. In the same way callback 1 still sees what 2
    // consumed.
    EXPECT_EQ(route(screen, "a"), "Stabc");
    EXPECT_EQ(route(screen, "2"), "Stabc21");

    gui_layer_remove_input_callback(main, callback<'2'>);
    // S belongs to the system layer, so removing it from main must change nothing: it still leads
    // the next trace.
    gui_layer_remove_input_callback(main, callback<'S'>);
    EXPECT_EQ(route(screen, ""), "Stabc1z");
    // The function alone identifies a callback; another context does not make it a new one.
    EXPECT_DEATH(gui_layer_add_input_callback(main, callback<'1'>, &screen),
                 "Gui: Callback already registered");
}

// The parent comes first, and consuming there keeps the key from its children. When a child
// consumes it, its sibling branch is still served and just the lower layer misses out: "pab". A
// hidden widget is skipped with all its children, so neither h nor i appears.
TEST(Gui, KeysGoToTheOwnClassThenToVisibleChildren) {
    Screen screen;
    Probe* parent = probe(screen.front(), 'p');
    probe(parent, 'a');
    probe(probe(parent, 'x', kSmallClass), 'b');  // Its class has no input of its own.
    Probe* hidden = probe(parent, 'h');
    probe(hidden, 'i');
    widget_set_visible(hidden, false);
    probe(screen.root(GuiDisplayIdFront, GuiLayerIdBottom), 'z');

    EXPECT_EQ(route(screen, ""), "pabz");
    EXPECT_EQ(route(screen, "p"), "p");
    EXPECT_EQ(route(screen, "a"), "pab");
}

bool remove_self_and_2(const InputEvent*, void* layer) {
    gui_layer_remove_input_callback(static_cast<GuiLayer*>(layer), remove_self_and_2);
    gui_layer_remove_input_callback(static_cast<GuiLayer*>(layer), callback<'2'>);
    return visit('r');
}

// Newest first, the round is 3, r, 2, 1. While r runs it removes itself and 2, which is next in
// line: the round must skip 2 and still reach 1, giving "3r1". The second key finds 3 and 1 alone.
TEST(Gui, CallbackMayRemoveCallbacks) {
    Screen screen;
    GuiLayer* main = gui_get_layer(screen, GuiLayerIdMain);
    for (auto* each : {callback<'1'>, callback<'2'>, remove_self_and_2, callback<'3'>}) {
        gui_layer_add_input_callback(main, each, main);
    }
    EXPECT_EQ(route(screen, ""), "3r1");
    EXPECT_EQ(route(screen, ""), "31");
}

TEST(Gui, KeysWaitWhileTheLockIsHeldAndNoneIsLost) {
    Screen screen;
    probe(screen.front(), 'k');
    trace.clear();
    int published = 0;
    const test::Thread typist([&] {
        const InputEvent event{InputKeyOk, InputTypeShort};
        // Counts a key after its publishing has returned, so the number stands still while the
        // typist is blocked.
        for (; published < 40; ++published) {
            daxo_pubsub_publish(daxo::Record<DaxoPubSub>{RECORD_INPUT_EVENTS}, &event);
        }
    });
    // This wait keeps the GUI's lock, unlike the one of the screen further down, so nothing is
    // taken off the keys' queue for good and the typist gets stuck once it is full.
    ASSERT_TRUE(test::wait_until([&] { return published >= 16; }));
    daxo_delay_ms(50);  // The typist stays held for as long as the case has the lock.
    EXPECT_THAT(published, testing::AnyOf(16, 17));  // The GUI may have one in hand.
    EXPECT_EQ(trace, "");
    EXPECT_TRUE(screen.wait_until([&] { return trace.size() >= 40; }));
    // Exactly forty: none lost while the typist was held, and none delivered twice.
    EXPECT_EQ(trace, std::string(40, 'k'));
}

TEST(Gui, OneClassGetsEachDisplaysStyle) {
    Screen screen;
    for (const GuiDisplayId display : kGuiDisplays) {
        EXPECT_EQ(gui_get_display_id(probe(screen.root(display), 's', kSmallClass)), display);
    }
    const test::Picture front = screen.look(GuiDisplayIdFront);
    EXPECT_EQ(front.lit_area(), (lv_area_t{0, 0, 71, 15}));
    EXPECT_EQ(front.at(5, 5), 0xFF0000);
    // One row and one column more than the 3 by 2 widget, to show where it ends.
    EXPECT_EQ(screen.look(GuiDisplayIdBack).art({0, 0, 3, 2}), "###.\n###.\n....\n");

    probe(screen.back(), 'b');
    EXPECT_EQ(screen.look(GuiDisplayIdBack).lit_area(), (lv_area_t{0, 0, 147, 79}));
}

TEST(Gui, DerivedWidgetIsConstructedAndDestroyedOnce) {
    Screen screen;
    for (const lv_obj_class_t* class_p : {&kSmallClass, &kTypelessClass}) {
        trace.clear();
        Widget* parent = widget_alloc(screen.front());
        EXPECT_EQ(lv_obj_get_class(probe(parent, 's', *class_p)), class_p);
        widget_free(parent);
        // SmallProbe's constructor already runs Probe's. If the library's chain of classes ran
        // each type's constructor as well, "Probe" would appear twice; the destructors have the
        // same trap.
        EXPECT_EQ(trace, "Probe Small ~Small ~Probe ");
    }
}

// A sink for a display's frames that counts them and ignores their bytes.
struct FrameCounter {
    void take(const uint8_t*) { ++frames; }

    int frames = 0;
};

TEST(Gui, ADisplayServiceGetsEachFrameOnceHoweverManyAreasChanged) {
    Screen screen;
    FrameCounter counter;
    GuiDisplay display(GuiDisplayIdBack, daxo::bind<&FrameCounter::take>(&counter));
    lv_obj_t* root = display.make_root(GuiLayerIdMain);
    lv_display_t* library_display = lv_obj_get_display(root);
    // Two far corners: two areas of one frame, each drawn and flushed by itself.
    const lv_point_t at[2] = {{0, 0}, {140, 70}};
    lv_obj_t* corners[2];
    for (int i = 0; i < 2; ++i) {
        corners[i] = lv_obj_create(root);
        lv_obj_set_size(corners[i], 2, 2);
        lv_obj_set_pos(corners[i], at[i].x, at[i].y);
        lv_obj_set_style_bg_opa(corners[i], LV_OPA_COVER, LV_PART_MAIN);
    }
    // The first refresh draws the whole display. Its frames are left out of the count below.
    lv_refr_now(library_display);
    const int frames = counter.frames;

    for (lv_obj_t* corner : corners) {
        lv_obj_set_style_bg_color(corner, lv_color_white(), LV_PART_MAIN);
    }
    lv_refr_now(library_display);
    EXPECT_EQ(counter.frames - frames, 1);
    for (const lv_point_t& point : at) {
        // The back's frame has one byte per pixel, row after row. The far corner shows that the
        // second area is in the frame too.
        EXPECT_EQ(display.frame()[point.y * kBackDisplayWidth + point.x], 0xFF);
    }
}

// A display that is gone takes the library's display with it: the library refreshes it no more,
// into its frame or through its sink.
TEST(Gui, ADisplayThatIsGoneIsRefreshedNoMore) {
    Screen screen;
    lv_display_t* before = lv_display_get_default();
    FrameCounter counter;
    // Optional, so that the display can be destroyed in the middle of the case.
    std::optional<GuiDisplay> display;
    display.emplace(GuiDisplayIdFront, daxo::bind<&FrameCounter::take>(&counter));
    lv_obj_t* root = display->make_root(GuiLayerIdMain);
    lv_obj_t* object = lv_obj_create(root);
    lv_obj_set_size(object, 4, 4);
    lv_refr_now(lv_obj_get_display(root));
    const int frames = counter.frames;
    // Proves that the sink is connected; otherwise an unchanged count at the end would mean
    // nothing.
    EXPECT_GT(frames, 0);

    lv_obj_invalidate(object);  // what a frame would draw next
    display.reset();
    // Making and destroying a display must not leave the library with another default, or with one
    // that is gone.
    EXPECT_EQ(lv_display_get_default(), before);
    screen.run(200ms);
    EXPECT_EQ(counter.frames, frames);
}

// A timer counts its next period from when it ran, so the GUI must run it when it falls due, and
// not at the tick after: 50 ms frames would come every 56 on ticks of 8 ms. One that is always due
// runs on the tick, and leaves the GUI's thread time to rest.
TEST(Gui, RunsTheLibrarysTimersAtTheirPeriodsAlsoBetweenTicks) {
    // The period asked for and the gap expected between runs, both in milliseconds. A period of 0
    // comes out as one tick of 8.
    struct Case {
        uint32_t period, gap;
    };
    Screen screen;
    // Neither 33 nor 50 is a multiple of the tick: run on ticks alone, a period of 33 would come
    // every 40.
    for (const Case each : {Case{0, 8}, Case{16, 16}, Case{33, 33}, Case{50, 50}}) {
        std::vector<uint32_t> runs;
        const auto note_run = [](lv_timer_t* timer) {
            static_cast<std::vector<uint32_t>*>(lv_timer_get_user_data(timer))
                ->push_back(daxo_get_tick());
        };
        lv_timer_t* timer = lv_timer_create(note_run, each.period, &runs);
        // Time for ten gaps; the check below asks for nine runs, as the start need not fall on a
        // period.
        screen.run(daxo::Milliseconds{10 * each.gap});
        // The timer writes into runs, so it must go before the vector does.
        lv_timer_delete(timer);
        ASSERT_GE(runs.size(), 9U) << each.period;
        // The first run comes when the case gives the GUI its lock back, which need not be on a
        // tick: the gaps are counted from the run after it.
        for (size_t i = 2; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i] - runs[i - 1], each.gap) << each.period;
        }
    }
}

TEST(Gui, DrawsAnImageThatTheRenderThreadReadsFromStorage) {
    Screen screen;
    lv_image_set_src(lv_image_create(screen.front()), test::kFrontIcon);
    // The GUI thread draws it, and keeps asking while the render thread waits for the file: the
    // storage service must not be starved by it.
    const uint8_t* frame = gui_display_get_frame_buffer(screen, GuiDisplayIdFront);
    const GuiDisplayParameters& size = *gui_display_get_parameters(GuiDisplayIdFront);
    EXPECT_TRUE(screen.wait_until([&] {
        return std::any_of(frame, frame + size.buffer_size, [](uint8_t value) { return value; });
    }));
}

/// 200 rows of nothing in a window of 80, whose track is the column x = 146.
void fill_with_long_content(Widget* window) {
    widget_set_size(widget_alloc(window), 10, 200);
    widget_set_scrollbar_enabled(window, true);
    // The content has no extent before a layout, and without one there would be nothing to scroll.
    lv_obj_update_layout(window);
}

// A long press and a repeat are not scroll steps, and Down at the top has nowhere to go, so the
// offset stays 0. One short Up moves it by 10. The bar is still full after 1900 ms and has gone by
// about 2400.
TEST(Gui, ShortUpAndDownScrollAndTheBarFades) {
    Screen screen;
    Widget* window = widget_alloc(screen.back());
    fill_with_long_content(window);
    screen.send(InputKeyUp, InputTypeLong);
    screen.send(InputKeyUp, InputTypeRepeat);
    screen.press(InputKeyDown);
    EXPECT_EQ(lv_obj_get_scroll_y(window), 0);

    screen.press(InputKeyUp);
    EXPECT_EQ(lv_obj_get_scroll_y(window), 10);
    screen.run(1900ms);
    const test::Picture shown = screen.look(GuiDisplayIdBack);
    EXPECT_EQ(shown.lit_area(), (lv_area_t{146, 0, 146, 79}));
    // 80 * 80 / 200 = 32 long, from 10 * 48 / 120 = 4.
    EXPECT_EQ(shown.art({146, 3, 146, 4}) + shown.art({146, 35, 146, 36}), "+\n#\n#\n+\n");

    screen.run(500ms);
    EXPECT_EQ(screen.look(GuiDisplayIdBack), test::Picture(160, 80));
}

// Takes over the drawing of the thumb. What draw_thumb returns tells whether it dealt with it; on
// false the stock thumb is drawn.
struct OwnThumb : Widget {
    bool draw_thumb(lv_layer_t*, const lv_area_t& track) {
        seen = track;
        return draws;
    }

    lv_area_t seen{};
    bool draws = true;
};

constexpr lv_obj_class_t kOwnThumbClass = widget_class<OwnThumb>({});

TEST(Gui, ClassMayDrawTheThumbOrLeaveIt) {
    Screen screen;
    auto* window = widget_create<OwnThumb>(kOwnThumbClass, screen.back());
    fill_with_long_content(window);
    screen.press(InputKeyUp);
    // After one step the stock thumb would span rows 4 to 35, so row 20 would be white if it were
    // drawn.
    EXPECT_NE(screen.look(GuiDisplayIdBack).at(146, 20), 0xFFFFFF);
    EXPECT_EQ(window->seen, (lv_area_t{146, 0, 146, 79}));

    window->draws = false;
    screen.press(InputKeyUp);
    // Two steps make an offset of 20 and a thumb from row 8 to 39, which again covers row 20.
    EXPECT_EQ(screen.look(GuiDisplayIdBack).at(146, 20), 0xFFFFFF);
}

// The parameter pairs a debug mode with the number of layers that get an outline in it.
struct GuiDebugMode : testing::TestWithParam<std::pair<int, int>> {};

TEST_P(GuiDebugMode, OutlinesItsLayers) {
    const auto [mode, layers] = GetParam();
    Screen screen{mode};
    int outlined = 0;
    for (const GuiLayerId layer : {GuiLayerIdSystem, GuiLayerIdTop, GuiLayerIdMain}) {
        Widget* box = widget_alloc(screen.root(GuiDisplayIdFront, layer));
        widget_set_size(box, 3, 3);
        // Adds one when the box, which has no background, shows a dim edge around a dark middle.
        outlined += screen.look(GuiDisplayIdFront).art({0, 0, 2, 2}) == "+++\n+.+\n+++\n";
        // All layers share the same corner, so a box left there would show in the next layer's
        // picture.
        widget_free(box);
    }
    EXPECT_EQ(outlined, layers);
}

INSTANTIATE_TEST_SUITE_P(, GuiDebugMode,
                         testing::Values(std::pair{0, 0}, std::pair{1, 1}, std::pair{2, 3}));

}  // namespace
