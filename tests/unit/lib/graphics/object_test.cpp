/*
 * Exercises the graphics library through its public calls: building and deleting objects, sending
 * events, ranking styles, laying out, drawing, moving focus, and running timers and animations.
 * Tests that care about order attach handlers, class callbacks or theme callbacks that append
 * strings to one shared list, empty it once the setup is done, act, and compare the whole list
 * with the expected sequence. Callbacks are plain function pointers that capture nothing, so what
 * they need reaches them through user data or static variables. The last checks of limits run the
 * refused call under EXPECT_DEATH, which matches the message on the error stream of a child
 * process.
 */
#include <gmock/gmock.h>

#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

using testing::ElementsAre;

// Entries stay until someone clears them, so a test calls clear() after its setup and just before
// the step it compares; anything noted earlier would otherwise lead the list.
std::vector<std::string> calls;

// The name is read from the object at the moment of the call. While an object is themed, built or
// torn down, its class_p stands at the level being worked on, which is how one object of class
// derived can yield both "construct base" and "construct derived".
void note(const char* what, const lv_obj_t* obj) {
    calls.push_back(std::string(what) + " " + obj->class_p->name);
}

// The code is a template argument because a callback has no captures. Registered for LV_EVENT_ALL,
// it is offered more events than it wants and picks out its own code, then appends the text that
// tag() passed as user data.
template <lv_event_code_t code>
void note_event(lv_event_t* event) {
    if (lv_event_get_code(event) == code)
        calls.push_back(static_cast<char*>(lv_event_get_user_data(event)));
}

// User data is a void*, hence the cast away from const. It relies on the handler reading the text
// without writing to it, as note_event does, and on a string literal outliving the registration.
void* tag(const char* text) {
    return const_cast<char*>(text);
}

// GoogleTest builds a new fixture for each test, so objects left on the screen by one test don't
// appear in the next. The screen also outlives the test's body, so anything local that an object
// still points to has to be detached or its object deleted before the body ends.
class GraphicsObject : public testing::Test {
protected:
    Screen screen{72, 16};
};

TEST_F(GraphicsObject, LivesThroughThemeConstructorsEventsAndDestructorsInOrder) {
    // One pair of callbacks serves both classes; note() tells them apart by the name found at the
    // time of the call.
    constexpr auto construct = [](const lv_obj_class_t*, lv_obj_t* obj) { note("construct", obj); };
    constexpr auto destruct = [](const lv_obj_class_t*, lv_obj_t* obj) { note("destruct", obj); };
    // The trailing 7 is the class's default width. The class derived sets none, and the style
    // width of 7 expected further down shows that the value is taken from the base.
    static const lv_obj_class_t base{&lv_obj_class, construct, destruct, nullptr,
                                     nullptr,       "base",    7};
    // theme_inheritable makes the theme visit the base before this class, which gives "theme base"
    // and then "theme derived". The class base leaves it unset, so the visit goes no further and
    // nothing is noted for lv_obj_class.
    static const lv_obj_class_t derived{.base_class = &base,
                                        .constructor_cb = construct,
                                        .destructor_cb = destruct,
                                        .name = "derived",
                                        .theme_inheritable = true};
    lv_obj_t* parent = lv_obj_create(screen.root);
    // Static, because the display keeps a pointer to the theme and the fixture's screen is torn
    // down after the test's body has returned.
    static lv_theme_t theme{.apply_cb = [](lv_theme_t*, lv_obj_t* obj) { note("theme", obj); }};
    lv_display_set_theme(screen.display, &theme);
    // No one hears of the creation itself; the parent and each ancestor hear of the new child.
    lv_display_add_event_cb(screen.display, note_event<LV_EVENT_CREATE>, LV_EVENT_ALL,
                            tag("display"));
    // Two registrations share the tag "parent", one for the change among the children and one for
    // the creation, so the expected list holds "parent" twice. The grandparent listens for the
    // creation alone and appears once.
    lv_obj_add_event_cb(parent, note_event<LV_EVENT_CHILD_CHANGED>, LV_EVENT_ALL, tag("parent"));
    lv_obj_add_event_cb(parent, note_event<LV_EVENT_CHILD_CREATED>, LV_EVENT_ALL, tag("parent"));
    lv_obj_add_event_cb(screen.root, note_event<LV_EVENT_CHILD_CREATED>, LV_EVENT_ALL,
                        tag("grandparent"));
    calls.clear();

    // Creation takes two steps: this one allocates the object for its class, and
    // lv_obj_class_init_obj() then applies the theme, runs the constructors from the base down and
    // tells the parent. The theme comes first, so what a constructor sets is added after the
    // theme's styles.
    lv_obj_t* obj = lv_obj_class_create_obj(&derived, parent);
    lv_obj_class_init_obj(obj);
    EXPECT_EQ(lv_obj_get_style_width(obj, LV_PART_MAIN), 7);
    lv_obj_add_event_cb(obj, note_event<LV_EVENT_DELETE>, LV_EVENT_DELETE, tag("delete"));
    // Deleting the parent takes the child with it. The child's delete event comes while it is
    // still whole, and then the destructors run from the derived class to the base, the reverse of
    // construction.
    lv_obj_delete(parent);
    EXPECT_THAT(calls, ElementsAre("theme base", "theme derived", "construct base",
                                   "construct derived", "parent", "parent", "grandparent", "delete",
                                   "destruct derived", "destruct base"));
}

TEST_F(GraphicsObject, NewsOfAChildBubblesToEveryAncestor) {
    lv_obj_t* parent = lv_obj_create(screen.root);
    lv_obj_t* child = lv_obj_create(parent);
    // Static so that the lambda below can reach it without a capture and still convert to a
    // callback.
    static std::vector<std::pair<lv_obj_t*, lv_obj_t*>> heard;  // current target, target
    const auto listen = [](lv_event_t* event) {
        heard.emplace_back(lv_event_get_current_target_obj(event), lv_event_get_target_obj(event));
    };
    // The listeners are attached after parent and child exist, so the news of those two creations
    // isn't in the list.
    for (lv_obj_t* obj : {screen.root, parent, child}) {
        for (const auto code : {LV_EVENT_CHILD_CREATED, LV_EVENT_CHILD_DELETED}) {
            lv_obj_add_event_cb(obj, listen, code, nullptr);
        }
    }
    // Other events stay with their target.
    lv_obj_add_event_cb(screen.root, listen, LV_EVENT_FOCUSED, nullptr);
    // The root listens for this code but the event is sent to the child, two generations below. An
    // empty list shows that it didn't climb.
    lv_obj_send_event(child, LV_EVENT_FOCUSED, nullptr);
    EXPECT_TRUE(heard.empty());

    // The target of the news is the object that gained the child, not the new object. It stays
    // child while the current target climbs, so the pairs read (child, child), (parent, child),
    // (root, child).
    lv_obj_t* grandchild = lv_obj_create(child);
    const std::vector<std::pair<lv_obj_t*, lv_obj_t*>> up = {
        {child, child}, {parent, child}, {screen.root, child}};
    EXPECT_EQ(heard, up);
    heard.clear();
    // Deletion starts at the same object and climbs the same way, so the one expected list serves
    // both.
    lv_obj_delete(grandchild);
    EXPECT_EQ(heard, up);
}

/// Notes each news of a child, a style or a size, and each question of what the object shows,
/// that its class's handlers hear, by class and code.
struct HearsNews {
    using Codes =
        gfx::EventCodes<LV_EVENT_CHILD_CREATED, LV_EVENT_CHILD_CHANGED, LV_EVENT_CHILD_DELETED,
                        LV_EVENT_STYLE_CHANGED, LV_EVENT_SIZE_CHANGED, LV_EVENT_GET_SELF_SIZE>;
    // The level passed in is the class whose handlers these are, which need not be the object's
    // own class: an object of quiet_class is noted as "hearing".
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t* level, lv_event_t*) {
        // The code is written as its number, so an expected "hearing 43" means
        // LV_EVENT_CHILD_CREATED heard at the level named hearing.
        calls.push_back(std::string(level->name) + " " + std::to_string(Code));
    }
};

