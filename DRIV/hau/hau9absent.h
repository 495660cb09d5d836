// Services of modules not built yet, as the audio manager uses them. Each
// has a weak placeholder in hau9absent.cpp that the owning module's
// definition replaces:
//   - hfd2_30ReadBlockNameInRamImage, hfd2_31SaveBlockNameInRamImage: a RAM
//     image of the two settings blocks the audio manager reads (0x0F01,
//     0x0F07); other block names give null;
//   - smafplaying2 (MMI): 0, the synthesiser never plays in this system;
//   - Flip_On_Off_Flag (start-up): 1, the flip is open.
#pragma once

#include "rtkgener.h"

u8* hfd2_30ReadBlockNameInRamImage(u16 vp_BlockName);
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_BlockName, const u8* pp_Data);
extern u8 smafplaying2;
extern u8 Flip_On_Off_Flag;
