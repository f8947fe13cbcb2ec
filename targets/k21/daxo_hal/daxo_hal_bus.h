/// The clock and the reset of each peripheral. Callable from threads and interrupts.
///
/// An APB peripheral is either off and held in reset, or on and out of reset: enabling one that is
/// on, or resetting or disabling one that is off, stops the system. AHB peripherals are not
/// checked.
#pragma once

enum DaxoHalBus : unsigned {
    DaxoHalBusAHB1_GRP1,
    DaxoHalBusGPDMA1,
    DaxoHalBusCORDIC,
    DaxoHalBusFMAC,
    DaxoHalBusMDF1,
    DaxoHalBusFLASH,
    DaxoHalBusCRC,
    DaxoHalBusTSC,
    DaxoHalBusRAMCFG,
    DaxoHalBusDMA2D,
    DaxoHalBusGTZC1,
    DaxoHalBusBKPSRAM,
    DaxoHalBusICACHE1,
    DaxoHalBusDCACHE1,
    DaxoHalBusSRAM1,

    DaxoHalBusAHB2_GRP1,
    DaxoHalBusGPIOA,
    DaxoHalBusGPIOB,
    DaxoHalBusGPIOC,
    DaxoHalBusGPIOD,
    DaxoHalBusGPIOE,
    DaxoHalBusGPIOF,
    DaxoHalBusGPIOG,
    DaxoHalBusGPIOH,
    DaxoHalBusGPIOI,
    DaxoHalBusGPIOJ,
    DaxoHalBusADC12,
    DaxoHalBusDCMI_PSSI,
    DaxoHalBusOTG_HS,
    DaxoHalBusUSBHS,
    DaxoHalBusUSBPHY,
    DaxoHalBusRNG,
    DaxoHalBusPKA,
    DaxoHalBusOCTOSPIM,
    DaxoHalBusOTFDEC1,
    DaxoHalBusSDMMC1,
    DaxoHalBusSDMMC2,
    DaxoHalBusSRAM2,
    DaxoHalBusSRAM3,

    DaxoHalBusAHB3_GRP1,
    DaxoHalBusLPGPIO1,
    DaxoHalBusPWR,
    DaxoHalBusADC4,
    DaxoHalBusDAC1,
    DaxoHalBusLPDMA1,
    DaxoHalBusADF1,
    DaxoHalBusGTZC2,
    DaxoHalBusSRAM4,

    DaxoHalBusAHB2_GRP2,
    DaxoHalBusFSMC,
    DaxoHalBusOCTOSPI1,
    DaxoHalBusOCTOSPI2,
    DaxoHalBusHSPI1,
    DaxoHalBusSRAM5,

    DaxoHalBusAPB1_GRP1,
    DaxoHalBusTIM2,
    DaxoHalBusTIM3,
    DaxoHalBusTIM4,
    DaxoHalBusTIM5,
    DaxoHalBusTIM6,
    DaxoHalBusTIM7,
    DaxoHalBusWWDG,
    DaxoHalBusSPI2,
    DaxoHalBusUSART2,
    DaxoHalBusUSART3,
    DaxoHalBusUART4,
    DaxoHalBusUART5,
    DaxoHalBusI2C1,
    DaxoHalBusI2C2,
    DaxoHalBusCRS,
    DaxoHalBusUSART6,

    DaxoHalBusAPB1_GRP2,
    DaxoHalBusI2C4,
    DaxoHalBusLPTIM2,
    DaxoHalBusFDCAN1,
    DaxoHalBusUCPD1,
    DaxoHalBusI2C5,
    DaxoHalBusI2C6,

    DaxoHalBusAPB2_GRP1,
    DaxoHalBusTIM1,
    DaxoHalBusSPI1,
    DaxoHalBusTIM8,
    DaxoHalBusUSART1,
    DaxoHalBusTIM15,
    DaxoHalBusTIM16,
    DaxoHalBusTIM17,
    DaxoHalBusSAI1,
    DaxoHalBusSAI2,

    DaxoHalBusAPB3_GRP1,
    DaxoHalBusSYSCFG,
    DaxoHalBusSPI3,
    DaxoHalBusLPUART1,
    DaxoHalBusI2C3,
    DaxoHalBusLPTIM1,
    DaxoHalBusLPTIM3,
    DaxoHalBusLPTIM4,
    DaxoHalBusOPAMP,
    DaxoHalBusCOMP,
    DaxoHalBusVREF,
    DaxoHalBusRTCAPB,

    DaxoHalBusMAX,
};

/// Switches every APB peripheral off.
void daxo_hal_bus_init_early();

/// Switches every APB peripheral on, for an image that does not expect to find them in reset.
void daxo_hal_bus_deinit_early();

/// Starts the clock and releases the reset.
void daxo_hal_bus_enable(DaxoHalBus bus);

/// Pulses the reset.
void daxo_hal_bus_reset(DaxoHalBus bus);

/// Holds the peripheral in reset and stops its clock.
void daxo_hal_bus_disable(DaxoHalBus bus);