// with_events fills in the class's event handling from the struct's list of codes. constinit
// demands that this be done at compile time, so the class is ready before any dynamic
// initialisation runs.
constinit const lv_obj_class_t hearing_class =
    gfx::with_events<HearsNews>({.base_class = &lv_obj_class, .name = "hearing"});
// Hears through its base.
constinit const lv_obj_class_t quiet_class = {.base_class = &hearing_class, .name = "quiet"};
// The same kind of listener written as one callback for all codes, so it must sort them out
// itself. It leaves out the codes for a changed and a deleted child, which matters when reading
// the lists below: silence from "handler" on those codes proves nothing.
constinit const lv_obj_class_t handler_class = {
    .base_class = &lv_obj_class,
    .event_cb =
        [](const lv_obj_class_t* level, lv_event_t* event) {
            const lv_event_code_t code = lv_event_get_code(event);
            if (code == LV_EVENT_CHILD_CREATED || code == LV_EVENT_STYLE_CHANGED ||
                code == LV_EVENT_SIZE_CHANGED || code == LV_EVENT_GET_SELF_SIZE) {
                calls.push_back(std::string(level->name) + " " + std::to_string(code));
            }
        },
    .name = "handler",
};

// The tree is quiet, then single inside it, then plain inside that. Plain has the library's own
// class and notes nothing, so each entry comes from one of the two objects above it.
TEST_F(GraphicsObject, NewsOfAChildOrAStyleReachesTheHandlersOfEveryClass) {
    const auto make = [](const lv_obj_class_t& class_p, lv_obj_t* parent) {
        lv_obj_t* obj = lv_obj_class_create_obj(&class_p, parent);
        lv_obj_class_init_obj(obj);
        return obj;
    };
    lv_obj_t* quiet = make(quiet_class, screen.root);
    lv_obj_t* single = make(handler_class, quiet);
    lv_obj_t* plain = make(lv_obj_class, single);
    calls.clear();

    // The creation climbs from plain through single to quiet, giving "handler 43" and then
    // "hearing 43". The accompanying change among the children, code 42, goes to plain alone, so
    // quiet has no entry for it.
    lv_obj_t* child = make(lv_obj_class, plain);
    EXPECT_THAT(calls, ElementsAre("handler 43", "hearing 43"));
    calls.clear();
    // A style change is told to the object that was styled and doesn't climb. Three are made and
    // two are noted, since plain has no listener.
    for (lv_obj_t* obj : {quiet, single, plain}) lv_obj_set_style_width(obj, 20, LV_PART_MAIN);
    EXPECT_THAT(calls, ElementsAre("hearing 50", "handler 50"));
    calls.clear();
    // Each size that the layout gives and each question of what an object shows.
    lv_obj_update_layout(quiet);
    // The first layout settles the sizes from the widths just set. Its entries are dropped so that
    // the next list holds just what the change to 30 causes.
    calls.clear();
    // For each object the question of its own size gives 52, the new style 50 and the new size 49.
    // When single changes size, its parent quiet hears of a changed child, hence the closing
    // "hearing 42". Plain's new size is told to single, whose callback passes over that code.
    for (lv_obj_t* obj : {quiet, single, plain}) {
        lv_obj_get_self_width(obj);
        lv_obj_set_style_width(obj, 30, LV_PART_MAIN);
        lv_obj_update_layout(obj);
    }
    EXPECT_THAT(calls, ElementsAre("hearing 52", "hearing 50", "hearing 49", "handler 52",
                                   "handler 50", "handler 49", "hearing 42"));
    calls.clear();
    // The grandchild's deletion climbs to quiet as 44 without a 42, since the change concerns its
    // direct parent. The child made and deleted directly in quiet gives 42 before 43, and then 42
    // before 44.
    lv_obj_delete(child);
    lv_obj_t* other = make(lv_obj_class, quiet);
    lv_obj_delete(other);
    EXPECT_THAT(calls,
                ElementsAre("hearing 44", "hearing 42", "hearing 43", "hearing 42", "hearing 44"));
    // The tree goes while its classes can still write to the list, and the list is then emptied of
    // what the teardown noted.
    lv_obj_delete(quiet);
    calls.clear();
}

TEST_F(GraphicsObject, ANewChildStartsAtTheCornerOfItsParentsContent) {
    lv_obj_t* parent = lv_obj_create(screen.root);
    lv_obj_set_pos(parent, 4, 3);
    lv_obj_set_size(parent, 40, 12);
    // The four paddings differ from one another, so a mix-up of sides would show in the
    // coordinates.
    for (const auto& [side, pad] : {std::pair{LV_STYLE_PAD_LEFT, 2},
                                    {LV_STYLE_PAD_TOP, 5},
                                    {LV_STYLE_PAD_RIGHT, 7},
                                    {LV_STYLE_PAD_BOTTOM, 1}}) {
        lv_obj_set_local_style_prop(parent, side, {pad}, LV_PART_MAIN);
    }
    lv_obj_update_layout(parent);
    for (const int32_t width : {0, 3}) {
        lv_obj_set_style_border_width(parent, width, LV_PART_MAIN);
        // A border takes room from the content on the sides where it is drawn, so the sides are
        // varied along with the width. Width 0 covers sides that are chosen but take no room.
        for (const lv_border_side_t sides :
             {LV_BORDER_SIDE_NONE, LV_BORDER_SIDE_LEFT, LV_BORDER_SIDE_TOP,
              lv_border_side_t(LV_BORDER_SIDE_RIGHT | LV_BORDER_SIDE_BOTTOM),
              LV_BORDER_SIDE_FULL}) {
            lv_obj_set_style_border_side(parent, sides, LV_PART_MAIN);
            lv_obj_t* child = lv_obj_create(parent);
            lv_area_t content;
            lv_obj_get_content_coords(parent, &content);
            // The loop runs no layout of its own before reading the child's coordinates: the
            // position must be right from creation. It is compared with the parent's reported
            // content area rather than with fixed numbers.
            EXPECT_EQ(std::pair(child->coords.x1, child->coords.y1),
                      std::pair(content.x1, content.y1))
                << width << " " << int(sides);
            // The next combination needs a child that is created under the new border, not one
            // moved by it.
            lv_obj_delete(child);
        }
    }
}

TEST_F(GraphicsObject, StylesRankByStateThenLocalThenNewest) {
    // The three overlap on purpose: all set a radius, while the text opacity is missing from
    // newer, so a lookup of it has to pass newer and go on to older.
    lv_style_t older{}, newer{}, focused{};
    lv_style_set_radius(&older, 1);
    lv_style_set_text_opa(&older, 10);
    lv_style_set_radius(&newer, 2);
    lv_style_set_radius(&focused, 4);
    lv_style_set_text_opa(&focused, 40);
    lv_obj_t* obj = lv_obj_create(screen.root);
    lv_obj_t* child = lv_obj_create(obj);
    const auto radius = [&] { return lv_obj_get_style_radius(obj, LV_PART_MAIN); };

    // Added first, and thus the oldest of the three, so when it wins later it does so by its state
    // and not by its age.
    lv_obj_add_style(obj, &focused, LV_PART_MAIN | LV_STATE_FOCUSED);
    lv_obj_add_style(obj, &older, 0);
    lv_obj_add_style(obj, &newer, 0);
    // The focused style doesn't match yet, and of the two plain ones the later added wins, so 2
    // beats 1.
    EXPECT_EQ(radius(), 2);
    lv_obj_set_style_radius(obj, 3, 0);
    // Adding older again makes it the newest shared style, yet the local radius of 3 still ranks
    // above it.
    lv_obj_add_style(obj, &older, 0);
    EXPECT_EQ(radius(), 3);
    // Text opacity is inherited. The child sets none, so even for another part the lookup ends at
    // the parent's main part and finds the 10 of older.
    EXPECT_EQ(lv_obj_get_style_text_opa(child, LV_PART_INDICATOR), 10);
    // The object holds one state more than the style asks for. The style still matches, since the
    // states in its selector need only be among those the object has.
    lv_obj_add_state(obj, LV_STATE_FOCUSED | LV_STATE_EDITED);
    EXPECT_EQ(radius(), 4);
    EXPECT_EQ(lv_obj_get_style_text_opa(child, LV_PART_MAIN), 40);
    // The radius isn't an inherited property, so the child falls back to the default of 0, and so
    // does the scrollbar part of the object itself.
    EXPECT_EQ(lv_obj_get_style_radius(child, LV_PART_MAIN), 0);
    EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_SCROLLBAR), 0);
    // Takes the local radius away with the shared styles. It also detaches the styles that live in
    // this function before the fixture deletes the object.
    lv_obj_remove_style_all(obj);
    EXPECT_EQ(radius(), 0);
}

