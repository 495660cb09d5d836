// Paging request rest octets on the CCCH: the packet page indications of
// types 1 and 2, read with L/H bits inside the 23-octet block.
#include <initializer_list>

#include "lint.h"
#include "rrm0int.h"

namespace {

enum : u8 { BLOCK = 23, IEI_MOBILE_ID = 0x17 };
enum : u32 { BITS = BLOCK * 8 };

// Bits of the block from a position; nothing is read past its end.
struct t_Rest {
  const u8* d;
  u32 at;

  bool Room(u32 n) const { return at + n <= BITS; }
  // An L/H bit; L past the end.
  bool H() {
    if (!Room(1)) {
      at = BITS;
      return false;
    }
    return lint03_02InterperateLHvalue(d, BLOCK, &at);
  }
  u32 Get(u32 n) {
    if (!Room(n)) {
      at = BITS;
      return 0;
    }
    return lint03_01Get1to32Bits(d, BLOCK, &at, n);
  }
  void Skip(u32 n) { at = Room(n) ? at + n : BITS; }
};

// Optional parts: an L/H bit, then, when H, vp_Bits bits passed over.
void SkipOptional(t_Rest& r, std::initializer_list<u8> vp_Bits) {
  for (u8 n : vp_Bits)
    if (r.H()) r.Skip(n);
}

}  // namespace

void rrm42_10Csn1DecodePagingReq1(const u8* pp_Msg, u8* pp_Ind1, u8* pp_Ind2) {
  *pp_Ind1 = *pp_Ind2 = 0;
  u32 vl_Start = 5u + pp_Msg[4];
  if (vl_Start + 1 < BLOCK && pp_Msg[vl_Start] == IEI_MOBILE_ID) vl_Start += 2u + pp_Msg[vl_Start + 1];
  if (vl_Start >= BLOCK) return;
  t_Rest r{pp_Msg, vl_Start * 8};
  SkipOptional(r, {3, 3, 3});  // NLN and status, priorities 1 and 2
  if (r.H()) {
    // Group call information.
    r.Skip(36);
    if (r.Get(1) == 1) {
      r.Skip(24);
      if (r.Get(1) == 1) {
        if (r.Get(1) == 0) r.Skip(8u * r.Get(8));
        else r.Skip(64);
      }
    }
  }
  if (r.Room(1)) *pp_Ind1 = r.H();
  if (r.Room(1)) *pp_Ind2 = r.H();
}

void rrm42_11Csn1DecodePagingReq2(const u8* pp_Msg, u8* pp_Ind3) {
  *pp_Ind3 = 0;
  u32 vl_Start = 12;
  if (pp_Msg[12] == IEI_MOBILE_ID) vl_Start = 14u + pp_Msg[13];
  if (vl_Start >= BLOCK) return;
  t_Rest r{pp_Msg, vl_Start * 8};
  SkipOptional(r, {2, 3, 3, 3, 3});  // CN3, NLN and status, priorities 1 to 3
  if (r.Room(1)) *pp_Ind3 = r.H();
}
