/*
 * Sends elements to the canvas service and judges it by its answers and by what the two displays
 * then show. The fixture puts a blue app underneath, so a blue pixel means that the canvas is
 * closed, and a black one that it covers the app. A request is answered later through a callback:
 * send records the answer, and draw also waits for it. The cases build on the elements and
 * priorities left by their earlier steps, so the order within a case matters. The last case does
 * without the service and checks cloning and clearing on a single element.
 */
#include "applications/services/canvas/canvas.h"

#include <gmock/gmock.h>

#include <deque>

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/loader/loader.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kAppColor = 0x0000FF;

// Position, display, stacking and lifetime stay at their defaults, which put the square at the top
// left of the front display. Drawing an id that is already there changes that element instead of
// adding one.
CanvasElement box(std::string id, uint32_t color = kRed, uint32_t side = 4) {
    return {.id = id,
            .content = CanvasRectangle{.width = side,
                                       .height = side,
                                       .fill = RectangleFillSolid,
                                       .fill_color = {color_hex_to_rgb(color)}}};
}

// Changes its own copy of the element, so a fresh box can be wrapped in place. The member pointer
// picks the field to set.
template <typename Member, typename Value>
CanvasElement with(CanvasElement element, Member CanvasElement::*member, Value value) {
    element.*member = value;
    return element;
}

// Looks at the screen afresh on each call, so it can be polled. The colour reads as 0xRRGGBB.
uint32_t pixel(int x = 0, int y = 0) {
    return test::Screen{}.look(GuiDisplayIdFront).at(x, y);
}

/// The canvas over a blue app that counts its keys. No desktop starts apps of its own.
class CanvasTest : public testing::Test {
protected:
    using Outcome = std::optional<CanvasResult>;

    CanvasTest() {
        test::Screen screen;
        widget_set_background_color(widget_alloc(screen.front()), color_hex_to_rgb(kAppColor));
        gui_layer_add_input_callback(
            gui_get_layer(screen, GuiLayerIdMain),
            [](const InputEvent*, void* count) { return ++*static_cast<int*>(count) > 0; },
            &app_keys);
        for (const char* id : {"light_sensor", "low_power", "loader", "canvas"}) {
            test::start_service(id);
        }
        canvas = daxo::Record<CanvasSrv>{RECORD_CANVAS};
    }

    // The callback finds its slot through the context pointer. The exchange hands back what the
    // slot held before, so a second answer to the same request fails the test.
    const Outcome& send(const CanvasElementsArray_t& elements, const char* app, size_t priority) {
        const auto done = [](CanvasResult result, void* context) {
            EXPECT_FALSE(std::exchange(*static_cast<Outcome*>(context), result));
        };
        canvas_show_elements_async(canvas, app, priority, elements, done, &outcomes.emplace_back());
        return outcomes.back();
    }

    // Returns a copy of the answer, which is empty if none came in time.
    Outcome draw(const CanvasElementsArray_t& elements, const char* app = "a",
                 size_t priority = 50) {
        const Outcome& outcome = send(elements, app, priority);
        EXPECT_TRUE(test::wait_until([&] { return outcome.has_value(); }));
        return outcome;
    }

    // The ids are taken by value because the list has to end in a null pointer, which is added
    // here.
    CanvasResult remove(std::vector<const char*> ids, const char* app = nullptr) {
        ids.push_back(nullptr);
        return canvas_delete_elements(canvas, app, ids.data());
    }

    // The priority is set from a thread that bears the name of the running app, message.
    void set_app_priority(size_t priority) {
        const daxo::Record<Loader> loader{RECORD_LOADER};
        if (!loader_is_locked(loader)) loader_start(loader, "message", nullptr, nullptr);
        test::Thread{[&] { EXPECT_TRUE(loader_set_priority(loader, priority)); },
                     DaxoThreadPriorityNormal, "message"};
    }

    /// The canvas's reply to the key is queued before this returns, so a request that follows
    /// finds it done.
    void press(InputKey key) { test::Screen{}.press(key); }

    // An empty list deletes nothing, and is answered with Ok only while the canvas is open, so it
    // serves as a probe.
    bool is_open() { return remove({}) == CanvasResultOk; }

    CanvasSrv* canvas;
    int app_keys = 0;
    // Callbacks hold pointers to these slots while later requests add more. A deque leaves its
    // elements in place when it grows at the end; a vector might move them.
    std::deque<Outcome> outcomes;
};