// Each way that an object's styles change after it was drawn shows in its values and in those
// that its children inherit, whatever a lookup keeps from one frame to the next.
TEST_F(GraphicsObject, LookupsFollowEveryWayTheStylesChange) {
    // Hands the objects of the current round to a change, which is a plain function pointer and
    // can't capture them.
    struct Objects {
        lv_obj_t* obj;
        lv_obj_t* child;
        lv_style_t* shared;
        lv_style_t* focused;
    };
    static lv_style_t themed{};
    static lv_theme_t theme{.apply_cb = [](lv_theme_t*, lv_obj_t* obj) {
        lv_obj_add_style(obj, &themed, LV_PART_MAIN);
    }};
    // A way to change the styles, with the values that must be read right after it: the radius of
    // the object and the text opacity that its child inherits.
    struct Change {
        const char* how;
        void (*make)(const Objects&);
        int32_t radius;
        lv_opa_t child_text_opa;
    };
    // Before each change the shared style gives radius 1 and no text opacity, and the focused
    // style, not yet matching, holds radius 4 and opacity 40. LV_OPA_COVER is thus what the child
    // reads when nothing above it sets an opacity, and 0 is the radius when no style sets one.
    const Change kChanges[] = {
        {"a shared style gains a property",
         [](const Objects& o) { lv_style_set_text_opa(o.shared, 30); }, 1, 30},
        {"a shared style's value changes",
         [](const Objects& o) { lv_style_set_radius(o.shared, 6); }, 6, LV_OPA_COVER},
        {"a shared style is reset", [](const Objects& o) { lv_style_reset(o.shared); }, 0,
         LV_OPA_COVER},
        {"a shared style is reset and set anew",
         [](const Objects& o) {
             // The style ends with one property, just as it began, and differs only in its value,
             // so a count of its properties would not reveal the change.
             lv_style_reset(o.shared);
             lv_style_set_radius(o.shared, 2);
         },
         2, LV_OPA_COVER},
        {"a style is added",
         [](const Objects& o) { lv_obj_add_style(o.obj, o.focused, LV_PART_MAIN); }, 4, 40},
        {"a style is removed", [](const Objects& o) { lv_obj_remove_style(o.obj, o.shared, 0); }, 0,
         LV_OPA_COVER},
        {"all styles are removed", [](const Objects& o) { lv_obj_remove_style_all(o.obj); }, 0,
         LV_OPA_COVER},
        {"a local style is set", [](const Objects& o) { lv_obj_set_style_radius(o.obj, 3, 0); }, 3,
         LV_OPA_COVER},
        {"a local style of a state is set",
         [](const Objects& o) {
             // This local style sets no radius, so the shared 1 still shows through while the
             // child inherits 50. The value is set before the state that makes it count.
             lv_obj_set_style_text_opa(o.obj, 50, LV_STATE_EDITED);
             lv_obj_add_state(o.obj, LV_STATE_EDITED);
         },
         1, 50},
        {"the state changes", [](const Objects& o) { lv_obj_add_state(o.obj, LV_STATE_FOCUSED); },
         4, 40},
        {"the state changes back",
         [](const Objects& o) {
             lv_obj_add_state(o.obj, LV_STATE_FOCUSED);
             // The value is read while the object is focused so that a lookup takes place in that
             // state; its 4 must not linger once the state is gone.
             lv_obj_get_style_radius(o.obj, LV_PART_MAIN);
             lv_obj_remove_state(o.obj, LV_STATE_FOCUSED);
         },
         1, LV_OPA_COVER},
        {"the theme changes",
         [](const Objects& o) {
             // Setting the display's theme doesn't by itself restyle this object in the test;
             // lv_theme_apply() then runs the callback, which adds the style with radius 7.
             lv_display_set_theme(lv_obj_get_display(o.obj), &theme);
             lv_theme_apply(o.obj);
         },
         7, LV_OPA_COVER},
    };
    lv_style_set_radius(&themed, 7);
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.how);
        lv_style_t shared{}, focused{};
        lv_style_set_radius(&shared, 1);
        lv_style_set_radius(&focused, 4);
        lv_style_set_text_opa(&focused, 40);
        lv_obj_t* obj = lv_obj_create(screen.root);
        lv_obj_t* child = lv_obj_create(obj);
        lv_obj_add_style(obj, &shared, LV_PART_MAIN);
        lv_obj_add_style(obj, &focused, LV_PART_MAIN | LV_STATE_FOCUSED);
        // A whole frame is drawn before the change, so whatever lookups keep between frames has
        // been filled with the old values. The two checks that follow confirm the starting point.
        screen.draw();
        EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), 1);
        EXPECT_EQ(lv_obj_get_style_text_opa(child, LV_PART_MAIN), LV_OPA_COVER);

        change.make({obj, child, &shared, &focused});
        EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), change.radius);
        EXPECT_EQ(lv_obj_get_style_text_opa(child, LV_PART_MAIN), change.child_text_opa);
        // The object goes before the styles it points to are reset and leave scope. The theme
        // belongs to the display and would style the objects of later rounds, so it is taken off
        // in every round, whichever change was made.
        lv_obj_delete(obj);
        lv_display_set_theme(screen.display, nullptr);
        lv_style_reset(&shared);
        lv_style_reset(&focused);
    }
    lv_style_reset(&themed);
}

// A constructor that makes a child, lays it out (as a list does that scrolls to its first row) and
// then restyles its object: the child measures its text anew with what it inherits, though the
// object is not whole until the constructor returns.
TEST_F(GraphicsObject, AChildThatAConstructorMakesInheritsItsLaterStyles) {
    static lv_style_t spaced{};
    lv_style_set_text_letter_space(&spaced, 4);
    // The constructor receives just the class and the object, so the way of restyling is handed to
    // it here. It must be set before the object is initialised, because the constructor calls it
    // without a check.
    static void (*restyle)(lv_obj_t*) = nullptr;
    static const lv_obj_class_t holder{.base_class = &lv_obj_class,
                                       .constructor_cb =
                                           [](const lv_obj_class_t*, lv_obj_t* obj) {
                                               lv_obj_t* label = lv_label_create(obj);
                                               lv_label_set_text(label, "abc");
                                               // The layout makes the label measure its text while
                                               // there is no extra letter space. The restyling on
                                               // the next line then has to make that measurement
                                               // out of date, although the object is still under
                                               // construction.
                                               lv_obj_update_layout(label);
                                               restyle(obj);
                                           },
                                       .name = "holder"};
    struct Way {
        const char* how;
        void (*restyle)(lv_obj_t*);
    };
    const Way kWays[] = {
        {"a local style",
         [](lv_obj_t* obj) { lv_obj_set_style_text_letter_space(obj, 4, LV_PART_MAIN); }},
        {"a shared style", [](lv_obj_t* obj) { lv_obj_add_style(obj, &spaced, LV_PART_MAIN); }},
        {"a state's style",
         [](lv_obj_t* obj) {
             // The style is added for a state that the object lacks, and counts from the moment
             // the state is set. That makes the state change the trigger here, not the adding.
             lv_obj_add_style(obj, &spaced, LV_PART_MAIN | LV_STATE_EDITED);
             lv_obj_add_state(obj, LV_STATE_EDITED);
         }},
    };
    // A label that carries the spacing itself supplies the expected width, so the test depends on
    // no font metrics.
    lv_obj_t* alone = lv_label_create(screen.root);
    lv_label_set_text(alone, "abc");
    lv_obj_set_style_text_letter_space(alone, 4, LV_PART_MAIN);
    lv_obj_update_layout(alone);
    const int32_t spaced_width = lv_obj_get_width(alone);
    // The same label without the spacing must be narrower. If the two widths were equal, a child
    // that missed the new style would pass unnoticed.
    lv_obj_set_style_text_letter_space(alone, 0, LV_PART_MAIN);
    lv_obj_update_layout(alone);
    ASSERT_GT(spaced_width, lv_obj_get_width(alone));
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.how);
        restyle = way.restyle;
        lv_obj_t* obj = lv_obj_class_create_obj(&holder, screen.root);
        lv_obj_class_init_obj(obj);
        // The object is sized to its content, so the label's new width is what the layout has to
        // work from.
        lv_obj_set_size(obj, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
        lv_obj_update_layout(obj);
        EXPECT_EQ(lv_obj_get_width(lv_obj_get_child(obj, 0)), spaced_width);
        lv_obj_delete(obj);
    }
    // Reset once the holders that pointed to it have been deleted.
    lv_style_reset(&spaced);
}

