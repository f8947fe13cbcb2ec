#include <gtest/gtest.h>

#include "applications/services/light_sensor/light_sensor.h"
#include "tests/unit/harness/screen.h"

int32_t light_sensor_test_app(void*);

namespace {

using namespace std::chrono_literals;

// The sensor publishes once a second; the app keeps sixteen events and names what it drops.
TEST(LightSensorTest, NamesWhatItsFullQueueDrops) {
    test::Screen screen;
    test::start_service("light_sensor");
    test::Thread app([] { light_sensor_test_app(nullptr); }, DaxoThreadPriorityNormal,
                     "light_sensor_test");
    screen.run(200ms);
    EXPECT_EQ(test::console().find("event dropped"), std::string::npos);

    // While the case holds the UI lock, the app waits at its next frame and reads no event.
    EXPECT_TRUE(test::wait_for_console("Light sensor event dropped", 30s));
    screen.send(InputKeyBack, InputTypeShort);
    EXPECT_TRUE(test::wait_for_console("Input event dropped"));

    // Once it may draw again, it drains its queue, and a Back that finds room ends it.
    screen.run(200ms);
    screen.send(InputKeyBack, InputTypeShort);
    screen.run(200ms);
    app.join();
}

}  // namespace
