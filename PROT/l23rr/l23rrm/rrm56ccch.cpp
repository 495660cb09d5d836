// Messages on the CCCH addressed to the handset: paging requests of types
// 1, 2 and 3 matched against its identities, and immediate assignments
// (and rejects) matched against its channel requests.
#include <cstring>

#include "rrm0int.h"
#include "rrm30ptr.h"

u8 v_rrm_PagingForPacket;

namespace {

enum : u8 {
  PAGING_1 = 0x21, PAGING_2 = 0x22, PAGING_3 = 0x24,
  IMM_ASS = 0x3F, IMM_ASS_EXT = 0x39, IMM_ASS_REJ = 0x3A,
  IEI_MOBILE_ID = 0x17, IEI_STARTING_TIME = 0x7C, FILL = 0x2B, BLOCK = 23,
};

const u8* Block() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr)->Data; }

// A TMSI of a paging type 2 or 3: the TMSI, else the P-TMSI (packet).
bool TmsiForUs(const u8* pp_Tmsi) {
  if (rrm60_02CompareTmsi(pp_Tmsi)) return true;
  if (!rrm42_09ComparePtmsi(pp_Tmsi)) return false;
  v_rrm_PagingForPacket = 1;
  return true;
}

// A mobile identity (LV at octet vp_At) that names us.
bool IdentityForUs(const u8* d, u8 vp_At) {
  // The identity's length octet and value must lie in the block.
  if (vp_At >= BLOCK || vp_At + 1u + d[vp_At] > BLOCK) return false;
  u8 vl_Ptmsi = 0;
  if (!rrm60_01CompareImsi(d + vp_At, &vl_Ptmsi)) return false;
  if (vl_Ptmsi) v_rrm_PagingForPacket = 1;
  return true;
}

void ChannelNeeded(u8 vp_Value) { s_rrm_Assign.channel_description.channel_type = vp_Value & 3; }

// Channel needed of identities 3 and 4 in the first rest octet.
u8 RestChannelNeeded(u8 vp_Rest, u8 vp_Shift) { return vp_Rest & 0x80 ? (vp_Rest >> vp_Shift) & 3 : 0; }

}  // namespace