// A theme gives an object its styles at once; they rank as if each had been added by itself.
TEST_F(GraphicsObject, ThemedStylesRankAsIfAddedOneByOne) {
    // One action on an object: adding a shared style by its index, or setting a local radius,
    // under the given selector.
    struct Step {
        int style;  ///< Of kStyles; -1 sets a local radius instead.
        lv_style_selector_t selector = LV_PART_MAIN;
    };
    // Each style has its own radius and text opacity, and those with an odd index also a
    // background opacity. styles[3], for instance, has radius 4, text opacity 40 and background
    // opacity 103. A wrong rank therefore shows as a wrong number, and the newest style isn't the
    // source of every property.
    static lv_style_t styles[10]{};
    for (int i = 0; i < 10; ++i) {
        lv_style_set_radius(&styles[i], i + 1);
        lv_style_set_text_opa(&styles[i], lv_opa_t(10 * (i + 1)));
        if (i % 2) lv_style_set_bg_opa(&styles[i], lv_opa_t(100 + i));
    }
    // Views the current case without copying it. kCases lives until the end of the test, so the
    // view stays valid while the theme callback uses it.
    static std::span<const Step> steps;
    static constexpr auto run = [](lv_obj_t* obj) {
        for (const Step& step : steps) {
            if (step.style < 0) {
                lv_obj_set_style_radius(obj, 50, step.selector);
            } else {
                lv_obj_add_style(obj, &styles[step.style], step.selector);
            }
        }
    };
    static lv_theme_t theme{.apply_cb = [](lv_theme_t*, lv_obj_t* obj) { run(obj); }};
    // The cases cover a style added twice, states and parts mixed in one list, local values set
    // between shared styles, more styles than the other cases hold, and a part other than the main
    // one. In the fourth, the radius in the default state is the local 50 although styles[3] comes
    // last, while the text opacity is 40 from that style.
    const std::vector<std::vector<Step>> kCases = {
        {{0}, {1}},
        {{0}, {1}, {0}},
        {{2, LV_PART_MAIN | LV_STATE_FOCUSED}, {3}, {4, LV_PART_SCROLLBAR}, {5}},
        {{1}, {-1}, {2}, {-1, LV_STATE_FOCUSED}, {3}},
        {{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {3}},
        {{6, LV_PART_SCROLLBAR}, {7, LV_PART_SCROLLBAR | LV_STATE_FOCUSED}, {6, LV_PART_SCROLLBAR}},
    };
    for (size_t i = 0; i < kCases.size(); ++i) {
        SCOPED_TRACE("case " + testing::PrintToString(i));
        steps = kCases[i];
        lv_obj_t* alone = lv_obj_create(screen.root);
        // This object was made without a theme and takes the steps one at a time as ordinary
        // calls; its values are the reference for the other.
        run(alone);
        // The theme is in place just while the second object is created, so its steps all run
        // inside the theme's callback. It is gone again before the next round makes its unthemed
        // object.
        lv_display_set_theme(screen.display, &theme);
        lv_obj_t* obj = lv_obj_create(screen.root);
        lv_display_set_theme(screen.display, nullptr);
        // The default state comes first because setting a state adds it to those the object has.
        // In the other order both passes would read a focused object.
        for (const lv_state_t state : {LV_STATE_DEFAULT, LV_STATE_FOCUSED}) {
            lv_obj_set_state(alone, state, true);
            lv_obj_set_state(obj, state, true);
            for (const lv_part_t part : {LV_PART_MAIN, LV_PART_SCROLLBAR}) {
                EXPECT_EQ(lv_obj_get_style_radius(obj, part), lv_obj_get_style_radius(alone, part));
                EXPECT_EQ(lv_obj_get_style_text_opa(obj, part),
                          lv_obj_get_style_text_opa(alone, part));
                EXPECT_EQ(lv_obj_get_style_bg_opa(obj, part), lv_obj_get_style_bg_opa(alone, part));
            }
        }
        lv_obj_delete(obj);
        lv_obj_delete(alone);
    }
    // The styles are reset after the objects of all cases have been deleted, so none still points
    // to them.
    for (lv_style_t& style : styles) lv_style_reset(&style);
}

// The setters of several properties at once keep what the object's local style held beside them.
TEST_F(GraphicsObject, SettersOfSeveralPropertiesKeepTheOthers) {
    using Setter = void (*)(lv_obj_t*, int32_t);
    // Pairs the setter and getter of one property, so that a case can be written as a list of
    // properties held beforehand.
    struct Held {
        Setter set;
        int32_t (*get)(const lv_obj_t*, lv_part_t);
    };
    const Held kRadius{[](lv_obj_t* o, int32_t v) { lv_obj_set_style_radius(o, v, 0); },
                       lv_obj_get_style_radius};
    const Held kPadTop{[](lv_obj_t* o, int32_t v) { lv_obj_set_style_pad_top(o, v, 0); },
                       lv_obj_get_style_pad_top};
    const Held kMinWidth{[](lv_obj_t* o, int32_t v) { lv_obj_set_style_min_width(o, v, 0); },
                         lv_obj_get_style_min_width};
    const Held kShift{[](lv_obj_t* o, int32_t v) { lv_obj_set_style_translate_y(o, v, 0); },
                      lv_obj_get_style_translate_y};
    // From no local style at all to four properties, so the setters below meet both an object
    // without such a style and one that has to make room among existing values.
    const std::vector<std::vector<Held>> kBefore = {
        {}, {kRadius}, {kMinWidth}, {kShift, kRadius}, {kPadTop, kMinWidth, kShift, kRadius},
    };
    for (size_t i = 0; i < kBefore.size(); ++i) {
        SCOPED_TRACE("case " + testing::PrintToString(i));
        lv_obj_t* obj = lv_obj_create(screen.root);
        int32_t value = 7;
        // Values count up from 7 in the order of the list. In the last case the top padding is 7,
        // the minimum width 8, the shift 9 and the radius 10.
        for (const Held& held : kBefore[i]) held.set(obj, value++);
        // These three calls write several properties each: alignment with x and y, width with
        // height, and the flex places together with the layout, which is why LV_LAYOUT_FLEX is
        // expected although it isn't set by name here.
        lv_obj_align(obj, LV_ALIGN_CENTER, 3, 4);
        lv_obj_set_size(obj, 10, 20);
        lv_obj_set_flex_align(obj, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
        // Counting starts again at 7 so that the getters meet the same numbers in the same order.
        value = 7;
        for (const Held& held : kBefore[i]) EXPECT_EQ(held.get(obj, LV_PART_MAIN), value++);
        EXPECT_EQ(lv_obj_get_style_align(obj, LV_PART_MAIN), LV_ALIGN_CENTER);
        EXPECT_EQ(lv_obj_get_style_x(obj, LV_PART_MAIN), 3);
        EXPECT_EQ(lv_obj_get_style_y(obj, LV_PART_MAIN), 4);
        EXPECT_EQ(lv_obj_get_style_width(obj, LV_PART_MAIN), 10);
        EXPECT_EQ(lv_obj_get_style_height(obj, LV_PART_MAIN), 20);
        EXPECT_EQ(lv_obj_get_style_flex_main_place(obj, LV_PART_MAIN), LV_FLEX_ALIGN_END);
        EXPECT_EQ(lv_obj_get_style_flex_cross_place(obj, LV_PART_MAIN), LV_FLEX_ALIGN_CENTER);
        EXPECT_EQ(lv_obj_get_style_flex_track_place(obj, LV_PART_MAIN), LV_FLEX_ALIGN_START);
        EXPECT_EQ(lv_obj_get_style_layout(obj, LV_PART_MAIN), LV_LAYOUT_FLEX);
        lv_obj_update_layout(obj);
        EXPECT_EQ(lv_obj_get_height(obj), 20);
        lv_obj_delete(obj);
    }
}

// An object's own style keeps every value as it gains properties, whether each lands before,
// between or after those it holds, in its room or in a larger block, one at a time or several at
// once; and its children inherit from it throughout.
TEST_F(GraphicsObject, ALocalStyleKeepsEveryValueAsItGrows) {
    struct Step {
        std::vector<lv_style_prop_t> props;  ///< Set together where there are several.
        lv_style_selector_t selector = LV_PART_MAIN;
    };
    // No property occurs twice within a case, which the check relies on: a value once set must
    // still be there after all later steps.
    const std::vector<std::vector<Step>> kCases = {
        {{{LV_STYLE_FLEX_GROW}},
         {{LV_STYLE_WIDTH}},
         {{LV_STYLE_TEXT_OPA}},
         {{LV_STYLE_PAD_TOP}},
         {{LV_STYLE_TEXT_LETTER_SPACE}},
         {{LV_STYLE_RADIUS}},
         {{LV_STYLE_MIN_WIDTH}}},
        {{{LV_STYLE_TEXT_OPA, LV_STYLE_PAD_LEFT, LV_STYLE_LAYOUT}},
         {{LV_STYLE_X}},
         {{LV_STYLE_MAX_HEIGHT, LV_STYLE_TEXT_LETTER_SPACE, LV_STYLE_HEIGHT}},
         {{LV_STYLE_RADIUS}, LV_STATE_FOCUSED},
         {{LV_STYLE_FLEX_GROW, LV_STYLE_WIDTH}}},
        {{{LV_STYLE_TEXT_LETTER_SPACE, LV_STYLE_TEXT_OPA}},
         {{LV_STYLE_PAD_TOP, LV_STYLE_PAD_LEFT}}},
    };
    for (size_t i = 0; i < kCases.size(); ++i) {
        SCOPED_TRACE("case " + testing::PrintToString(i));
        lv_obj_t* obj = lv_obj_create(screen.root);
        lv_obj_t* child = lv_obj_create(obj);
        // One step below sets its property for the focused state. With the state held from the
        // start, that value too can be read by an ordinary lookup on the main part.
        lv_obj_add_state(obj, LV_STATE_FOCUSED);
        std::vector<std::pair<Step, int32_t>> set;
        int32_t value = 5;
        for (const Step& step : kCases[i]) {
            if (step.props.size() == 1) {
                lv_obj_set_local_style_prop(obj, step.props[0], {value}, step.selector);
            } else {
                // The properties of one step are given the same value. The call takes a braced
                // list whose length is fixed in the source, so two and three properties have a
                // branch each, and the steps above keep to between one and three.
                std::vector<gfx::StyleValue> values;
                for (const lv_style_prop_t prop : step.props) values.push_back({prop, {value}});
                if (values.size() == 2) {
                    gfx::set_local_styles(obj, {values[0], values[1]}, step.selector);
                } else {
                    gfx::set_local_styles(obj, {values[0], values[1], values[2]}, step.selector);
                }
            }
            // The step is recorded with its value, 5 for the first and 6 for the second, and then
            // every step so far is read back. A growth that damaged an older value is thus caught
            // at the step that did it.
            set.emplace_back(step, value++);
            for (const auto& [held, expected] : set) {
                for (const lv_style_prop_t prop : held.props) {
                    EXPECT_EQ(lv_obj_get_style_prop(obj, LV_PART_MAIN, prop).num, expected)
                        << int(prop) << " after " << value - 5 << " steps";
                    // These two are the inherited properties among those used, so the child must
                    // show them as well; the others would read as defaults there.
                    if (prop == LV_STYLE_TEXT_OPA || prop == LV_STYLE_TEXT_LETTER_SPACE) {
                        EXPECT_EQ(lv_obj_get_style_prop(child, LV_PART_MAIN, prop).num, expected);
                    }
                }
            }
        }
        lv_obj_delete(obj);
    }
}

TEST_F(GraphicsObject, HandlersMayRemoveThemselvesAndDeleteTheirObject) {
    lv_obj_t* obj = lv_obj_create(screen.root);
    // Removes itself while the event is being delivered. The null callback matches any function,
    // so the address of the list, passed as user data, serves as the key that singles out this
    // registration.
    const auto once = [](lv_event_t* event) {
        calls.push_back("once");
        lv_obj_remove_event_cb_with_user_data(lv_event_get_target_obj(event), nullptr, &calls);
    };
    const auto destroy = [](lv_event_t* event) { lv_obj_delete(lv_event_get_target_obj(event)); };
    lv_obj_add_event_cb(obj, once, LV_EVENT_SCROLL, &calls);
    lv_obj_add_event_cb(obj, note_event<LV_EVENT_SCROLL>, LV_EVENT_ALL, tag("always"));
    // The removal must not make the walk miss the handler that follows it: "always" is still
    // noted, and the object is alive, so the result is OK.
    EXPECT_EQ(lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr), LV_RESULT_OK);
    // Registered between "always" and "too late", so it runs after the first and before the
    // second.
    lv_obj_add_event_cb(obj, destroy, LV_EVENT_SCROLL, nullptr);
    lv_obj_add_event_cb(obj, note_event<LV_EVENT_SCROLL>, LV_EVENT_ALL, tag("too late"));
    // Once the object is gone the rest of its handlers are skipped, and the invalid result tells
    // the sender not to touch the object again.
    EXPECT_EQ(lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr), LV_RESULT_INVALID);
    EXPECT_THAT(calls, ElementsAre("once", "always", "always"));
}

