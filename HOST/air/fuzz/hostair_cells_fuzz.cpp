// Cell description files of the runner and the harness: any text.
#include "fuzzkit.h"
#include "hostair.h"

// Feeds arbitrary text to the cell parser and checks what comes out. The list starts with one
// default cell, which a refused text must leave as the only one, with an error that names a line
// or says that no cell was found. Cells from an accepted text must keep each checked field in its
// range, and are then used to build blocks over a run of frame numbers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<t_air_Cell> v = {hostair_DefaultCell()};
  std::string error;
  if (!hostair_ParseCells(text, &v, &error)) {
    FUZZ_CHECK(v.size() == 1, "a refused file changed the cells");
    FUZZ_CHECK(error.rfind("line ", 0) == 0 || error == "no cell", "a refusal without its line");
    return 0;
  }
  FUZZ_CHECK(!v.empty(), "no cell loaded");
  for (const t_air_Cell& c : v) {
    FUZZ_CHECK(c.v_Bsic <= 63, "BSIC out of range");
    // Only the low ten bits and the AIR_PCS flag may be set.
    FUZZ_CHECK((c.v_Carrier & 0x3FF) == (c.v_Carrier & ~AIR_PCS), "carrier out of range");
    FUZZ_CHECK(c.v_LevelDbm >= -120 && c.v_LevelDbm <= -10, "level out of range");
    FUZZ_CHECK(c.v_PageMode <= 3 && c.v_ErrorsPer1000 <= 1000, "value out of range");
    for (const auto& b : c.a_Bcch) FUZZ_CHECK(b.size() <= AIR_BLOCK, "block too long");
    for (const auto& b : c.a_BcchExt) FUZZ_CHECK(b.size() <= AIR_BLOCK, "block too long");
    for (const auto& p : c.a_Ccch) FUZZ_CHECK(p.second.size() <= AIR_BLOCK && p.first < AIR_HYPERFRAME, "bad page");
    for (const auto& m : c.a_CbchMessages) FUZZ_CHECK(m.size() == 88, "bad CBCH message");
    FUZZ_CHECK(c.a_Psi1.size() <= AIR_BLOCK, "PSI1 too long");
    for (const auto& b : c.a_PsiHr) FUZZ_CHECK(!b.empty() && b.size() <= AIR_BLOCK, "bad PSI block");
    for (const auto& b : c.a_PsiLr) FUZZ_CHECK(!b.empty() && b.size() <= AIR_BLOCK, "bad PSI block");
    for (const t_air_PdchBlock& p : c.a_Pdch)
      FUZZ_CHECK(p.v_Tn <= 7 && p.v_Fn < AIR_HYPERFRAME && p.a_Octets.size() <= hostair_CsLength(p.v_Cs),
                 "bad PDCH block");
    for (u8 u : c.a_UsfCycle) FUZZ_CHECK(u <= 7, "bad USF");
    // The slot must also be enabled in the v_PdchTs mask: slot 3 needs bit 0x08.
    FUZZ_CHECK(c.v_PbcchTs == AIR_NO_TS || (c.v_PbcchTs <= 7 && (c.v_PdchTs >> c.v_PbcchTs & 1)), "bad PBCCH");
    // What the cell then sends stays within its block.
    u8 b[AIR_PDCH_BLOCK];
    // Covers eight 51-frame multiframes in steps of four frames.
    for (u32 fn = 0; fn < 51 * 8; fn += 4) hostair_Block(c, hostair_Ts0(c, fn), b);
    for (u32 fn = 0; fn < 52 * 16; fn += 3)
      for (u8 tn = 0; tn < 8; ++tn) {
        if (!(c.v_PdchTs >> tn & 1)) continue;
        u8 cs, n;
        // The length is checked only when a block was produced, since cs and n start without a
        // value.
        if (hostair_PdchBlock(c, tn, hostair_Pdch(c, tn, fn), b, &cs, &n))
          FUZZ_CHECK(cs >= 1 && cs <= 4 && n == hostair_CsLength(cs), "bad block length");
      }
  }
  return 0;
}
