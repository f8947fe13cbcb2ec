#include "targets/k21/daxo_hal/daxo_hal_i2c.h"

#include <algorithm>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"

namespace {

constexpr size_t kLongestChunk = 255;
constexpr uint32_t kHeld = I2C_ISR_TC | I2C_ISR_TCR;

/// One call's worth of bytes in one direction, against one deadline.
class Transfer {
public:
    Transfer(DaxoHalI2cBusHandle* handle, uint16_t address, bool ten_bit, uint32_t timeout_ms)
        : i2c_(handle->bus->i2c),
          target_(I2C_CR2_SADD(address) | (ten_bit ? I2C_CR2_ADD10 : 0)),
          timer_(precise_timer_create(timeout_ms * 1000)) {
        daxo_check(handle->bus->current_handle == handle);
    }

    bool send(const uint8_t* data, size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end) {
        return run(size, begin, end, I2C_ISR_TXIS, [&] { i2c_->TXDR.write(*data++); });
    }

    bool receive(uint8_t* data, size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end) {
        target_ |= I2C_CR2_RD_WRN;
        if (begin == DaxoHalI2cBeginRestart && (target_ & I2C_CR2_ADD10)) {
            target_ |= I2C_CR2_HEAD10R;
        }
        return run(size, begin, end, I2C_ISR_RXNE, [&] { *data++ = i2c_->RXDR.read(); });
    }

private:
    template <typename MoveByte>
    bool run(size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end, uint32_t ready,
             MoveByte move_byte) {
        if (begin == DaxoHalI2cBeginStart && !wait_for_free_bus()) return give_up();

        uint32_t start = begin == DaxoHalI2cBeginResume ? 0 : I2C_CR2_START;
        do {
            const size_t chunk = std::min(size, kLongestChunk);
            size -= chunk;
            const DaxoHalI2cEnd chunk_end = size ? DaxoHalI2cEndPause : end;
            i2c_->CR2.write(target_ | I2C_CR2_NBYTES(chunk) | end_mode(chunk_end) | start);
            start = 0;

            for (size_t moved = 0; moved < chunk; ++moved) {
                if (!wait_for(ready)) return give_up();
                move_byte();
            }
            if (!wait_for(chunk_end == DaxoHalI2cEndStop ? I2C_ISR_STOPF : kHeld)) return give_up();
            i2c_->ICR.write(I2C_ISR_STOPF);
        } while (size);
        return true;
    }

    static uint32_t end_mode(DaxoHalI2cEnd end) {
        if (end == DaxoHalI2cEndStop) return I2C_CR2_AUTOEND;
        return end == DaxoHalI2cEndPause ? I2C_CR2_RELOAD : 0;
    }

    bool wait_for_free_bus() const {
        while (i2c_->ISR.any(I2C_ISR_BUSY)) {
            if (precise_timer_is_expired(timer_)) return false;
        }
        return true;
    }

    bool wait_for(uint32_t flags) const {
        while (true) {
            const bool expired = precise_timer_is_expired(timer_);
            const uint32_t status = i2c_->ISR.read();
            // The flags count first: a thread that was preempted finds its last byte together with
            // the stop, and perhaps after its time.
            if ((status & flags) && !(status & I2C_ISR_NACKF)) return true;
            // The controller answers a missing acknowledge with a stop of its own.
            const bool aborted = (status & I2C_ISR_STOPF) && !(status & kHeld);
            if (aborted || expired) return false;
        }
    }

    /// Disabling the controller releases the lines and clears its flags and its data registers.
    bool give_up() {
        i2c_->CR1.clear(I2C_CR1_PE);
        i2c_->CR1.wait_until_clear(I2C_CR1_PE);
        i2c_->CR1.set(I2C_CR1_PE);
        return false;
    }

    I2cPort i2c_;
    uint32_t target_;
    PreciseTimer timer_;
};

}  // namespace

void daxo_hal_i2c_init_early() {
    daxo_hal_i2c_bus_1.callback(&daxo_hal_i2c_bus_1, DaxoHalI2cBusEventInit);
}