TEST_F(GraphicsObject, AHandlerAddedByAHandlerHearsOnlyTheNextEvent) {
    lv_obj_t* obj = lv_obj_create(screen.root);
    // Adds another handler on every run. After the second event two are registered, but that event
    // reached just the one added during the first, which gives a single "recruited".
    const auto recruit = [](lv_event_t* event) {
        calls.push_back("recruit");
        lv_obj_t* target = lv_event_get_target_obj(event);
        lv_obj_add_event_cb(target, note_event<LV_EVENT_SCROLL>, LV_EVENT_ALL, tag("recruited"));
    };
    lv_obj_add_event_cb(obj, recruit, LV_EVENT_SCROLL, nullptr);
    lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr);
    EXPECT_THAT(calls, ElementsAre("recruit"));
    lv_obj_send_event(obj, LV_EVENT_SCROLL, nullptr);
    EXPECT_THAT(calls, ElementsAre("recruit", "recruit", "recruited"));
}

// A class with a single handler below one with handlers by code and above the object's own.
struct Single {
    // A single callback is responsible for its bases: lv_obj_event_base() passes the event on, and
    // without it the base class would not set the focused state that the test looks for.
    static void on(const lv_obj_class_t* class_p, lv_event_t* event) {
        // Not the deletion's own event, which follows when a handler deletes the object.
        if (lv_event_get_code(event) != LV_EVENT_DELETE) calls.push_back("single");
        lv_obj_event_base(class_p, event);
    }
};
const lv_obj_class_t single_class{
    .base_class = &lv_obj_class, .event_cb = Single::on, .name = "single"};

// Handlers by code that run ahead of the bases' handlers, because kBeforeBase is set. On
// LV_EVENT_SCROLL_END it deletes the object, so the levels still to come must not run.
struct Middle {
    using Codes = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_SCROLL_END>;
    static constexpr bool kBeforeBase = true;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        calls.push_back("middle");
        if (Code == LV_EVENT_SCROLL_END) lv_obj_delete(lv_event_get_current_target_obj(event));
    }
};
const lv_obj_class_t middle_class =
    gfx::with_events<Middle>({.base_class = &single_class, .name = "middle"});

// Leaves kBeforeBase out and so runs after its bases. Its codes include LV_EVENT_SIZE_CHANGED,
// which Middle lacks, so the cases can tell the two levels apart.
struct Own {
    using Codes = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_SCROLL_END, LV_EVENT_SIZE_CHANGED>;
    template <lv_event_code_t>
    static void on(const lv_obj_class_t* class_p, lv_event_t*) {
        calls.push_back(std::string("own ") + class_p->name);
    }
};
const lv_obj_class_t own_class =
    gfx::with_events<Own>({.base_class = &middle_class, .name = "own"});

