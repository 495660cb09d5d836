// Packet system information acquisition: the raw store of every PSI
// instance with its change marks and counts, the complete and partial
// acquisitions and the PSI positions layer 1 is asked to read.
#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrm99pending.h"

// Turns single PSI blocks into complete sets and keeps track of where each block is sent.
// rrm40_15SavePsi files a block in the raw store, and the last distinct instance of a set raises
// that set's bit in s_rrm_PsiRcvFlags. To read a set again, rrm40_94UpdateIndexGroup marks its
// known positions in the two bitmaps and empties its collection. rrm40_60ProcessPartialAcq then
// collects the new blocks and decodes the raw copies once the set is full. Functions that evaluate
// PSI1 read it from the shared decoder buffer s_rrm_PakDLinkMsg, so PSI1 must be the last message
// decoded when they run.
t_GprsSysInfoBit s_rrm_SysInfoBit, s_rrm_SysInfoBit_old;
T_rrm_PsiRcvFlags v_rrm_PartialAcq, v_rrm_PsiRcvFlags_old;
u8 v_rrm_AcqInProgress;
u8 a_rrm_LrBitMap[8], a_rrm_HrBitMap[2];
u8 v_rrm_PsiOnPbcch;
u8 v_rrm_PbcchChangeMark;
u8 v_rrm_SiChangeField;

u8 v_rrm_L1aNotYetInPtr;
u8 v_rrm_ReturnToOldCell;
u8 v_rrm_TscOld, v_rrm_ArfcnFlagOld, v_rrm_MAOI_Old;
u16 v_rrm_ARFCN_Old;

namespace {

// RRM_RATE_UNUSED in a rate table means that no position is known. As a group it matches neither
// bitmap, so it never marks anything.
enum : u8 { RRM_RATE_LOW = 1, RRM_RATE_UNUSED = 255, RRM_LR_POSITIONS = 64, RRM_HR_POSITIONS = 16 };

// One PSI type's collection in the raw store.
struct Set {
  // Exactly one of bitmap8 and bitmap16 is set; the helpers below choose the width by testing for
  // null.
  u8* bitmap8;   // PSI2, PSI4, PSI5
  u16* bitmap16;  // PSI3bis
  u8* change_mark;
  // Holds the COUNT field as sent, which is the highest index of the set. A full set therefore has
  // count + 1 instances.
  u8* count;
  u8* received;
  u8* rate_group;
  u8* rate_index;
  u8 (*slots)[RRM_PSI_SIZE];
  u8 instances;
};

// The result only points into s_rrm_SysInfoBit, so writing through a const Set still changes the
// store. A type without its own case gets the PSI3bis collection.
Set SetOf(u8 vp_Type) {
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  switch (vp_Type) {
    case RRM_PMT_PSI2:
      return {&s.Psi2BitMap, nullptr, &s.Psi2ChangeMark, &s.Psi2Count, &s.Psi2NumRcv, s.PSI2_RateGroup,
              s.PSI2_RateIndex, s.a_Psi2, RRM_PSI2_INST};
    case RRM_PMT_PSI4:
      return {&s.Psi4BitMap, nullptr, &s.Psi4ChangeMark, &s.Psi4Count, &s.Psi4NumRcv, s.PSI4_RateGroup,
              s.PSI4_RateIndex, s.a_Psi4, RRM_PSI45_INST};
    case RRM_PMT_PSI5:
      return {&s.Psi5BitMap, nullptr, &s.Psi5ChangeMark, &s.Psi5Count, &s.Psi5NumRcv, s.PSI5_RateGroup,
              s.PSI5_RateIndex, s.a_Psi5, RRM_PSI45_INST};
    default:
      // PSI3bis has no change mark of its own: it shares Psi3ChangeMark with PSI3, which ties the
      // two together as one set.
      return {nullptr, &s.Psi3bisBitMap, &s.Psi3ChangeMark, &s.Psi3bisCount, &s.Psi3bisNumRcv, s.PSI3bis_RateGroup,
              s.PSI3bis_RateIndex, s.a_Psi3bis, RRM_PSI3BIS_INST};
  }
}

bool Held(const Set& s, u8 i) { return s.bitmap8 != nullptr ? (*s.bitmap8 >> i) & 1 : (*s.bitmap16 >> i) & 1; }
void Mark(const Set& s, u8 i) {
  if (s.bitmap8 != nullptr) {
    *s.bitmap8 = static_cast<u8>(*s.bitmap8 | 1u << i);
  } else {
    *s.bitmap16 = static_cast<u16>(*s.bitmap16 | 1u << i);
  }
}
// Empties the collection but keeps the count, the change mark, the texts and the rate tables. The
// next block refreshes the count and mark.
void Clear(const Set& s) {
  if (s.bitmap8 != nullptr) *s.bitmap8 = 0;
  if (s.bitmap16 != nullptr) *s.bitmap16 = 0;
  *s.received = 0;
}
bool Any(const Set& s) { return s.bitmap8 != nullptr ? *s.bitmap8 != 0 : *s.bitmap16 != 0; }

// The rate group and position of a block mark it for layer 1 and go into
// the instance's rate tables.
void rrm40_24UpdateLrHrBitMap(u8 vp_Group, u8 vp_Index) {
  // Groups 0 and 2 share the high-rate map. Other groups and positions beyond the map are dropped
  // without notice.
  if (vp_Group == RRM_RATE_LOW) {
    // One bit for each position, lowest bit first: position 10 is octet 1, bit 2.
    if (vp_Index < RRM_LR_POSITIONS) a_rrm_LrBitMap[vp_Index / 8] = static_cast<u8>(a_rrm_LrBitMap[vp_Index / 8] | 1u << (vp_Index % 8));
  } else if (vp_Group == 0 || vp_Group == 2) {
    if (vp_Index < RRM_HR_POSITIONS) a_rrm_HrBitMap[vp_Index / 8] = static_cast<u8>(a_rrm_HrBitMap[vp_Index / 8] | 1u << (vp_Index % 8));
  }
}

void Record(u8* pp_Group, u8* pp_Index, u8* pp_Slot, const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex) {
  rrm40_24UpdateLrHrBitMap(vp_Group, vp_RateIndex);
  *pp_Group = vp_Group;
  *pp_Index = vp_RateIndex;
  // The whole slot is filled first because the sets are later decoded over the full RRM_PSI_SIZE;
  // otherwise the tail of a longer, earlier block would be read behind a shorter one.
  std::memset(pp_Slot, 0x2B, RRM_PSI_SIZE);
  std::memcpy(pp_Slot, pp_Text, vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE});
}

