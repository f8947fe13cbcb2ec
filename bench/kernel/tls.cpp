#include "bench/kernel/figures.h"
#include "tests/unit/harness/cloud.h"

namespace {

TEST(Tls, HandshakeWithTheDeviceKey) {
    test::Cloud cloud;
    MqttConfig config;
    mqtt_get_config(cloud.mqtt(), &config);
    const MqttConfig nowhere = {"mqtt://127.0.0.1:1"};
    mqtt_set_config(cloud.mqtt(), &nowhere);
    cloud.expect("presence");

    // The heap's low-water mark cannot be reset, so what is free is brought down to it.
    std::vector<void*> ballast;
    while (memmgr_get_free_heap() > memmgr_get_minimum_free_heap()) {
        ballast.push_back(pvPortMalloc(256));
    }
    const size_t idle = memmgr_get_free_heap();
    mqtt_set_config(cloud.mqtt(), &config);
    cloud.expect_online();
    bench::report("TLS 1.3 handshake, peak of heap", idle - memmgr_get_minimum_free_heap(),
                  "bytes");
    bench::report("TLS 1.3 connection, heap held", idle - memmgr_get_free_heap(), "bytes");
}

}  // namespace