TEST_F(GraphicsObject, ClassHandlersRunByCodeBasesFirstAndStopWhereOneDeletes) {
    // Handlers that run before their bases' do so from the object's own class up; the others, and
    // a single handler with its bases, run from the farthest base down.
    const struct {
        lv_event_code_t code;
        std::vector<std::string> heard;
        bool focused;
        lv_result_t result;
    } cases[] = {
        {LV_EVENT_FOCUSED, {"middle", "single", "own own"}, true, LV_RESULT_OK},
        {LV_EVENT_SIZE_CHANGED, {"single", "own own"}, false, LV_RESULT_OK},
        {LV_EVENT_SCROLL, {"single"}, false, LV_RESULT_OK},
        {LV_EVENT_SCROLL_END, {"middle"}, false, LV_RESULT_INVALID},
    };
    for (const auto& expected : cases) {
        lv_obj_t* obj = lv_obj_class_create_obj(&own_class, screen.root);
        lv_obj_class_init_obj(obj);
        // Creating the object may send events of its own to these handlers; clearing here leaves
        // the one sent below.
        calls.clear();
        const lv_result_t result = lv_obj_send_event(obj, expected.code, nullptr);
        EXPECT_EQ(calls, expected.heard) << expected.code;
        EXPECT_EQ(result, expected.result) << expected.code;
        // After an invalid result the object no longer exists, so neither its state may be read
        // nor may it be deleted a second time.
        if (result != LV_RESULT_OK) continue;
        EXPECT_EQ(lv_obj_has_state(obj, LV_STATE_FOCUSED), expected.focused) << expected.code;
        lv_obj_delete(obj);
    }
    // The library's own sends name their code, and reach the same handlers in the same order.
    lv_obj_t* obj = lv_obj_class_create_obj(&own_class, screen.root);
    lv_obj_class_init_obj(obj);
    lv_group_t* group = lv_group_create();
    lv_group_add_obj(group, obj);
    // Cleared after the object has joined the group, so that whatever joining noted doesn't count
    // as part of the explicit focus call.
    calls.clear();
    lv_group_focus_obj(obj);
    EXPECT_THAT(calls, ElementsAre("middle", "single", "own own"));
    EXPECT_TRUE(lv_obj_has_state(obj, LV_STATE_FOCUSED));
    lv_group_delete(group);
}

// Classes that take part in drawing: one by its single handler, one by handlers of the two codes.
struct SingleDrawing {
    // Receives events of every code and notes the two for drawing. Passing each event on keeps the
    // base class's own work, its drawing included.
    static void on(const lv_obj_class_t* class_p, lv_event_t* event) {
        const lv_event_code_t code = lv_event_get_code(event);
        if (code == LV_EVENT_DRAW_MAIN || code == LV_EVENT_DRAW_POST) {
            calls.push_back(code == LV_EVENT_DRAW_MAIN ? "single main" : "single post");
        }
        lv_obj_event_base(class_p, event);
    }
};
const lv_obj_class_t single_drawing_class{
    .base_class = &lv_obj_class, .event_cb = SingleDrawing::on, .name = "single drawing"};

// Has handlers for just the two drawing codes and leaves the rest to the base.
struct Drawing {
    using Codes = gfx::EventCodes<LV_EVENT_DRAW_MAIN, LV_EVENT_DRAW_POST>;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t*) {
        calls.push_back(Code == LV_EVENT_DRAW_MAIN ? "own main" : "own post");
    }
};
const lv_obj_class_t drawing_class =
    gfx::with_events<Drawing>({.base_class = &lv_obj_class, .name = "drawing"});

TEST_F(GraphicsObject, EachClassOrCallbackThatDrawsHearsTheFramesDrawEvents) {
    // Most objects have only the base class's drawing, which a frame calls without the events.
    const auto make = [&](const lv_obj_class_t& type) {
        lv_obj_t* obj = lv_obj_class_create_obj(&type, screen.root);
        lv_obj_class_init_obj(obj);
        lv_obj_set_size(obj, 10, 10);
        return obj;
    };
    make(single_drawing_class);
    make(drawing_class);
    // An object of the plain base class takes part through a callback. Having one for a draw code
    // is enough for the frame to send it the event.
    lv_obj_add_event_cb(
        make(lv_obj_class), [](lv_event_t*) { calls.push_back("callback post"); },
        LV_EVENT_DRAW_POST, nullptr);
    calls.clear();
    // The objects are drawn in the order of their creation, and each finishes with its post event
    // before its next sibling begins.
    screen.draw();
    EXPECT_THAT(calls,
                ElementsAre("single main", "single post", "own main", "own post", "callback post"));
}

TEST_F(GraphicsObject, FocusSkipsHiddenMembersAndSurvivesDeletion) {
    lv_group_t* group = lv_group_create();
    lv_group_set_wrap(group, false);
    lv_obj_t* rows[4];
    // The assignment inside the call both stores the object and adds it to the group. The first to
    // join receives the focus, as the next check shows.
    for (lv_obj_t*& row : rows) lv_group_add_obj(group, row = lv_obj_create(screen.root));
    lv_obj_add_flag(rows[1], LV_OBJ_FLAG_HIDDEN);

    // Without wrapping, going back from the first member leaves the focus where it is.
    lv_group_focus_prev(group);
    EXPECT_EQ(lv_group_get_focused(group), rows[0]);
    // Passes over the hidden rows[1] to rows[2], and moves the focused state along with the focus.
    lv_group_focus_next(group);
    EXPECT_EQ(lv_obj_get_state(rows[0]), LV_STATE_DEFAULT);
    EXPECT_EQ(lv_obj_get_state(rows[2]), LV_STATE_FOCUSED);
    // When the focused member is deleted, the focus goes back rather than on, again past the
    // hidden row, and ends at rows[0].
    lv_obj_delete(rows[2]);
    EXPECT_EQ(lv_group_get_focused(group), rows[0]);
    lv_group_set_wrap(group, true);
    // With wrapping on, the step back from the first member reaches the last one, rows[3].
    lv_group_focus_prev(group);
    EXPECT_EQ(lv_group_get_focused(group), rows[3]);
    // Deleted objects leave their group by themselves, so it ends empty and without a focused
    // member, and can still be deleted.
    lv_obj_clean(screen.root);
    EXPECT_EQ(lv_group_get_focused(group), nullptr);
    EXPECT_EQ(lv_group_get_obj_count(group), 0U);
    lv_group_delete(group);
}

TEST_F(GraphicsObject, FocusTellsTheOneThatLosesItAndTheOneThatGetsIt) {
    lv_group_t* group = lv_group_create();
    lv_obj_t* first = lv_obj_create(screen.root);
    lv_obj_t* second = lv_obj_create(screen.root);
    lv_group_add_obj(group, first);
    lv_group_add_obj(group, second);
    lv_obj_add_event_cb(first, note_event<LV_EVENT_DEFOCUSED>, LV_EVENT_ALL, tag("first lost"));
    // Listens for something that must not happen: focusing the second object again while it has
    // the focus doesn't tell it that it lost it.
    lv_obj_add_event_cb(second, note_event<LV_EVENT_DEFOCUSED>, LV_EVENT_ALL, tag("second lost"));
    lv_obj_add_event_cb(second, note_event<LV_EVENT_FOCUSED>, LV_EVENT_ALL, tag("second got"));
    calls.clear();

    // The first call moves the focus and tells both sides. The second finds the object already
    // focused and sends it the focused event once more, hence "second got" twice.
    lv_group_focus_obj(second);
    lv_group_focus_obj(second);
    EXPECT_THAT(calls, ElementsAre("first lost", "second got", "second got"));
    EXPECT_EQ(lv_obj_get_state(second), LV_STATE_FOCUSED);
    EXPECT_EQ(lv_obj_get_state(first), LV_STATE_DEFAULT);
    lv_group_delete(group);
}