// The bits of a block of vp_Size octets that may be read.
u32 Bits(u8 vp_Size) { return 8u * (vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE}); }

// CHANGE_MARK, INDEX and COUNT after the type and the page mode; false when
// the block is too short to hold them.
bool Header(const u8* pp_Text, u8 vp_Size, u8 vp_IndexBits, u8 vp_CountBits, u8* pp_Mark, u8* pp_Index,
            u8* pp_Count) {
  const u32 vl_Bits = Bits(vp_Size);
  // Type and page mode take 8 bits and the mark 2. With index and count, PSI2, PSI4 and PSI5 need
  // 16 bits and PSI3bis needs 18, so two octets are not enough for PSI3bis.
  if (vl_Bits < 10u + vp_IndexBits + vp_CountBits) return false;
  u32 off = 8;
  *pp_Mark = static_cast<u8>(rrm87_51GetBitsAndCheckOverflow(pp_Text, &off, 2, vl_Bits));
  *pp_Index = static_cast<u8>(rrm87_51GetBitsAndCheckOverflow(pp_Text, &off, vp_IndexBits, vl_Bits));
  *pp_Count = static_cast<u8>(rrm87_51GetBitsAndCheckOverflow(pp_Text, &off, vp_CountBits, vl_Bits));
  return true;
}

