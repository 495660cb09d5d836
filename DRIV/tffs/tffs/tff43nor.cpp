// The NOR driver modules of the file system: at their init request they
// describe volume "app" on the adaptation layer's NOR callbacks and add it.
#include <cstring>

#include "din3gd.h"
#include "tffs.h"
#include "tffsal.h"

static FfsVol s_dtf_Vol;

void dtf0_5mountVolume1() {
  std::memset(&s_dtf_Vol, 0, sizeof s_dtf_Vol);
  s_dtf_Vol.name = "app";
  s_dtf_Vol.type = 2;
  s_dtf_Vol.block_size = 65536;
  s_dtf_Vol.page_size = 256;
  s_dtf_Vol.num_blocks = 14;
  s_dtf_Vol.mem_base = 0x6A0000;
  s_dtf_Vol.vol = nullptr;
  s_dtf_Vol.flags = 1;
  s_dtf_Vol.driver.nor.write_byte = write_byte;
  s_dtf_Vol.driver.nor.write_page = write_page;
  s_dtf_Vol.driver.nor.page_erased = page_erased;
  s_dtf_Vol.driver.nor.read_page = read_page;
  s_dtf_Vol.driver.nor.erase_block = erase_block;
  if (FfsAddVol(&s_dtf_Vol) != 0) din3_0GeneralDefense(DIN_GD_BLOCKING, DTF_GD_MOUNT);
}

s32 NorDriverModule(s32 vp_Req) {
  if (vp_Req == kInitMod) dtf0_5mountVolume1();
  return 0;
}

s32 NorMbcDriverModule(s32 vp_Req) { return NorDriverModule(vp_Req); }