TEST_F(GraphicsObject, TimersRunOnceAPassCountingFromTheirLastRunAndMayDeleteEachOther) {
    // Static because the timer callbacks capture nothing.
    static int runs = 0;
    // With a check every 8 ms, a period of 33 ms is first seen to be over at 40 ms. Counting from
    // that late run, 2000 ms hold 2000 / 40 = 50 runs.
    static lv_timer_t* counter = lv_timer_create([](lv_timer_t*) { ++runs; }, 33, nullptr);
    // On ticks of 8 ms a run of a 33 ms timer falls 7 ms late, and the next counts from it.
    pass(2000);
    EXPECT_EQ(runs, 50);
    lv_timer_pause(counter);
    pass(1000);
    // The time spent paused counts toward the period, so the timer is overdue on resuming and runs
    // in the first pass after it.
    lv_timer_resume(counter);
    pass(8);
    EXPECT_EQ(runs, 51);
    // Late by many periods, it runs once, and a period after that.
    now_ms += 1000;
    lv_timer_handler();
    lv_timer_handler();
    EXPECT_EQ(runs, 52);
    // 32 ms is one short of the period, so nothing runs; the next 8 ms make it 40 and the timer is
    // due.
    pass(32);
    EXPECT_EQ(runs, 52);
    pass(8);
    EXPECT_EQ(runs, 53);

    // Makes the counter due in the same pass as the timer that ends it. The newer timer gets its
    // turn first and deletes the counter before it can run, so the count stays at 53.
    lv_timer_ready(counter);
    const auto end_both = [](lv_timer_t* self) {
        // Deletes another timer and then the one that is running, both from within the handler's
        // walk, which has to survive that.
        lv_timer_delete(counter);
        lv_timer_delete(self);
    };
    lv_timer_create(end_both, 0, nullptr);
    // Limited to two runs, it adds 100 twice and then stops, although 1000 ms would hold many more
    // periods: 53 + 200 = 253.
    lv_timer_set_repeat_count(lv_timer_create([](lv_timer_t*) { runs += 100; }, 10, nullptr), 2);
    pass(1000);
    EXPECT_EQ(runs, 253);
}

TEST_F(GraphicsObject, EachPhaseOfAnAnimationStartsAtTheStepAfterTheLastEnded) {
    static uint32_t ended_at = 0;
    const uint32_t start = lv_tick_get();
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_exec_cb(&anim, [](void*, int32_t) {});
    // The time is taken when the whole animation is done, after the way back. That phase would end
    // 312 ms after the start, which lies between two steps, so the step at 320 ms finishes it.
    lv_anim_set_completed_cb(&anim, [](lv_anim_t*) { ended_at = lv_tick_get(); });
    lv_anim_set_values(&anim, 0, 100);
    lv_anim_set_duration(&anim, 100);
    lv_anim_set_reverse_duration(&anim, 200);
    lv_anim_start(&anim);
    while (lv_anim_count_running() > 0) pass(1);
    // Steps every 16 ms: forward ends at the step of 112 ms, and back 200 ms after that step.
    EXPECT_EQ(ended_at - start, 320U);

    static int32_t value = -1;
    lv_anim_set_exec_cb(&anim, [](void*, int32_t now) { value = now; });
    // Without any duration there is nothing to wait for: the start itself applies the end value,
    // and the check follows with no pass of time.
    lv_anim_set_duration(&anim, 0);
    lv_anim_set_reverse_duration(&anim, 0);
    lv_anim_start(&anim);
    EXPECT_EQ(value, 100);
}

TEST_F(GraphicsObject, AnimationsWaitPlayBackRepeatAndComplete) {
    static int32_t value = -1;
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_exec_cb(&anim, [](void*, int32_t now) { value = now; });
    lv_anim_set_start_cb(&anim, [](lv_anim_t*) { calls.push_back("start"); });
    lv_anim_set_completed_cb(&anim, [](lv_anim_t*) { calls.push_back("completed"); });
    // The times are multiples of 160 ms, and so is the sampling below, so every sample falls on a
    // step and the values are exact.
    lv_anim_set_values(&anim, 0, 100);
    lv_anim_set_delay(&anim, 160);
    lv_anim_set_duration(&anim, 320);
    lv_anim_set_reverse_delay(&anim, 160);
    lv_anim_set_reverse_duration(&anim, 640);
    lv_anim_set_repeat_delay(&anim, 160);
    lv_anim_set_repeat_count(&anim, 2);
    lv_anim_start(&anim);
    // The start value is applied at once, before the delay of 160 ms has passed.
    EXPECT_EQ(value, 0);

    std::vector<int32_t> values;
    // One round takes 160 + 320 + 160 + 640 = 1280 ms, or eight samples. The ninth falls at the
    // end of the repeat delay, the sixteenth at the end of the second round, and the seventeenth
    // shows that the value then stays at rest.
    for (int i = 0; i < 17; ++i) {
        pass(160);
        values.push_back(value);
    }
    EXPECT_THAT(values,
                ElementsAre(0, 50, 100, 100, 75, 50, 25, 0, 0, 50, 100, 100, 75, 50, 25, 0, 0));
    // Starting and completing are told once for the whole animation, not once for each repeat.
    EXPECT_THAT(calls, ElementsAre("start", "completed"));
    EXPECT_EQ(lv_anim_count_running(), 0);
}

TEST_F(GraphicsObject, AnAnimationReplacesItsLikeAndEndsWithItsObject) {
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_var(&anim, lv_obj_create(screen.root));
    // Deletes the animated object from inside the animation's own callback. That must end the
    // animation, or the next step would use a pointer to an object that is gone.
    lv_anim_set_exec_cb(&anim, [](void* obj, int32_t value) {
        if (value > 50) lv_obj_delete(static_cast<lv_obj_t*>(obj));
    });
    // Being cut short by the deletion isn't completion, so this callback must not run.
    lv_anim_set_completed_cb(&anim, [](lv_anim_t*) { ADD_FAILURE(); });
    lv_anim_start(&anim);
    // The same variable with the same callback replaces the running animation instead of adding
    // one beside it, so one is counted.
    lv_anim_start(&anim);
    EXPECT_EQ(lv_anim_count_running(), 1);
    pass(1000);
    EXPECT_EQ(lv_anim_count_running(), 0);
}

TEST_F(GraphicsObject, AnAnimationStartsFromItsInitAndNeedsAPath) {
    // From an lv_anim_init() alone: 0 to 100 in 500 ms along a line, once, the start at once.
    static std::vector<int32_t> values;
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_exec_cb(&anim, [](void*, int32_t value) { values.push_back(value); });
    lv_anim_start(&anim);
    EXPECT_THAT(values, ElementsAre(0));
    // 248 of 500 ms is just under half. The value dates from the latest step rather than from this
    // moment, which the tolerance of 2 allows for.
    pass(248);
    EXPECT_NEAR(values.back(), 50, 2);
    pass(300);
    EXPECT_EQ(values.back(), 100);
    EXPECT_EQ(lv_anim_count_running(), 0);

    // One that never went through it has no path, and is refused before anything runs.
    lv_anim_t zeros{};
    lv_anim_set_exec_cb(&zeros, [](void*, int32_t) {});
    const auto to_stderr = [](lv_log_level_t, const char* line) { fputs(line, stderr); };
    // The comma expression registers the printer inside the child process, so the message reaches
    // the error stream that EXPECT_DEATH searches, while this process keeps its own log settings.
    EXPECT_DEATH((lv_log_register_print_cb(to_stderr), lv_anim_start(&zeros)),
                 "An animation needs a path");
}