// Steps 2 and 4: one instance of PSI2, PSI3bis, PSI4 or PSI5; false when
// it is not recorded.
bool SaveInstance(u8 vp_Type, const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex) {
  const Set s = SetOf(vp_Type);
  const bool vl_Bis = vp_Type == RRM_PMT_PSI3BIS;
  u8 vl_Mark, vl_Index, vl_Count;
  if (!Header(pp_Text, vp_Size, vl_Bis ? 4 : 3, vl_Bis ? 4 : 3, &vl_Mark, &vl_Index, &vl_Count)) return false;
  // COUNT is the last index, so a larger index contradicts its own header. The second test keeps
  // the index inside the slot and rate arrays.
  if (vl_Index > vl_Count || vl_Index >= s.instances) return false;
  t_GprsSysInfoBit& r = s_rrm_SysInfoBit;
  // A new mark or count means the broadcast has changed, and instances of two versions must not be
  // mixed. The collection restarts with this block as its first instance; for PSI3bis, PSI3 has to
  // be received again as well.
  if (Any(s) && (vl_Mark != *s.change_mark || vl_Count != *s.count)) {
    Clear(s);
    if (vl_Bis) r.Psi3Rcv = 0;
  }
  // A set that still holds instances already agrees with this count, so the value can only change
  // when the set is empty or has just been restarted.
  if (!vl_Bis || !Any(s)) *s.count = vl_Count;
  *s.change_mark = vl_Mark;
  // A repeated instance is not counted twice, but its text and position are still refreshed below.
  if (!Held(s, vl_Index)) {
    Mark(s, vl_Index);
    ++*s.received;
  }
  // With a count of 2 the indexes run from 0 to 2, so the third distinct instance completes the
  // set.
  if (*s.received == *s.count + 1) {
    switch (vp_Type) {
      case RRM_PMT_PSI2: s_rrm_PsiRcvFlags.Psi2 = 1; break;
      case RRM_PMT_PSI4: s_rrm_PsiRcvFlags.Psi4 = 1; break;
      case RRM_PMT_PSI5: s_rrm_PsiRcvFlags.Psi5 = 1; break;
      default:
        // PSI3bis alone does not complete the set. If PSI3 arrives last, SavePsi3 raises the flag
        // instead.
        if (r.Psi3Rcv == 1) s_rrm_PsiRcvFlags.Psi3 = 1;
        break;
    }
  }
  // The flag may already be up at this point, but the text of the last instance is in its slot
  // before the caller can decode the set.
  Record(&s.rate_group[vl_Index], &s.rate_index[vl_Index], s.slots[vl_Index], pp_Text, vp_Size, vp_Group, vp_RateIndex);
  return true;
}

bool SavePsi3(const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex) {
  t_GprsSysInfoBit& r = s_rrm_SysInfoBit;
  const u32 vl_Bits = Bits(vp_Size);
  // 8 bits of type and page mode, 2 of change mark and 4 of PSI3bis count.
  if (vl_Bits < 14) return false;
  u32 off = 8;
  const u8 vl_Mark = static_cast<u8>(rrm87_51GetBitsAndCheckOverflow(pp_Text, &off, 2, vl_Bits));
  const u8 vl_BisCount = static_cast<u8>(rrm87_51GetBitsAndCheckOverflow(pp_Text, &off, 4, vl_Bits));
  // PSI3bis instances collected under another mark or count belong to a different version and are
  // dropped. With nothing held there is nothing to compare.
  if (r.Psi3Rcv != 0 || r.Psi3bisBitMap != 0) {
    if (vl_Mark != r.Psi3ChangeMark || vl_BisCount != r.Psi3bisCount) {
      r.Psi3bisBitMap = 0;
      r.Psi3bisNumRcv = 0;
    }
  }
  r.Psi3ChangeMark = vl_Mark;
  r.Psi3bisCount = vl_BisCount;
  r.Psi3Rcv = 1;
  // Covers the case where all PSI3bis instances came before PSI3: with a count of 1, two of them
  // must already be held.
  if (r.Psi3bisNumRcv == vl_BisCount + 1) s_rrm_PsiRcvFlags.Psi3 = 1;
  Record(&r.PSI3_RateGroup, &r.PSI3_RateIndex, r.a_Psi3, pp_Text, vp_Size, vp_Group, vp_RateIndex);
  return true;
}

}  // namespace

void rrm40_25SetAcqFlag(u8 vp_Flag) { v_rrm_AcqInProgress = vp_Flag; }

bool rrm40_91CanL1HandleDecodeReq() { return rrm_ActiveState() != s_rrm_Ptr || v_rrm_L1aNotYetInPtr == 0; }

void rrm40_88ResetLrHrBitMap() {
  std::memset(a_rrm_LrBitMap, 0, sizeof a_rrm_LrBitMap);
  std::memset(a_rrm_HrBitMap, 0, sizeof a_rrm_HrBitMap);
}

