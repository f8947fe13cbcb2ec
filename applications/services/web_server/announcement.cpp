/*
 * Registers the web server's HTTP port with the discovery service and supplies its TXT items
 * through a callback. The registration hands over pointers to the object and its members, so it
 * has to stay where it is.
 */
#include "applications/services/web_server/announcement.h"

#include "applications/services/device_name/device_name.h"
#include "applications/services/discovery/discovery.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/hex.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

constexpr char kTag[] = "HttpSrv";
constexpr size_t kMacSize = 6;
constexpr uint16_t kHttpPort = 80;

class Announcement : daxo::Pinned {
public:
    Announcement() {
        hex_bytes_to_string(daxo_hal_version_get_usb_mac(), kMacSize, name_);
        daxo_string_replace_at(name_, 0, 0, "zelpora-");
        // info_ points into the text of name_, so the prefix must be in before this, and name_
        // must not change afterwards.
        info_ = {name_.c_str(), "_http", daxo::thunk<&Announcement::txt_item>,
                 DiscoveryTransportTypeTcp, kHttpPort};

        const daxo::Record<Discovery> discovery{RECORD_DISCOVERY};
        if (!discovery_add_service(discovery, &info_, this)) {
            DAXO_LOG_E(kTag, "Failed to register network discovery service");
        }
    }

private:
    bool txt_item(size_t index, DaxoString* out) {
        if (index == 0) {
            daxo_string_set_str(out, "path=/");
        } else if (index == 1) {
            // Fetched at each call rather than kept from construction, so the item carries the
            // name as it is then.
            device_name_get(device_name_, out);
            daxo_string_replace_at(out, 0, 0, "name=");
        }
        return index <= 1;
    }

    daxo::Record<DeviceName> device_name_{RECORD_DEVICE_NAME};
    daxo::String name_;
    DiscoveryServiceInfo info_;
};

}  // namespace

void web_srv_discovery_init() {
    new Announcement;  // The discovery service refers to it for good.
}
