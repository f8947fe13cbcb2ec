// A thread's way to the network, for a client whose connection the target makes itself: there is
// no stack to wait for and no resolver to ask.
#include "applications/services/network/network.h"
#include "targets/k21/mongoose/mongoose_dns.h"

void network_init_current_thread(Network*) {}
void network_deinit_current_thread(Network*) {}
void mongoose_dns_init(mg_mgr*) {}
void mongoose_dns_deinit(mg_mgr*) {}
