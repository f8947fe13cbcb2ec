/// Points Mongoose's resolvers at the DNS server that the Wi-Fi network names.
#pragma once

struct mg_mgr;

inline constexpr char RECORD_MONGOOSE_DNS[] = "mongoose_dns";

/// For the network hook. Waits for the Wi-Fi service.
void mongoose_dns_startup();

/// Has the manager's next lookup use the present server. Call it after `mg_mgr_init`, and again
/// whenever the network may have changed.
void mongoose_dns_init(mg_mgr* mgr);

/// Undoes that. Call it before `mg_mgr_free`.
void mongoose_dns_deinit(mg_mgr* mgr);
