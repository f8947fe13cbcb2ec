// MQTT packets from the cloud's broker, as the link's client takes them apart, in versions 3.1.1
// and 5, with each property of a message read.
#include <mongoose.h>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const uint8_t version : {uint8_t{4}, uint8_t{5}}) {
        const uint8_t* at = data;
        size_t left = size;
        mg_mqtt_message message;
        while (left > 0 && mg_mqtt_parse(at, left, version, &message) == MQTT_OK) {
            if (message.dgram.len == 0 || message.dgram.len > left) __builtin_trap();
            if (version == 5) {
                mg_mqtt_prop property;
                size_t offset = 0;
                while ((offset = mg_mqtt_next_prop(&message, &property, offset)) > 0) {
                }
            }
            at += message.dgram.len;
            left -= message.dgram.len;
        }
    }
    return 0;
}