TEST_F(CanvasTest, CoversTheAppAndMirrorsTheFrontUntilTheBackHasAnElement) {
    const auto back = [] { return test::Screen{}.look(GuiDisplayIdBack); };
    const auto back_texts = [] {
        return test::texts_in(test::Screen{}.root(GuiDisplayIdBack, GuiLayerIdTop));
    };
    ASSERT_EQ(draw({box("front")}), CanvasResultOk);
    EXPECT_EQ(pixel(3, 3), kRed);
    // This pixel lies far outside the box, and it is black and not blue: the canvas hides the
    // whole app, not just the part under its elements.
    EXPECT_EQ(pixel(71, 15), 0u);
    EXPECT_THAT(back_texts(), testing::HasSubstr("ACTIVE"));
    test::Screen{}.save("canvas-mirror");

    const auto corner = with(box("back", 0xFFFFFF), &CanvasElement::display, GuiDisplayIdBack);
    ASSERT_EQ(draw({corner}), CanvasResultOk);
    EXPECT_EQ(back().lit_area().x2, 3);

    // An unknown id refuses the whole request: back is still there afterwards, as the mirror's
    // text has not returned. Naming an id twice is no error.
    EXPECT_EQ(remove({"back", "nosuch"}), CanvasResultNonexistentElementId);
    EXPECT_EQ(remove({"back"}, "b"), CanvasResultWrongAppId);
    EXPECT_EQ(back_texts(), "");
    EXPECT_EQ(remove({"back", "back"}, "a"), CanvasResultOk);
    EXPECT_THAT(back_texts(), testing::HasSubstr("ACTIVE"));

    EXPECT_EQ(remove({"front"}), CanvasResultOk);
    EXPECT_EQ(pixel(), kAppColor);
    EXPECT_EQ(remove({"front"}), CanvasResultNonexistentElementId);
    // A null pointer in place of the list asks for everything, and is Ok even when the canvas is
    // closed.
    EXPECT_EQ(canvas_delete_elements(canvas, "b", nullptr), CanvasResultOk);
}

TEST_F(CanvasTest, StacksByZIndexAndPutsTheAlignedPointAtThePosition) {
    // z comes first in the request and still ends up on top, by its index. Raising a to 30 then
    // reverses the two.
    draw({with(box("z", kRed), &CanvasElement::z_index, 20),
          with(box("a", kGreen), &CanvasElement::z_index, 10)});
    EXPECT_EQ(pixel(), kRed);
    draw({with(box("a", kGreen), &CanvasElement::z_index, 30)});
    EXPECT_EQ(pixel(), kGreen);
    remove({"z"});

    // The point that align names lands on (20, 8), for a square of side 4. Centred, its corner is
    // at 20 - 2 = 18 and 8 - 2 = 6; for the bottom right, at 20 - 4 = 16 and 8 - 4 = 4.
    const std::tuple<Align, int, int> kTopLefts[] = {
        {AlignDefault, 20, 8}, {AlignTopMid, 18, 8},      {AlignRightMid, 16, 6},
        {AlignCenter, 18, 6},  {AlignBottomRight, 16, 4}, {AlignBottomLeft, 20, 4},
    };
    for (const auto& [align, left, top] : kTopLefts) {
        draw({{.id = "a", .x = 20, .y = 8, .align = align, .content = box("").content}});
        const lv_area_t lit = test::Screen{}.look(GuiDisplayIdFront).lit_area();
        EXPECT_EQ(std::pair(lit.x1, lit.y1), std::pair(left, top)) << int{align};
    }
}

TEST_F(CanvasTest, TakesEveryKeyAndClosesOnBackOrTheSwitch) {
    draw({box("a")});
    for (const InputKey key : {InputKeyOk, InputKeyStart, InputKeyUp}) press(key);
    // With this off, Back is swallowed like the other keys, while the Apps switch still closes the
    // canvas.
    canvas_set_clear_on_back(canvas, false);
    press(InputKeyBack);
    EXPECT_TRUE(is_open());
    EXPECT_EQ(app_keys, 0);

    press(InputKeyApps);
    EXPECT_FALSE(is_open());

    draw({box("a")});
    canvas_set_clear_on_back(canvas, true);
    press(InputKeyBack);
    EXPECT_FALSE(is_open());
    // Counted afresh, so that just the next press matters. It reaches the app as three events.
    app_keys = 0;
    press(InputKeyOk);
    EXPECT_EQ(app_keys, 3);
}