// Forgets what was received and where, and also whether PSI4 and PSI5 are expected, until the next
// PSI1 tells. Texts, counts and change marks stay; with empty bitmaps they are not compared and
// the next blocks overwrite them.
void rrm40_18ResetPsiRcvFlags() {
  s_rrm_PsiRcvFlags = {};
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  s.Psi2BitMap = s.Psi4BitMap = s.Psi5BitMap = 0;
  s.Psi3bisBitMap = 0;
  s.Psi2NumRcv = s.Psi3bisNumRcv = s.Psi4NumRcv = s.Psi5NumRcv = 0;
  s.Psi3Rcv = 0;
  rrm40_88ResetLrHrBitMap();
  std::memset(s.PSI2_RateGroup, 0, sizeof s.PSI2_RateGroup);
  std::memset(s.PSI2_RateIndex, 0, sizeof s.PSI2_RateIndex);
  s.PSI3_RateGroup = s.PSI3_RateIndex = 0;
  std::memset(s.PSI3bis_RateGroup, 0, sizeof s.PSI3bis_RateGroup);
  std::memset(s.PSI3bis_RateIndex, 0, sizeof s.PSI3bis_RateIndex);
  std::memset(s.PSI4_RateGroup, 0, sizeof s.PSI4_RateGroup);
  std::memset(s.PSI4_RateIndex, 0, sizeof s.PSI4_RateIndex);
  std::memset(s.PSI5_RateGroup, 0, sizeof s.PSI5_RateGroup);
  std::memset(s.PSI5_RateIndex, 0, sizeof s.PSI5_RateIndex);
}

void rrm40_62InitPartialAck() { v_rrm_PartialAcq.Psi2 = v_rrm_PartialAcq.Psi3 = v_rrm_PartialAcq.Psi4 = v_rrm_PartialAcq.Psi5 = 0; }

bool rrm40_17PsiCompleteAcqFinished() {
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // PSI4 and PSI5 are waited for only if PSI1 announced them.
  return f.Psi1 && f.Psi2 && f.Psi3 && (f.Psi4 || !f.Psi4ToBeRcv) && (f.Psi5 || !f.Psi5ToBeRcv);
}

u8 rrm40_56GetMessageType(const u8* pp_Block) {
  // The MAC header is one octet for payload type 01, two or three for 10.
  const u8 vl_Payload = pp_Block[0] >> 6;
  // No length is passed, so the block must hold at least four octets: a three-octet header puts
  // the message type at index 3. The rule must match rrm40_HeaderLength.
  u8 vl_Header = 1;
  if (vl_Payload == 2) vl_Header = (pp_Block[1] & 1) ? 3 : 2;
  // The type is the upper six bits and the page mode the lower two: 0xC6 gives 0x31, PSI1.
  return pp_Block[vl_Header] >> 2;
}

u8 rrm40_HeaderLength(const u8* pp_Block) {
  if ((pp_Block[0] >> 6) != 2) return 1;
  return (pp_Block[1] & 1) ? 3 : 2;
}

u8 rrm40_86GetMessageTypeForwardedPsi(const u8* pp_Text) { return pp_Text[0] >> 2; }

bool rrm40_20Psi1Rcv(u8 vp_Type) { return vp_Type == RRM_PMT_PSI1; }

u8 rrm40_21BsPccRel() {
  const u8 vl_Rel = s_rrm_PakDLinkMsg.s_Psi1Msg.s_PccchOrgParams.BsPccRel;
  // Only a value of 1 takes the PBCCH away from the camped cell; the field itself goes back to the
  // caller.
  if (vl_Rel == 1 && p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->PbcchPresentFlag = 0;
  return vl_Rel;
}

// PSI1 is decoded and applied at once, and its rate group and position are not used. The other
// types are only filed raw here and are decoded once their set is complete.
bool rrm40_15SavePsi(const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex) {
  if (vp_Size == 0) return false;
  const u8 vl_Type = pp_Text[0] >> 2;
  switch (vl_Type) {
    case RRM_PMT_PSI1: {
      if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, pp_Text, vp_Size) != 0) return false;
      const t_Psi1MsgType& m = s_rrm_PakDLinkMsg.s_Psi1Msg;
      // What to expect is updated on each decoded PSI1, even one that releases the PCCCH, because
      // the completion checks depend on it.
      s_rrm_PsiRcvFlags.Psi4ToBeRcv = m.s_GlobalPowerControlParams.IntMeasChanListAvail & 1;
      s_rrm_PsiRcvFlags.Psi5ToBeRcv = m.MeasurementOrder & 1;
      t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
      // A PSI1 announcing the release is kept as raw text only: its parameters are not stored and
      // it does not count as received.
      if (m.s_PccchOrgParams.BsPccRel == 0) {
        // Layer 1 gets the idle request only for the first PSI1 while the flag is down; repeats
        // refresh the stored values without ordering it again.
        if (!s_rrm_PsiRcvFlags.Psi1) {
          s_rrm_PsiRcvFlags.Psi1 = 1;
          rrm40_30StorePsi1();
          rrm80_20NMOChangeIndNeeded(1);
          rrm71_03CrePackIdle52Req(1, 0);
        } else {
          rrm40_30StorePsi1();
          rrm80_20NMOChangeIndNeeded(1);
        }
      }
      std::memset(s.a_Psi1, 0x2B, RRM_PSI_SIZE);
      std::memcpy(s.a_Psi1, pp_Text, vp_Size < RRM_PSI_SIZE ? vp_Size : u8{RRM_PSI_SIZE});
      return true;
    }
    case RRM_PMT_PSI2:
    case RRM_PMT_PSI4:
    case RRM_PMT_PSI5:
    case RRM_PMT_PSI3BIS: return SaveInstance(vl_Type, pp_Text, vp_Size, vp_Group, vp_RateIndex);
    case RRM_PMT_PSI3: return SavePsi3(pp_Text, vp_Size, vp_Group, vp_RateIndex);
    default: return false;
  }
}