void daxo_hal_i2c_deinit_early() {
    daxo_hal_i2c_bus_1.callback(&daxo_hal_i2c_bus_1, DaxoHalI2cBusEventDeinit);
}

void daxo_hal_i2c_init() {
    DAXO_LOG_I("DaxoHalI2c", "Init OK");
}

void daxo_hal_i2c_acquire(DaxoHalI2cBusHandle* handle) {
    DaxoHalI2cBus* bus = handle->bus;
    bus->callback(bus, DaxoHalI2cBusEventLock);
    daxo_check(!bus->current_handle);
    bus->current_handle = handle;
    bus->callback(bus, DaxoHalI2cBusEventActivate);
    handle->callback(handle, DaxoHalI2cBusHandleEventActivate);
}

void daxo_hal_i2c_release(DaxoHalI2cBusHandle* handle) {
    DaxoHalI2cBus* bus = handle->bus;
    daxo_check(bus->current_handle == handle);
    handle->callback(handle, DaxoHalI2cBusHandleEventDeactivate);
    bus->callback(bus, DaxoHalI2cBusEventDeactivate);
    bus->current_handle = nullptr;
    bus->callback(bus, DaxoHalI2cBusEventUnlock);
}

bool daxo_hal_i2c_tx_ext(DaxoHalI2cBusHandle* handle, uint16_t address, bool ten_bit,
                         const uint8_t* data, size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end,
                         uint32_t timeout) {
    daxo_check(handle);
    return Transfer(handle, address, ten_bit, timeout).send(data, size, begin, end);
}

bool daxo_hal_i2c_rx_ext(DaxoHalI2cBusHandle* handle, uint16_t address, bool ten_bit, uint8_t* data,
                         size_t size, DaxoHalI2cBegin begin, DaxoHalI2cEnd end, uint32_t timeout) {
    daxo_check(handle);
    return Transfer(handle, address, ten_bit, timeout).receive(data, size, begin, end);
}

bool daxo_hal_i2c_tx(DaxoHalI2cBusHandle* handle, uint8_t address, const uint8_t* data, size_t size,
                     uint32_t timeout) {
    daxo_check(timeout > 0);
    return daxo_hal_i2c_tx_ext(handle, address, false, data, size, DaxoHalI2cBeginStart,
                               DaxoHalI2cEndStop, timeout);
}

bool daxo_hal_i2c_trx(DaxoHalI2cBusHandle* handle, uint8_t address, const uint8_t* tx_data,
                      size_t tx_size, uint8_t* rx_data, size_t rx_size, uint32_t timeout) {
    return daxo_hal_i2c_tx(handle, address, tx_data, tx_size, timeout) &&
           daxo_hal_i2c_rx_ext(handle, address, false, rx_data, rx_size, DaxoHalI2cBeginStart,
                               DaxoHalI2cEndStop, timeout);
}

bool daxo_hal_i2c_read_reg_8(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                             uint8_t* data, uint32_t timeout) {
    return daxo_hal_i2c_read_mem(handle, i2c_addr, reg_addr, data, 1, timeout);
}

bool daxo_hal_i2c_read_mem(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t mem_addr,
                           uint8_t* data, size_t len, uint32_t timeout) {
    return daxo_hal_i2c_trx(handle, i2c_addr, &mem_addr, 1, data, len, timeout);
}

bool daxo_hal_i2c_write_reg_8(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                              uint8_t data, uint32_t timeout) {
    const uint8_t bytes[] = {reg_addr, data};
    return daxo_hal_i2c_tx(handle, i2c_addr, bytes, sizeof(bytes), timeout);
}

bool daxo_hal_i2c_write_reg_16(DaxoHalI2cBusHandle* handle, uint8_t i2c_addr, uint8_t reg_addr,
                               uint16_t data, uint32_t timeout) {
    const uint8_t bytes[] = {reg_addr, static_cast<uint8_t>(data >> 8), static_cast<uint8_t>(data)};
    return daxo_hal_i2c_tx(handle, i2c_addr, bytes, sizeof(bytes), timeout);
}
