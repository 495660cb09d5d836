// Interrupt routing tables: source number -> wrapper.
#include "din1int.h"

// Decides which wrapper serves each interrupt source, one table for IRQ and one for FIQ, with the
// source number as index. The dispatchers in din1int.cpp check the number against DIN_NB_SOURCES
// but not the entry for null, so every position needs a function.
void din1_1FrameInterrupt();
void din1_2SimStatInterrupt();
void din1_3TimerInterrupt();
void din1_4IICStatInterrupt();
void din1_5KBDInterrupt();
void din1_6IICDMAInterrupt();
void din1_7RxUart0Interrupt();
void din1_8TxUart0Interrupt();
void din1_9Uart0StatInterrupt();
void din1_10RxUart0DmaInterrupt();
void din1_11TxUart0DmaInterrupt();
void din1_12DspResultInterrupt();
void din1_13OolInterrupt();
void din1_14Ext1Interrupt();
void din1_15Ext2Interrupt();
void din1_16WakeUpInterrupt();
void din1_17RxUart1Interrupt();
void din1_18TxUart1Interrupt();
void din1_19Uart1StatInterrupt();
void din1_20RxUart1DmaInterrupt();
void din1_21TxUart1DmaInterrupt();
void din1_22SimDmaInterrupt();
void din1_24RxUart1DmaInterruptFIQ();
void din1_25RxUart0DmaInterruptFIQ();

// Fillers for sources not expected on that line; each raises a blocking report carrying the source
// number.
#define U_IRQ din1_23terIntHandler_IRQ
#define U_FIQ din1_23bisIntHandler_FIQ

// Order is the contract here: entry 14 is the frame interrupt, and moving a line would send
// sources to the wrong driver.
const t_din_Routine InterruptRoutTableIRQ[DIN_NB_SOURCES] = {
    din1_15Ext2Interrupt,        din1_14Ext1Interrupt,       din1_13OolInterrupt,
    din1_5KBDInterrupt,          din1_3TimerInterrupt,       din1_19Uart1StatInterrupt,
    din1_18TxUart1Interrupt,     din1_17RxUart1Interrupt,    din1_9Uart0StatInterrupt,
    din1_8TxUart0Interrupt,      din1_7RxUart0Interrupt,     U_IRQ,
    din1_4IICStatInterrupt,      din1_12DspResultInterrupt,  din1_1FrameInterrupt,
    U_IRQ,                       U_IRQ,                      U_IRQ,
    U_IRQ,                       U_IRQ,                      U_IRQ,
    U_IRQ,                       din1_21TxUart1DmaInterrupt, din1_20RxUart1DmaInterrupt,
    U_IRQ,                       din1_11TxUart0DmaInterrupt, din1_10RxUart0DmaInterrupt,
    U_IRQ,                       din1_6IICDMAInterrupt,
};

// Five sources are served as FIQ: 11, 15, 23, 26 and 27. Of these, 23 and 26 also have an IRQ
// wrapper.
const t_din_Routine InterruptRoutTableFIQ[DIN_NB_SOURCES] = {
    U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ,
    U_FIQ, din1_2SimStatInterrupt, U_FIQ, U_FIQ, U_FIQ, din1_16WakeUpInterrupt,
    U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, U_FIQ, din1_24RxUart1DmaInterruptFIQ,
    U_FIQ, U_FIQ, din1_25RxUart0DmaInterruptFIQ, din1_22SimDmaInterrupt, U_FIQ,
};