// Marks a PSI type for re-acquisition: its known positions for layer 1,
// its collection and its flag cleared.
void rrm40_94UpdateIndexGroup(u8 vp_Kind) {
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  // Takes the first vp_Received entries as the known ones, which fits a complete set: with 3 of 8
  // received, entries 0 to 2 are marked for layer 1 and 3 to 7 become RRM_RATE_UNUSED.
  auto positions = [](u8* pp_Group, u8* pp_Index, u8 vp_Received, u8 vp_Size) {
    for (u8 i = 0; i < vp_Size; ++i) {
      if (i < vp_Received) {
        rrm40_24UpdateLrHrBitMap(pp_Group[i], pp_Index[i]);
      } else {
        pp_Group[i] = pp_Index[i] = RRM_RATE_UNUSED;
      }
    }
  };
  switch (vp_Kind) {
    case 2:
      v_rrm_PartialAcq.Psi2 = 1;
      // Must come before Psi2NumRcv is cleared; with a zero there, every position would be
      // discarded instead of marked. The same order holds for the other kinds.
      positions(s.PSI2_RateGroup, s.PSI2_RateIndex, s.Psi2NumRcv, RRM_PSI2_INST);
      s.Psi2BitMap = 0;
      s.Psi2NumRcv = 0;
      s_rrm_PsiRcvFlags.Psi2 = 0;
      break;
    case 3:
      v_rrm_PartialAcq.Psi3 = 1;
      // PSI3 is a single block with its own position, so it is marked apart from the PSI3bis
      // table.
      rrm40_24UpdateLrHrBitMap(s.PSI3_RateGroup, s.PSI3_RateIndex);
      positions(s.PSI3bis_RateGroup, s.PSI3bis_RateIndex, s.Psi3bisNumRcv, RRM_PSI3BIS_INST);
      s.Psi3bisBitMap = 0;
      s.Psi3bisNumRcv = 0;
      s.Psi3Rcv = 0;
      s_rrm_PsiRcvFlags.Psi3 = 0;
      break;
    case 4:
      v_rrm_PartialAcq.Psi4 = 1;
      positions(s.PSI4_RateGroup, s.PSI4_RateIndex, s.Psi4NumRcv, RRM_PSI45_INST);
      s.Psi4BitMap = 0;
      s.Psi4NumRcv = 0;
      s_rrm_PsiRcvFlags.Psi4 = 0;
      break;
    case 5:
      v_rrm_PartialAcq.Psi5 = 1;
      positions(s.PSI5_RateGroup, s.PSI5_RateIndex, s.Psi5NumRcv, RRM_PSI45_INST);
      s.Psi5BitMap = 0;
      s.Psi5NumRcv = 0;
      s_rrm_PsiRcvFlags.Psi5 = 0;
      break;
    default: break;
  }
}

void rrm40_82UpdatePsiRcvFlags() {
  const t_Psi1MsgType& m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  s_rrm_PsiRcvFlags.Psi1 = 1;
  s_rrm_PsiRcvFlags.Psi4ToBeRcv = m.s_GlobalPowerControlParams.IntMeasChanListAvail & 1;
  s_rrm_PsiRcvFlags.Psi5ToBeRcv = m.MeasurementOrder & 1;
}

// The mark counts modulo 8: from 7 to 1 is a step of 2 and gives true, from 7 to 0 is a step of 1.
// A step back, such as 3 to 2, comes out as 7 and also counts as more than one.
bool rrm40_57PbcchChMkIncMoreOne(u8 vp_New) { return ((vp_New - v_rrm_PbcchChangeMark) & 7) >= 2; }
bool rrm40_58PbcchChMkIncOne(u8 vp_New) { return ((vp_New - v_rrm_PbcchChangeMark) & 7) == 1; }

