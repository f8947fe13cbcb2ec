/*
 * Sends 20,000 frames of 1 KiB through a serial port by DMA and reports the throughput in
 * simulated time and the host's cost per frame. The transmit callback releases a semaphore that
 * the loop acquires after starting a frame, so the next one waits for that signal.
 */
#include <ctime>

#include "bench/kernel/figures.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"

namespace {

TEST(Serial, FramesByDma) {
    constexpr size_t kFrames = 20'000;
    static uint8_t frame[1024];
    sim::Device& device = test::device();
    device.chip.gpio.pin(GPIOB, 4).drive(false);

    DaxoHalSerialHandle* port = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart1);
    daxo_hal_serial_init(port, 11'250'000);
    daxo_hal_serial_set_hw_flow_control(port, DaxoHalSerialHwFlowControlRtsCts);
    daxo::Semaphore sent;
    const auto on_sent = [](DaxoHalSerialHandle*, DaxoHalSerialTxEvent, void* semaphore) {
        static_cast<daxo::Semaphore*>(semaphore)->release();
    };
    daxo_hal_serial_set_tx_callback(port, on_sent, &sent);
    daxo_hal_serial_dma_init(port);

    const sim::Time device_start = device.machine.clock.now();
    const clock_t host_start = clock();
    for (size_t i = 0; i < kFrames; ++i) {
        daxo_hal_serial_dma_tx(port, frame, sizeof(frame));
        sent.acquire();
    }
    const double host_us = 1e6 * (clock() - host_start) / CLOCKS_PER_SEC;
    const double device_us = (device.machine.clock.now() - device_start) / 1us;

    // Bytes per microsecond equal MB/s. The 20,480,000 bytes sent in 20 s of device time would
    // give 1.024, just above the bound.
    bench::report("link port, in device time", kFrames * sizeof(frame) / device_us, "MB/s",
                  bench::at_least(1));
    bench::report("link port, host time for a frame", host_us / kFrames, "us");
}

}  // namespace
