#pragma once

/// Has the server announced by DNS-SD. Once; waits for the discovery service.
void web_srv_discovery_init();