// Starts a partial acquisition for the PSI_CHANGE_FIELD of the PSI1 just
// decoded.
void rrm40_59PrepareforPartialAcq() {
  const t_Psi1MsgType m = s_rrm_PakDLinkMsg.s_Psi1Msg;
  T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // During a running acquisition the bitmaps are kept, so positions still awaited stay marked and
  // the new ones are added.
  if (m.PsiChangeField != 0 && v_rrm_AcqInProgress == RRM_ACQ_NONE) rrm40_88ResetLrHrBitMap();
  u8 vl_What = 1;  // marked positions
  switch (m.PsiChangeField) {
    // No particular type is named, so all sets are read again. If an announced PSI4 or PSI5 set is
    // still incomplete, its positions are not all known, and layer 1 is not limited to marked
    // ones.
    case 0:
      rrm40_82UpdatePsiRcvFlags();
      if ((f.Psi4 || !f.Psi4ToBeRcv) && (f.Psi5 || !f.Psi5ToBeRcv)) {
        if (f.Psi4ToBeRcv) rrm40_94UpdateIndexGroup(4);
        if (f.Psi5ToBeRcv) rrm40_94UpdateIndexGroup(5);
        rrm40_94UpdateIndexGroup(2);
        rrm40_94UpdateIndexGroup(3);
      } else {
        rrm40_94UpdateIndexGroup(2);
        rrm40_94UpdateIndexGroup(3);
        // Must follow the two calls above, since they set bits for PSI2 and PSI3 that the
        // unrestricted request does not use.
        rrm40_88ResetLrHrBitMap();
        vl_What = 0;
      }
      break;
    case 2: rrm40_94UpdateIndexGroup(2); break;
    case 3: rrm40_94UpdateIndexGroup(3); break;
    case 4: rrm40_94UpdateIndexGroup(4); break;
    case 5:
      // Refreshed from this PSI1 before the set is cleared, so that the completion checks know
      // whether PSI5 is still sent.
      f.Psi5ToBeRcv = m.MeasurementOrder & 1;
      rrm40_94UpdateIndexGroup(5);
      break;
    default: break;
  }
  rrm40_25SetAcqFlag(RRM_ACQ_PSI);
  // The acquisition counts as started even if layer 1 cannot take the order yet; the marks and
  // bitmaps stay in place for a later request.
  if (rrm40_91CanL1HandleDecodeReq()) {
    v_rrm_PsiOnPbcch = 3;
    rrm71_06CrePackPsiDecodeReq(3, vl_What);
  }
}

void rrm40_77PrepareforCompleteAcq() {
  // The calls below only add bits, so old positions have to go first.
  rrm40_88ResetLrHrBitMap();
  // Sets the two expectation flags tested next, from the PSI1 in the decoder buffer.
  rrm40_82UpdatePsiRcvFlags();
  if (s_rrm_PsiRcvFlags.Psi4ToBeRcv) rrm40_94UpdateIndexGroup(4);
  if (s_rrm_PsiRcvFlags.Psi5ToBeRcv) rrm40_94UpdateIndexGroup(5);
  rrm40_94UpdateIndexGroup(2);
  rrm40_94UpdateIndexGroup(3);
  rrm40_25SetAcqFlag(RRM_ACQ_PSI);
  rrm71_06CrePackPsiDecodeReq(3, 1);
}

