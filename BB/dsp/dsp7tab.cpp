// DSP program images and download tables. The DSP program is data of the
// DSP's own processor; these are the project's images of the documented
// sizes and headers. The download tables live in RAM: the download patches
// them with its parameters.
#include "dsp7tab.h"

#include <array>

namespace {

// An image of N words, word i = seed + i * 0x9E37 after the given head.
template <size_t N>
constexpr std::array<u16, N> Image(u16 vp_Seed, std::initializer_list<u16> pp_Head = {}) {
  std::array<u16, N> a{};
  size_t i = 0;
  for (u16 w : pp_Head) a[i++] = w;
  for (; i < N; ++i) a[i] = static_cast<u16>(vp_Seed + i * 0x9E37u);
  return a;
}

// A download table: one patch entry per parameter run {offset, count}, the
// header (data words, trigger length, data-address and together flags),
// the trigger word, the trigger job's first word, data, trigger words.
template <size_t N>
constexpr std::array<u16, N> Table(std::initializer_list<std::array<u16, 2>> pp_Patches, u16 vp_Data, u16 vp_Trigger,
                                   u16 vp_Flags, u16 vp_Seed) {
  std::array<u16, N> a{};
  size_t i = 0;
  for (const std::array<u16, 2>& p : pp_Patches) a[i++] = static_cast<u16>(0x8000 | p[0] << 7 | p[1]);
  a[i++] = static_cast<u16>(vp_Data << 8 | vp_Trigger << 2 | vp_Flags);
  a[i++] = static_cast<u16>(0x7000 | vp_Seed);
  a[i++] = static_cast<u16>(0x6000 | vp_Seed);
  for (; i < N; ++i) a[i] = static_cast<u16>(vp_Seed + i * 0x3C6Fu);
  return a;
}

constexpr auto k_Loader = Image<80>(0x7740, {0x0000, 77, 0});
constexpr auto k_VbFirm = Image<3076>(0x0BF1);
constexpr auto k_Asi = Image<954>(0x0A51);
constexpr auto k_PatchDma = Image<213>(0xD3A0, {0x0001, 0x0001, 209, 0x1000});
constexpr auto k_Cv5Patch = Image<773>(0xC5C5);
constexpr auto k_RDump = Image<269>(0x4D70);
constexpr auto k_Rlp = Image<1663>(0x0D51);
constexpr auto k_Fax = Image<3228>(0x0FA0);
constexpr auto k_TchLoop = Image<704>(0x0700);
constexpr auto k_StartPdtch = Image<234>(0x0B45);

}  // namespace

const u16* const pmem_77402_down = k_Loader.data();
const u16* const pmem_vbfirm = k_VbFirm.data();
const u16* const asi_array = k_Asi.data();
const u16* const smem_cv5patch_dma = k_PatchDma.data();
const u16* const smem_cv5patch = k_Cv5Patch.data();
const u16* const pmem_rom_rdump = k_RDump.data();
const u16* const smem_ds_rlp_feature = k_Rlp.data();
const u16* const smem_ds_fax_feature = k_Fax.data();
const u16* const smem_tchloop_feature = k_TchLoop.data();
const u16* const smem_start_pdtch = k_StartPdtch.data();

// Main program: two parameter pairs (the scratch store's and the RAM data
// area's addresses) into the data, 105 data words, 4 trigger words sent
// behind the data's address.
u16 smem_cv5tmtab[DSP_CV5_TMTAB] = {};
u16 smem_ds_rlp_tmtab[DSP_FEATURE_TMTAB] = {};
u16 smem_ds_fax_tmtab[DSP_FEATURE_TMTAB] = {};
u16 smem_tchloop_tmtab[DSP_TCHLOOP_TMTAB] = {};
u16 smem_tchloop_bbb_tmtab[DSP_TCHLOOP_BBB_TMTAB] = {};
u16 smem_start_pdtch_tmtab[DSP_PDTCH_TMTAB] = {};
u16 smem_cv5_ld[DSP_CV5_LD] = {};
u16 smem_cv5_lv[DSP_CV5_LV] = {};
u16 a_dsp_Temp_Store[DSP_TEMP_STORE] = {};

namespace {
template <size_t N>
void Copy(u16* pp_To, const std::array<u16, N>& a) {
  for (size_t i = 0; i < N; ++i) pp_To[i] = a[i];
}
}  // namespace

void dsp_LoadTables() {
  // {patches}, data words, trigger words, flags (bit 1: the trigger job
  // carries the data's end address; bit 0: the trigger words go with the data).
  Copy(smem_cv5tmtab, Table<DSP_CV5_TMTAB>({{5, 2}, {7, 2}}, 105, 4, 2, 0xC5));
  Copy(smem_ds_rlp_tmtab, Table<DSP_FEATURE_TMTAB>({{4, 5}}, 75, 3, 1, 0x01));
  Copy(smem_ds_fax_tmtab, Table<DSP_FEATURE_TMTAB>({{4, 5}}, 75, 3, 1, 0x02));
  Copy(smem_tchloop_tmtab, Table<DSP_TCHLOOP_TMTAB>({{4, 1}}, 69, 2, 2, 0x07));
  Copy(smem_tchloop_bbb_tmtab, Table<DSP_TCHLOOP_BBB_TMTAB>({{4, 1}}, 58, 2, 2, 0x09));
  Copy(smem_start_pdtch_tmtab, Table<DSP_PDTCH_TMTAB>({{4, 1}}, 26, 0, 0, 0x0A));
}
