// Test support: the register bus for module tests, which run firmware
// without the harness.
//
//   class MyTest : public RtkTest {
//     void SetUp() override {
//       RtkTest::SetUp();
//       bustest_AttachProcessor();        // plain registers, watchdog, interrupt controller
//       ASSERT_TRUE(hostuart_AttachBus());  // and the stand-ins the test drives
//     }
//   };
#pragma once

// Attaches the processor's own blocks: the chip's plain registers, watchdog
// and reset status (not powered on: no frame timer runs, the registers are
// cleared) and the interrupt controller, a view of the processor
// stand-in's lines. May be called again.
void bustest_AttachProcessor();