// Records a block of a type being re-acquired; a set it completes is
// stored again from the raw copies. The types completed by this block.
u8 rrm40_60ProcessPartialAcq(const u8* pp_Text, u8 vp_Size, u8 vp_Group, u8 vp_RateIndex) {
  // The first octet is read before any size check, so the text must not be empty.
  const u8 vl_Type = pp_Text[0] >> 2;
  const T_rrm_PsiRcvFlags& p = v_rrm_PartialAcq;
  // PSI3bis blocks run under the PSI3 mark. PSI1 is not part of a partial acquisition and gives 0
  // here.
  const bool vl_Marked = (vl_Type == RRM_PMT_PSI2 && p.Psi2) || ((vl_Type == RRM_PMT_PSI3 || vl_Type == RRM_PMT_PSI3BIS) && p.Psi3) ||
                         (vl_Type == RRM_PMT_PSI4 && p.Psi4) || (vl_Type == RRM_PMT_PSI5 && p.Psi5);
  if (!vl_Marked) return 0;
  // The flags from before the block show which set this block completes; a repeat for a set that
  // is already full stores nothing again.
  const T_rrm_PsiRcvFlags vl_Before = s_rrm_PsiRcvFlags;
  if (!rrm40_15SavePsi(pp_Text, vp_Size, vp_Group, vp_RateIndex)) return 0;
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  u8 vl_Done = 0;
  if (p.Psi2 && !vl_Before.Psi2 && s_rrm_PsiRcvFlags.Psi2) {
    // Kept for comparison, because storing PSI2 may change them; RrActInd goes out only if one of
    // them differs afterwards.
    const u8 vl_Rac = v_rrm_Rac, vl_Att = v_rrm_Attach;
    rrm40_ClearPsi2Tables();
    s_rrm_PccchDesc.NumEntries = 0;
    // Psi2Count is the last index, hence the <=; the second condition bounds it to the array. An
    // instance that fails to decode is skipped and the set still counts as done.
    for (u8 i = 0; i <= s.Psi2Count && i < RRM_PSI2_INST; ++i) {
      if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI2, s.a_Psi2[i], RRM_PSI_SIZE) == 0) rrm40_31StorePsi2();
    }
    // Runs between filling and emptying the tables, while the entries of all instances are
    // present.
    rrm40_28UpdateMa();
    rrm40_ClearPsi2Tables();
    if (vl_Rac != v_rrm_Rac || vl_Att != v_rrm_Attach) {
      rrm54_04CreRrActInd();
      rrm51_04PutMessageBuffer();
    }
    vl_Done |= 0x02;
  }
  if (p.Psi3 && !vl_Before.Psi3 && s_rrm_PsiRcvFlags.Psi3) {
    if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI3, s.a_Psi3, RRM_PSI_SIZE) == 0) rrm40_32StorePsi3();
    vl_Done |= 0x04;
  }
  if (p.Psi4 && !vl_Before.Psi4 && s_rrm_PsiRcvFlags.Psi4) {
    // Emptied once before the loop, so the list is built only from the instances of the new set.
    s_rrm_Psi4Msg.ChannelListLength = 0;
    for (u8 i = 0; i <= s.Psi4Count && i < RRM_PSI45_INST; ++i) {
      if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI4, s.a_Psi4[i], RRM_PSI_SIZE) == 0) rrm40_34StorePsi4();
    }
    vl_Done |= 0x08;
  }
  if (p.Psi5 && !vl_Before.Psi5 && s_rrm_PsiRcvFlags.Psi5) {
    s_rrm_Psi5Msg.NcMeasFlag = s_rrm_Psi5Msg.ExtMeasFlag = 0;
    s_rrm_Psi5Msg.s_rrm_ExtParamStruct.NumExtFreq = 0;
    for (u8 i = 0; i <= s.Psi5Count && i < RRM_PSI45_INST; ++i) {
      if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI5, s.a_Psi5[i], RRM_PSI_SIZE) == 0) rrm40_35StorePsi5();
    }
    vl_Done |= 0x10;
  }
  // A block raises only the flag of its own type, so at most one bit is set; 0 means that no set
  // was completed.
  return vl_Done;
}

// The three copies belong together: the flags describe the raw store saved with them, and
// rrm40_68RestoreOldPsi puts all three back.
void rrm40_67CpyOldPsiInfo() {
  s_rrm_SysInfoBit_old = s_rrm_SysInfoBit;
  s_rrm_CellChannelDescBackup = s_rrm_CellChannelDesc;
  v_rrm_PsiRcvFlags_old = s_rrm_PsiRcvFlags;
}

void rrm40_68RestoreOldPsi() {
  // Needs an earlier rrm40_67CpyOldPsiInfo. The raw data and flags come back first, because the
  // steps below work from them.
  s_rrm_SysInfoBit = s_rrm_SysInfoBit_old;
  s_rrm_CellChannelDesc = s_rrm_CellChannelDescBackup;
  s_rrm_PsiRcvFlags = v_rrm_PsiRcvFlags_old;
  if (p_rrm_CampedCellPtr != nullptr) p_rrm_CampedCellPtr->PbcchPresentFlag = 1;
  rrm40_19UpdateGlobalData();
  rrm80_20NMOChangeIndNeeded(1);
  rrm83_04SetMeasModeForNewCell();
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // PSI4 and PSI5 are applied only if the old cell announced them and their sets were complete
  // when saved.
  if (f.Psi4ToBeRcv && f.Psi4) rr44_01ProcessPSI4();
  if (f.Psi5ToBeRcv && f.Psi5) rr44_02ProcessPSI5();
  rrm40_53UpdateBalist();
  // An activation request still open is answered with the confirmation; otherwise the return to
  // the old cell is reported as an indication.
  if (v_rrm_ActReqReceived) {
    rrm_SendActCnf();
  } else {
    rrm_SendActInd();
  }
}

