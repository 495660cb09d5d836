// A NAND device carrying a freshly formatted translation layer, for the
// tests of the NAND stack:
//
//   TEST_F(NandTest, X) {
//     nandrig_Fresh();              // powered, on the bus, formatted, closed
//     ASSERT_EQ(ftl_open(0), 0);
//     ...
//   }
//
// The format is made once per process; each later device starts erased and
// gets the pages that the format wrote.
#pragma once

#include "hostnand.h"

// Short busy times: the walks program and erase many times.
t_hostnand_Config nandrig_Config();
void nandrig_Fresh();
// The handset powered on again after a cut: firmware RAM at its power-on
// state, the device with the image as the cut left it.
void nandrig_Reboot();
