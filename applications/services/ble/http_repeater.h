/// The phone's way to the local HTTP API: what it writes into "Uart Rx" goes to the local server
/// as it stands, and the reply comes back through "Uart Tx" in pieces of at most 237 bytes, each
/// after the last was confirmed. When the server closes the connection, "Uart Cnt" takes the number
/// of the exchange, which tells the phone that the reply is complete; a 0 written there by the
/// phone abandons the exchange.
///
/// One repeater runs at a time, from an Enable answer to the next Disable answer. All three calls
/// are for the Bluetooth service's thread.
#pragma once

struct Ble;

/// Once, when the service starts.
void ble_http_repeater_init();

/// Starts the repeater unless it runs.
void ble_http_repeater_start(Ble* ble);

/// Ends the repeater, if it runs, and takes its callbacks back. Returns once its thread has ended.
void ble_http_repeater_stop();