bool rrm56_30OurPaging() {
  const u8* d = Block();
  v_rrm_PagingForPacket = 0;
  switch (d[2]) {
    case PAGING_1: {
      u8 vl_Packet1 = 0, vl_Packet2 = 0;
      rrm42_10Csn1DecodePagingReq1(d, &vl_Packet1, &vl_Packet2);
      if (IdentityForUs(d, 4)) {
        ChannelNeeded(d[3] >> 4);
        v_rrm_PagingForPacket |= vl_Packet1;
        return true;
      }
      const u32 vl_Second = 5u + d[4];
      if (vl_Second + 1 < BLOCK && d[vl_Second] == IEI_MOBILE_ID && IdentityForUs(d, static_cast<u8>(vl_Second + 1))) {
        ChannelNeeded(d[3] >> 6);
        v_rrm_PagingForPacket |= vl_Packet2;
        return true;
      }
      return false;
    }
    case PAGING_2: {
      for (u8 i = 0; i < 2; ++i) {
        if (TmsiForUs(d + 4 + 4 * i)) {
          ChannelNeeded(d[3] >> (4 + 2 * i));
          return true;
        }
      }
      if (d[12] == IEI_MOBILE_ID && IdentityForUs(d, 13)) {
        const u32 vl_Rest = 14u + d[13];
        ChannelNeeded(vl_Rest < BLOCK ? RestChannelNeeded(d[vl_Rest], 5) : 0);
        u8 vl_Packet3 = 0;
        rrm42_11Csn1DecodePagingReq2(d, &vl_Packet3);
        v_rrm_PagingForPacket |= vl_Packet3;
        return true;
      }
      return false;
    }
    case PAGING_3:
      for (u8 i = 0; i < 4; ++i) {
        if (!TmsiForUs(d + 4 + 4 * i)) continue;
        ChannelNeeded(i < 2 ? d[3] >> (4 + 2 * i) : RestChannelNeeded(d[20], i == 2 ? 5 : 3));
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool rrm59_01CheckComplete() {
  const T_assign_data& a = s_rrm_Assign;
  return !a.channel_description.hopping_chan || a.ma.rf_chan_cnt != 0;
}

bool rrm59_02CompareReqReference(const u8* pp_Reference) {
  const u8 n = s_rrm_Access.ra_retrans_counter < 3 ? s_rrm_Access.ra_retrans_counter : 3;
  for (u8 i = 0; i < n; ++i) {
    if (std::memcmp(s_rrm_Access.request_reference[i], pp_Reference, 3) == 0) return true;
  }
  return false;
}

void rrm56_55SaveImmAssCmdMessage(const u8* pp_Msg, u8 vp_IndexChanDesc, u8 vp_IndexTimAdv) {
  T_assign_data& a = s_rrm_Assign;
  rrm56_14ConvChannelDescription(pp_Msg + vp_IndexChanDesc, &a.channel_description);
  a.timing_advance = pp_Msg[vp_IndexTimAdv] & 0x3F;
  a.txpwr = p_rrm_CampedCellPtr != nullptr ? p_rrm_CampedCellPtr->ms_txpwr_max_cch & 0x1F : 0;
  a.channel_mode = 0;
  a.ho_access = 0;
  a.sync_ind = 4;
  a.ciph_mode = RRM_CIPH_KEEP;
}

namespace {

// The mobile allocation (length at vp_At) and an optional starting time
// after it; false when they run past the block.
bool AllocationAndTime(const u8* d, u8 vp_At, u8* pp_After) {
  if (vp_At >= BLOCK || vp_At + 1u + d[vp_At] > BLOCK) return false;
  T_assign_data& a = s_rrm_Assign;
  a.ma.rf_chan_cnt = 0;
  if (a.channel_description.hopping_chan && d[vp_At] != 0) {
    rrm56_17ConvMobileAllocation(d[vp_At], d + vp_At + 1, &a.ma);
  }
  u8 vl_Next = static_cast<u8>(vp_At + 1 + d[vp_At]);
  a.starting_time.start_time_present = 0;
  if (vl_Next + 2 < BLOCK && d[vl_Next] == IEI_STARTING_TIME) {
    rrm56_18ConvStartingTime(d + vl_Next + 1);
    vl_Next = static_cast<u8>(vl_Next + 3);
  }
  *pp_After = vl_Next;
  return true;
}

// Frequency parameters before time in the rest octets of an immediate
// assignment with a starting time on a hopping channel.
void BeforeTime(const u8* d, u8 vp_At) {
  T_assign_data& a = s_rrm_Assign;
  a.before_channel_present = 0;
  if (!a.starting_time.start_time_present || !a.channel_description.hopping_chan || vp_At + 1 >= BLOCK) return;
  const u8 vl_Length = d[vp_At] & 0x3F;
  if (d[vp_At] == FILL || vl_Length == 0 || d[vp_At + 1] >= 64) return;
  if (vp_At + 1u + vl_Length > BLOCK) return;  // runs past the block
  a.before_channel_present = 1;
  a.before_channel_desc = a.channel_description;
  a.before_channel_desc.maio = d[vp_At + 1];
  rrm56_17ConvMobileAllocation(static_cast<u8>(vl_Length - 1), d + vp_At + 2, &a.before_ma);
}

}  // namespace

namespace {

bool AssignmentForUs() {
  const u8* d = Block();
  T_assign_data& a = s_rrm_Assign;
  u8 vl_After = 0;
  switch (d[2]) {
    case IMM_ASS_EXT: {
      u8 vl_Desc = 0, vl_Ta = 0;
      if (rrm59_02CompareReqReference(d + 7)) {
        vl_Desc = 4;
        vl_Ta = 10;
      } else if (rrm59_02CompareReqReference(d + 14)) {
        vl_Desc = 11;
        vl_Ta = 17;
      } else {
        return false;
      }
      rrm56_55SaveImmAssCmdMessage(d, vl_Desc, vl_Ta);
      if (!AllocationAndTime(d, 18, &vl_After)) return false;
      a.before_channel_present = 0;
      break;
    }
    case IMM_ASS:
      if (!rrm59_02CompareReqReference(d + 7)) return false;
      rrm56_55SaveImmAssCmdMessage(d, 4, 10);
      if (!AllocationAndTime(d, 11, &vl_After)) return false;
      BeforeTime(d, vl_After);
      break;
    case IMM_ASS_REJ:
      if (rrm_Flag(RRM_ASSIGN_REJ_RECEIVED)) return false;
      for (int i = 3; i >= 0; --i) {
        const u8 vl_At = static_cast<u8>(4 + 4 * i);
        if (!rrm59_02CompareReqReference(d + vl_At)) continue;
        v_rrm_WaitIndicationTime = d[vl_At + 3];
        rrm_SetFlag(RRM_ASSIGN_REJ_RECEIVED);
        v_rrm_MaxRetransLevel = 255;
        return true;
      }
      return false;
    default:
      return false;
  }
  if (!rrm59_01CheckComplete()) return false;
  v_rrm_MaxRetransLevel = 255;
  return true;
}

}  // namespace

bool rrm56_28ImmediateAssignForUs() {
  // An assignment that turns out not to be for us leaves the record as it was.
  const T_assign_data sl_Before = s_rrm_Assign;
  if (AssignmentForUs()) return true;
  s_rrm_Assign = sl_Before;
  return false;
}
