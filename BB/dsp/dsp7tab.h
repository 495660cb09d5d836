// DSP program images and download tables (sizes in words).
#pragma once

#include "rtkgener.h"

enum : u32 {
  DSP_LOADER_WORDS = 77,
  DSP_VBFIRM_WORDS = 3076,
  DSP_ASI_WORDS = 954,
  DSP_PATCH_DMA = 213,
  DSP_CV5_TMTAB = 114,
  DSP_FEATURE_TMTAB = 82,
  DSP_TCHLOOP_TMTAB = 75,
  DSP_TCHLOOP_BBB_TMTAB = 64,
  DSP_PDTCH_TMTAB = 30,
  DSP_CV5_LD = 2208,
  DSP_CV5_LV = 4892,
  DSP_TEMP_STORE = 5120,
  DSP_RDUMP_WORDS = 269,
};

// Loader: word 1 its length (77), word 2 its load offset, then its words.
extern const u16* const pmem_77402_down;
extern const u16* const pmem_vbfirm;
extern const u16* const asi_array;
// Patches: two words, length N, address, N words (a second section of the
// same form may follow).
extern const u16* const smem_cv5patch_dma;
extern const u16* const smem_cv5patch;
extern const u16* const pmem_rom_rdump;
extern const u16* const smem_ds_rlp_feature;
extern const u16* const smem_ds_fax_feature;
extern const u16* const smem_tchloop_feature;
extern const u16* const smem_start_pdtch;
extern u16 smem_cv5tmtab[DSP_CV5_TMTAB];
extern u16 smem_ds_rlp_tmtab[DSP_FEATURE_TMTAB];
extern u16 smem_ds_fax_tmtab[DSP_FEATURE_TMTAB];
extern u16 smem_tchloop_tmtab[DSP_TCHLOOP_TMTAB];
extern u16 smem_tchloop_bbb_tmtab[DSP_TCHLOOP_BBB_TMTAB];
extern u16 smem_start_pdtch_tmtab[DSP_PDTCH_TMTAB];
extern u16 smem_cv5_ld[DSP_CV5_LD];
extern u16 smem_cv5_lv[DSP_CV5_LV];
extern u16 a_dsp_Temp_Store[DSP_TEMP_STORE];

// The download tables in their stored form (the boot loads them).
void dsp_LoadTables();