TEST_F(CanvasTest, AnotherApplicationNeedsAHigherPriorityAndTheOwnerAnEqualOne) {
    set_app_priority(10);
    // The app's 10 is the least that gets through. Once a request at 20 is accepted, its owner
    // can't go below that, so 19 fails.
    EXPECT_EQ(draw({box("a")}, "a", 9), CanvasResultLowPriority);
    EXPECT_EQ(draw({box("a")}, "a", 10), CanvasResultOk);
    EXPECT_EQ(draw({box("a")}, "a", 20), CanvasResultOk);
    EXPECT_EQ(draw({box("a")}, "a", 19), CanvasResultLowPriority);

    // For another application an equal priority is too low, but the refusal takes a while. A newer
    // request pushes the waiting one out with LowPriority and then has a wait of its own, still
    // open after 1400 ms.
    const Outcome& first = send({box("b")}, "b", 20);
    daxo_delay_ms(1000);
    EXPECT_FALSE(first);
    const Outcome& second = send({box("b")}, "b", 20);
    ASSERT_TRUE(test::wait_until([&] { return first.has_value(); }));
    EXPECT_EQ(first, CanvasResultLowPriority);
    daxo_delay_ms(1400);
    EXPECT_FALSE(second);
    ASSERT_TRUE(test::wait_until([&] { return second.has_value(); }));
    EXPECT_EQ(second, CanvasResultLowPriority);

    // Taking over drops the former owner's elements: the new box is 2 pixels wide, and the old red
    // is gone from (3, 3).
    EXPECT_EQ(draw({box("b", kGreen, 2)}, "b", 21), CanvasResultOk);
    EXPECT_EQ(pixel(1, 1), kGreen);
    EXPECT_EQ(pixel(3, 3), 0u);
}

TEST_F(CanvasTest, GivesWayToTheAppsPriorityAndDrawsWhenItFallsInTime) {
    draw({box("a")});
    set_app_priority(50);
    daxo_delay_ms(50);  // For the canvas to hear of it.
    EXPECT_TRUE(is_open());
    set_app_priority(101);
    EXPECT_TRUE(test::wait_until([&] { return !is_open(); }));

    // 100 is below the app's 101, so the request waits, and lowering the app to 9 during the wait
    // lets it through.
    const Outcome& waiting = send({box("a", kGreen)}, "a", 100);
    daxo_delay_ms(1000);
    EXPECT_FALSE(waiting);
    set_app_priority(9);
    ASSERT_TRUE(test::wait_until([&] { return waiting.has_value(); }));
    EXPECT_EQ(waiting, CanvasResultOk);
    EXPECT_TRUE(test::wait_until([] { return pixel() == kGreen; }));
}

