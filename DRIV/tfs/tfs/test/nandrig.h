// A NAND device carrying a freshly formatted translation layer, and a file
// system volume on it, for the tests, fuzz targets and benchmarks of the
// NAND stack:
//
//   TEST_F(NandTest, X) {
//     ASSERT_TRUE(nandrig_Fresh());  // powered, on the bus, formatted, closed
//     ASSERT_EQ(ftl_open(0), 0);
//     ASSERT_TRUE(nandrig_Volume()); // an empty volume, selected as a mount would
//     ...
//   }
//
// The format is made once per process; each later device starts erased and
// gets the pages that the format wrote. Firmware RAM starts at its power-on
// state.
#pragma once

#include "hostnand.h"
#include "rtkgener.h"

// The volume the tests build (mounting and formatting are not part of the
// system): cluster 0 holds the boot record's place and the FAT's home
// sectors 1 to 8, cluster 1 the FAT disk cache area, cluster 2 the root.
constexpr u32 NANDRIG_CLUSTERS = 1968;
constexpr u32 NANDRIG_FAT_START = 1;
constexpr u32 NANDRIG_FAT_SECTORS = (NANDRIG_CLUSTERS + 253) / 254;
constexpr u32 NANDRIG_DCACHE = 1;
constexpr u32 NANDRIG_ROOT = 2;

// Short busy times: the walks program and erase many times.
t_hostnand_Config nandrig_Config();
bool nandrig_Fresh();
// The handset powered on again after a cut: firmware RAM at its power-on
// state, the device with the image as the cut left it.
bool nandrig_Reboot();
// On an open translation layer: the FAT with clusters 0 to 2 in use, an
// empty root directory (its own entry "." and the parent link ".."), and
// the file system's RAM state as a mount would leave it.
bool nandrig_Volume();