TEST_F(GraphicsObject, RefusesTreesDeeperThanItsWalksAreBoundedFor) {
    const auto to_stderr = [](lv_log_level_t, const char* line) { fputs(line, stderr); };
    lv_log_register_print_cb(to_stderr);

    // The screen is the first generation; the last one allowed can be made, and deleted whole.
    lv_obj_t* deepest = screen.root;
    // Counting starts at 1 because the screen's root is the first generation. The loop adds
    // kGfxMaxTreeDepth - 1 objects, which puts the deepest one exactly at the limit.
    for (uint32_t generation = 1; generation < kGfxMaxTreeDepth; ++generation) {
        deepest = lv_obj_create(deepest);
    }
    // The refused creation takes place in a child process, so the tree here is unchanged and can
    // be deleted through its topmost object.
    EXPECT_DEATH(lv_obj_create(deepest), "object tree too deep");
    lv_obj_delete(lv_obj_get_child(screen.root, 0));
    EXPECT_EQ(lv_obj_get_child_count(screen.root), 0u);

    // A class counts itself and each of its bases, the library's own included.
    static lv_obj_class_t levels[kGfxMaxClassDepth - 1]{};
    for (uint32_t level = 0; level < kGfxMaxClassDepth - 1; ++level) {
        levels[level] = {.base_class = level ? &levels[level - 1] : &lv_obj_class, .name = "level"};
    }
    lv_obj_t* widest = lv_obj_class_create_obj(&levels[kGfxMaxClassDepth - 2], screen.root);
    lv_obj_class_init_obj(widest);
    EXPECT_TRUE(lv_obj_has_class(widest, &lv_obj_class));
    static const lv_obj_class_t too_many{.base_class = &levels[kGfxMaxClassDepth - 2],
                                         .name = "too many"};
    EXPECT_DEATH(lv_obj_class_create_obj(&too_many, screen.root), "class has too many bases");

    // A theme counts itself and each of its parents.
    static lv_theme_t themes[kGfxMaxThemeDepth + 1]{};
    for (uint32_t depth = 1; depth <= kGfxMaxThemeDepth; ++depth) {
        themes[depth].parent = &themes[depth - 1];
    }
    lv_display_set_theme(screen.display, &themes[kGfxMaxThemeDepth - 1]);
    EXPECT_DEATH(lv_display_set_theme(screen.display, &themes[kGfxMaxThemeDepth]),
                 "theme has too many parents");

    // Events that handlers send nest as deep as the limit, and no deeper.
    struct Nesting {
        uint32_t wanted;
        uint32_t reached = 0;
    };
    const auto send_again = [](lv_event_t* event) {
        auto* nesting = static_cast<Nesting*>(lv_event_get_user_data(event));
        // Counting before comparing includes the outermost event, so a wanted depth of 3 sends two
        // more from within and stops with reached at 3.
        if (++nesting->reached < nesting->wanted) {
            lv_obj_send_event(lv_event_get_current_target_obj(event), LV_EVENT_SCROLL, nullptr);
        }
    };
    lv_obj_t* sender = lv_obj_create(screen.root);
    Nesting at_limit{kGfxMaxEventDepth};
    lv_obj_add_event_cb(sender, send_again, LV_EVENT_SCROLL, &at_limit);
    EXPECT_EQ(lv_obj_send_event(sender, LV_EVENT_SCROLL, nullptr), LV_RESULT_OK);
    EXPECT_EQ(at_limit.reached, kGfxMaxEventDepth);
    Nesting past_limit{kGfxMaxEventDepth + 1};
    // Takes the first registration away, so that the second run is driven by past_limit alone.
    lv_obj_remove_event_cb(sender, send_again);
    lv_obj_add_event_cb(sender, send_again, LV_EVENT_SCROLL, &past_limit);
    EXPECT_DEATH(lv_obj_send_event(sender, LV_EVENT_SCROLL, nullptr), "events nest too deep");
}

TEST_F(GraphicsObject, DrawHandlersMayOnlyDraw) {
    const auto to_stderr = [](lv_log_level_t, const char* line) { fputs(line, stderr); };
    lv_log_register_print_cb(to_stderr);
    // A change to an object and the word for it, which is set into the expected message: "An
    // object was restyled while its display painted".
    struct Change {
        const char* what;
        void (*make)(lv_obj_t* obj);
    };
    static const Change kChanges[] = {
        {"invalidated", [](lv_obj_t* obj) { lv_obj_invalidate(obj); }},
        {"restyled", [](lv_obj_t* obj) { lv_obj_set_style_bg_opa(obj, LV_OPA_50, LV_PART_MAIN); }},
        // A position and a size are styles.
        {"restyled", [](lv_obj_t* obj) { lv_obj_set_x(obj, 3); }},
        {"restyled", [](lv_obj_t* obj) { lv_obj_set_height(obj, 6); }},
        {"given another state", [](lv_obj_t* obj) { lv_obj_add_state(obj, LV_STATE_EDITED); }},
        {"scrolled", [](lv_obj_t* obj) { lv_obj_scroll_by(obj, 0, -4, LV_ANIM_OFF); }},
        {"animated",
         [](lv_obj_t* obj) {
             // The expected word is "animated" and not "restyled", so the start has to be refused
             // before the animation applies its first value through the callback.
             lv_anim_t anim;
             lv_anim_init(&anim);
             lv_anim_set_var(&anim, obj);
             lv_anim_set_exec_cb(&anim, [](void* var, int32_t value) {
                 lv_obj_set_style_bg_opa(static_cast<lv_obj_t*>(var), value, LV_PART_MAIN);
             });
             lv_anim_start(&anim);
         }},
        {"laid out", [](lv_obj_t* obj) { lv_obj_update_layout(obj); }},
        {"made", [](lv_obj_t* obj) { lv_obj_create(obj); }},
        {"emptied", [](lv_obj_t* obj) { lv_obj_clean(obj); }},
        {"deleted", [](lv_obj_t* obj) { lv_obj_delete(lv_obj_get_child(obj, 0)); }},
    };
    // Tells the draw handler, which captures nothing, which change to make.
    static const Change* change = nullptr;
    const auto build = [this] {
        lv_obj_t* obj = lv_obj_create(screen.root);
        lv_obj_set_size(obj, 20, 8);
        lv_obj_set_style_bg_opa(obj, LV_OPA_COVER, LV_PART_MAIN);
        lv_obj_t* child = lv_obj_create(obj);
        // The child is 20 high in a parent of 8, so there is something to scroll, and it also
        // gives the changes that empty the object or delete a child something to work on.
        lv_obj_set_size(child, 10, 20);
        return obj;
    };

    for (const Change& each : kChanges) {
        SCOPED_TRACE(each.what);
        change = &each;
        // Outside a frame each change is made, and the next frame shows it.
        lv_obj_t* obj = build();
        screen.draw();
        // Shows that the change itself is allowed, so that a failure below is due to its being
        // made during a frame.
        each.make(obj);
        screen.draw();
        // Within one, a draw handler that makes it fails the check.
        for (const lv_event_code_t code : {LV_EVENT_DRAW_MAIN, LV_EVENT_DRAW_POST}) {
            lv_obj_t* drawn = build();
            lv_obj_add_event_cb(
                drawn, [](lv_event_t* event) { change->make(lv_event_get_target_obj(event)); },
                code, nullptr);
            // Makes sure that the frame has this object to draw, and so calls its handler.
            lv_obj_invalidate(drawn);
            EXPECT_DEATH(screen.draw(),
                         std::string("An object was ") + each.what + " while its display painted");
            // The change ran in the child process, so the object is intact here. It is deleted so
            // that its handler doesn't fire in a later frame of this process.
            lv_obj_delete(drawn);
        }
        lv_obj_clean(screen.root);
    }
}

TEST(GraphicsPath, FollowsTheCurvesOfCss) {
    // cubic-bezier(0.42, 0, 1, 1) at 0.5 is 0.3154; cubic-bezier(0.42, 0, 0.58, 1) at 0.25 is
    // 0.1292.
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_values(&anim, 0, 1000);
    lv_anim_set_duration(&anim, 1000);
    // The path functions work from the fields of the animation, so the time is set by hand and
    // nothing is started. With values from 0 to 1000 the result reads as thousandths of the way.
    anim.act_time = 500;
    EXPECT_NEAR(lv_anim_path_ease_in(&anim), 315, 2);
    // The curve that eases out is the one that eases in turned around, so halfway it gives 1 -
    // 0.3154, or about 685.
    EXPECT_NEAR(lv_anim_path_ease_out(&anim), 685, 2);
    anim.act_time = 250;
    EXPECT_NEAR(lv_anim_path_ease_in_out(&anim), 129, 2);
    // Halfway along this one, x is 0.5 and y is 3 / 8 * 2.5 + 1 / 8: it overshoots.
    EXPECT_NEAR(lv_cubic_bezier(512, 512, 0, 512, 2560), 1088, 2);
}

}  // namespace
}  // namespace test::graphics