void rrm40_75RLM_DW_FORWARD_PRACH_IND(const u8* pp_Text) {
  // A text that does not decode leaves the stored PRACH parameters as they were. The full length
  // of the indication is read, so the text must be that long.
  if (rrm85_01Csn1InitMsgDecode(RRM_CSN_PRACH, pp_Text, sizeof(t_rld_ForwardPrachInd)) != 0) return;
  rrm40_37StorePrachControlParams();
}

// PRACH parameters from a downlink control block, where RR takes them; in
// transfer MAC hears of the persistence levels.
RRM_HANDLER(rr01_30All_RLM_DW_FORWARD_PRACH_IND) {
  rrm_Take(pp_Object);
  const t_OperationDescriptor* st = rrm_ActiveState();
  if (st != s_rrm_Ptr && st != s_rrm_I52 && st != s_rrm_Wae && st != s_rrm_Psa && st != s_rrm_Wl0) return nullptr;
  u8 vl_Old[4];
  // Copied before the new parameters overwrite the levels, so that the MAC request below can be
  // given both old and new.
  std::memcpy(vl_Old, v_rrm_PrachPersistenceLevel, sizeof vl_Old);
  rrm40_75RLM_DW_FORWARD_PRACH_IND(rrm_BodyAs<const t_rld_ForwardPrachInd>(p_rrm_InFsmMsgPtr)->a_PacketPrachParametersInformation);
  if (st == s_rrm_Ptr) rrm70_12CreUpdatePersistenceLevelReq(vl_Old, v_rrm_PrachPersistenceLevel);
  return nullptr;
}

// Marks again only what is still missing from the types being re-acquired. It adds to the bitmaps
// without clearing them.
void rrm40_93UpdateLrHrBitmapWithPartialAcqInfo() {
  const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  auto missing = [](const u8* pp_Group, const u8* pp_Index, u32 vp_Held, u8 vp_Count, u8 vp_Size) {
    for (u8 i = 0; i <= vp_Count && i < vp_Size; ++i) {
      // With a count of 2 and instances 0 and 2 held (binary 101), only the position of instance 1
      // is marked. Instances with no known position are left out.
      if (!((vp_Held >> i) & 1) && pp_Group[i] != RRM_RATE_UNUSED) rrm40_24UpdateLrHrBitMap(pp_Group[i], pp_Index[i]);
    }
  };
  if (v_rrm_PartialAcq.Psi2) missing(s.PSI2_RateGroup, s.PSI2_RateIndex, s.Psi2BitMap, s.Psi2Count, RRM_PSI2_INST);
  if (v_rrm_PartialAcq.Psi3) {
    if (s.Psi3Rcv == 0) rrm40_24UpdateLrHrBitMap(s.PSI3_RateGroup, s.PSI3_RateIndex);
    missing(s.PSI3bis_RateGroup, s.PSI3bis_RateIndex, s.Psi3bisBitMap, s.Psi3bisCount, RRM_PSI3BIS_INST);
  }
  if (v_rrm_PartialAcq.Psi4) missing(s.PSI4_RateGroup, s.PSI4_RateIndex, s.Psi4BitMap, s.Psi4Count, RRM_PSI45_INST);
  if (v_rrm_PartialAcq.Psi5) missing(s.PSI5_RateGroup, s.PSI5_RateIndex, s.Psi5BitMap, s.Psi5Count, RRM_PSI45_INST);
}

void rrm40_StartPsiTimers() {
  rrm51_09StartTimer(T_PSI_1_13);
  rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  v_rrm_PSI_1_13_RECEIPT = 1;
}

bool rrm40_Psi45Pending() {
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  return (f.Psi4ToBeRcv && !f.Psi4) || (f.Psi5ToBeRcv && !f.Psi5);
}

void rrm40_Idle52ForMissingPsi45() {
  if (!rrm40_Psi45Pending()) {
    rrm71_03CrePackIdle52Req(2, 1);
    return;
  }
  const T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  rrm40_25SetAcqFlag(RRM_ACQ_PSI);
  // Without these marks rrm40_60ProcessPartialAcq would ignore the PSI4 and PSI5 blocks. The
  // collections are not emptied, so instances already held still count towards the set.
  v_rrm_PartialAcq.Psi4 = f.Psi4ToBeRcv && !f.Psi4;
  v_rrm_PartialAcq.Psi5 = f.Psi5ToBeRcv && !f.Psi5;
  rrm71_03CrePackIdle52Req(2, 2);
}