TEST_F(CanvasTest, ElementsEndWhenTheirTimeIsUpHoweverLongItIs) {
    const auto until = [](const char* id, int64_t seconds) {
        return with(box(id), &CanvasElement::display_until, daxo_hal_rtc_get_timestamp() + seconds);
    };
    const auto lasting = [](const char* id, uint32_t seconds) {
        return with(box(id), &CanvasElement::timeout, seconds);
    };
    EXPECT_EQ(draw({until("a", 0)}), CanvasResultEmptyScreen);

    // In 32 bits of milliseconds, 4294968 s would be 704 ms.
    draw({lasting("short", 2), until("dated", 3), lasting("renewed", 2), lasting("long", 4'294'968),
          with(box("far"), &CanvasElement::display_until, INT64_MAX), box("recalled")});
    // Drawn again without a timeout, renewed loses its limit of 2 s and outlives the wait below.
    // recalled gets an end that has already come, and goes.
    draw({box("renewed"), until("recalled", 0)});
    daxo_delay_ms(4000);
    for (const char* id : {"short", "dated", "recalled"}) {
        EXPECT_EQ(remove({id}), CanvasResultNonexistentElementId) << id;
    }
    EXPECT_EQ(remove({"renewed", "long", "far"}), CanvasResultOk);

    draw({lasting("a", 70)});
    daxo_delay_ms(69'900);
    EXPECT_EQ(pixel(), kRed);
    EXPECT_TRUE(test::wait_until([] { return pixel() == kAppColor; }));
}

TEST_F(CanvasTest, AFailureKeepsTheElementsBeforeIt) {
    draw({box("a")});
    // Elements are applied in order up to the one that fails, so before stays and after is not
    // added. Moving an element to the other display is refused too.
    EXPECT_EQ(draw({box("before"), {.id = "a", .content = CanvasCountdown{}}, box("after")}),
              CanvasResultBadParameters);
    EXPECT_EQ(draw({with(box("a"), &CanvasElement::display, GuiDisplayIdBack)}),
              CanvasResultBadParameters);
    EXPECT_EQ(remove({"after"}), CanvasResultNonexistentElementId);

    CanvasElementsArray_t many;
    // a and before already count, so 0 to 97 fill the canvas to 100 and 98 is refused. Drawing 97
    // again still works, as it adds nothing.
    for (int i = 0; i < 99; ++i) many.push_back(box(std::to_string(i)));
    EXPECT_EQ(draw(many), CanvasResultTooManyElements);
    EXPECT_EQ(draw({box("97")}), CanvasResultOk);
    EXPECT_EQ(remove({"98"}), CanvasResultNonexistentElementId);
    EXPECT_EQ(remove({"before"}), CanvasResultOk);
}

TEST_F(CanvasTest, RefusesWhatTheHeapCannotHoldAndGivesItAllBack) {
    // Starts from an empty canvas and tries at most 99 elements, so the refusal comes from memory
    // and not from the limit of 100.
    const auto fill_with = [&](const CanvasContent& content) {
        Outcome outcome = CanvasResultOk;
        for (int i = 0; i < 99 && outcome == CanvasResultOk; ++i) {
            outcome =
                draw({{.id = std::to_string(i), .display = GuiDisplayIdBack, .content = content}});
        }
        EXPECT_EQ(outcome, CanvasResultTooManyElements);
        EXPECT_GT(memmgr_get_free_heap(), 200'000u);
        canvas_delete_elements(canvas, nullptr, nullptr);
    };
    // The power service's use of the heap changes as USB PD comes up, some 1.3 s after the start.
    ASSERT_TRUE(test::wait_for_console("PD Capabilities"));
    // 160 * 80 pixels of 2 bytes are 25,600 bytes, so 99 images would need about 2.5 MB.
    const CanvasRawImage image{std::vector<uint8_t>(25'600), 160, 80, ImageColorFormatLA88};
    // This first round stays outside the measured span, so memory that is taken once and kept
    // doesn't count against the second.
    fill_with(image);
    memmgr_heap_span_begin();
    fill_with(image);
    EXPECT_TRUE(test::span_given_back());

    // All 100 share one id and would end as a single element, but the request itself carries 100
    // copies of the pixels.
    EXPECT_EQ(draw(CanvasElementsArray_t(100, {.id = "a", .content = image})),
              CanvasResultTooManyElements);
    fill_with(CanvasText{std::string(60'000, 'x'), kFontRegular7});
}

TEST_F(CanvasTest, ARectangleForgetsItsGradientAndClampsItsBorder) {
    CanvasRectangle shape{.width = 72,
                          .height = 16,
                          .fill = RectangleFillGradientH,
                          .fill_color = {color_hex_to_rgb(kRed), color_hex_to_rgb(kGreen)},
                          .border_color = color_hex_to_rgb(0xFFFFFF)};
    draw({{.id = "a", .content = shape}});
    EXPECT_GT(pixel(0, 8) >> 16, 0xF0u);
    EXPECT_LT(pixel(71, 8) >> 16, 0x10u);

    // The second colour is still in fill_color, and a solid fill has to ignore it.
    shape.fill = RectangleFillSolid;
    draw({{.id = "a", .content = shape}});
    EXPECT_EQ(pixel(71, 8), kRed);

    // On a shape 16 pixels high, borders of 8 from above and below already meet, so the middle
    // turns white, and the rounding leaves the corner black.
    shape.radius = shape.border_width = 200;
    draw({{.id = "a", .content = shape}});
    EXPECT_EQ(pixel(0, 0), 0u);
    EXPECT_EQ(pixel(36, 8), 0xFFFFFFu);
}

TEST_F(CanvasTest, AnAnimationThatHasEndedPlaysItsNextSection) {
    test::install_sample_animations();
    draw({{.id = "a", .content = CanvasAnimPlayer{test::kCounterAnim, "item-0"}}});
    EXPECT_TRUE(test::wait_until([] { return pixel() == 2u; })) << pixel();
    draw({{.id = "a", .content = CanvasAnimPlayer{test::kCounterAnim, "item-1"}}});
    EXPECT_TRUE(test::wait_until([] { return pixel() == 6u; })) << pixel();
}

TEST(CanvasElement, ACloneOwnsItsPixelsAndAClearLetsGoOfThem) {
    CanvasElement source{.id = "raw",
                         .content = CanvasRawImage{.data = {1, 2, 3, 4}, .width = 2, .height = 2}};
    CanvasElement copy;
    // The source is changed after the cloning, so a copy that shared its pixels would show the 9.
    canvas_element_clone(&copy, &source);
    std::get<CanvasRawImage>(source.content).data[0] = 9;
    source.id = "other";
    EXPECT_EQ(copy.id, "raw");
    EXPECT_THAT(std::get<CanvasRawImage>(copy.content).data, testing::ElementsAre(1, 2, 3, 4));

    canvas_element_clear(&copy);
    EXPECT_EQ(copy.id, "");
    EXPECT_EQ(copy.type(), CanvasElementTypeImage);
    EXPECT_EQ(std::get<CanvasImage>(copy.content).file_path, "");
}

}  // namespace
