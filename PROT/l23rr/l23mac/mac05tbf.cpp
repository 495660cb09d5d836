// MAC's library: the starting time to configure and the storing of decoded
// assignments into the TBF records.
#include <cstring>

#include "mac0int.h"

// Merges decoded assignments into three shared records: the uplink TBF, the downlink TBF and the
// values common to both. A field holding 0xFF was, as a rule, not in the message and leaves the
// known value standing, while a TFI or timeslot set that differs from the stored one also raises a
// change flag. Each of the three savers reads v_PollingExecTime to settle the starting time, so
// that field must be right before the call. Each returns whether the current mobile allocation has
// frequencies to configure.
t_mac_PacketDownlinkAssignment s_mac_DownAssignment;

namespace {

void StoreGammas(const u8* ap_Gamma) {
  for (u8 i = 0; i < 8; ++i) {
    // Timeslots the message leaves out keep their earlier gamma, so the array gathers values over
    // several assignments.
    if (ap_Gamma[i] != 0xFF) s_mac_UpAndDwTbf.a_Gamma[i] = ap_Gamma[i];
  }
}

// An uplink timeslot the assignment gives no gamma (a timeslot allocation
// without power control) takes the one the mobile already knows.
void FillUplinkGammas(const u8* ap_Gamma) {
  const u8 vl_Known = mac05_KnownGamma(ap_Gamma);
  if (vl_Known == 0xFF) return;
  u8* g = s_mac_UpAndDwTbf.a_Gamma;
  // Read from the record, not from the message: the new uplink timeslots and the message's own
  // gammas must be stored before this runs. With 0x30 allocated and only 5 known, timeslots 2 and
  // 3 get 5 if they have none.
  const u8 vl_Up = s_mac_UplinkTbf.v_TimeslotAllocUp;
  for (u8 i = 0; i < 8; ++i) {
    if ((vl_Up & ar_mac_TimeslotAlloc[i]) != 0 && g[i] == 0xFF) g[i] = vl_Known;
  }
}

// The allocation after the starting time becomes the current one; 15 goes
// through slot 7, another number is taken from its slot.
void StoreCurrentMa(const t_mac_MobileAllocation& rp_Ma) {
  t_mac_MobileAllocation& rl_Current = s_mac_UpAndDwTbf.s_CurrentMa;
  // No allocation in the message: the current one goes on, v_Maio included.
  if (rp_Ma.v_MaNumber == 0xFF) return;
  if (rp_Ma.v_MaNumber == MAC_MA_DIRECT) {
    s_mac_CellInfo.a_MobileAllocations[MAC_NB_MA_SLOT - 1] = rp_Ma;
    rl_Current = rp_Ma;
    return;
  }
  if (mac05_12GetMobileAllocFromMaNumber(&rl_Current, rp_Ma.v_MaNumber) == nullptr) {
    // An unknown number must not leave an earlier number standing as if it had been found.
    rl_Current.v_MaNumber = 0xFF;
  }
  // v_Maio belongs to this assignment and not to the stored slot, so it is written after the
  // lookup has been given rl_Current.
  rl_Current.v_Maio = rp_Ma.v_Maio;
}

// A frequency count of 0xFF means that no frequencies are known, which the savers hand to their
// caller as MAC_DEC_FREQ.
u8 CurrentMaUsable() { return s_mac_UpAndDwTbf.s_CurrentMa.v_NbFreq != 0xFF ? 1 : MAC_DEC_FREQ; }

void StoreFixed(const t_mac_FixedAllocUp& rp_Fixed) {
  t_mac_UplinkFixedAllocForRlc& f = s_mac_UplinkTbf.s_UplinkFixedAllocForRlc;
  f.v_BBP = rp_Fixed.v_BBP;
  f.v_FinalAlloc = rp_Fixed.v_FinalAlloc;
  f.v_BitmapLength = rp_Fixed.v_BitmapLength;
  std::memcpy(f.a_AllocBitmap, rp_Fixed.a_AllocBitmap, sizeof f.a_AllocBitmap);
}

void StoreUpTfi(u8 vp_Tfi) {
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  if (vp_Tfi == 0xFF) return;
  // Only a known TFI can change: from 0xFF to 5 raises no flag, from 5 to 9 does, and a repeated 5
  // does nothing.
  if (u.v_UpTfi != 0xFF && u.v_UpTfi != vp_Tfi) u.v_Flags |= MAC_UP_TFI_CHANGE;
  u.v_UpTfi = vp_Tfi;
}

void StoreDynamic(const t_mac_DynAllocUp& rp_Dyn, bool vp_OnlyNewBitmap) {
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  u.v_UsfGranularity = rp_Dyn.v_UsfGranularity;
  std::memcpy(u.a_Usf, rp_Dyn.a_Usf, sizeof u.a_Usf);
  StoreUpTfi(rp_Dyn.v_Tfi);
  // With vp_OnlyNewBitmap a bitmap of 0xFF means not given and the stored timeslots stay; without
  // it the value is taken as it comes. As a reset leaves the bitmap at 0, the first allocation
  // raises the change flag too.
  if ((!vp_OnlyNewBitmap || rp_Dyn.v_TimeslotAllocation != 0xFF) &&
      rp_Dyn.v_TimeslotAllocation != u.v_TimeslotAllocUp) {
    u.v_Flags |= MAC_UP_TIMESLOT_ALLOC_CHANGE;
    u.v_TimeslotAllocUp = rp_Dyn.v_TimeslotAllocation;
  }
  u.v_NbBlocksGranted = rp_Dyn.v_NbBlocksGranted;
  u.v_TbfType = rp_Dyn.v_NbBlocksGranted != 0 ? 1 : 0;
}

}  // namespace

u16 mac05_26ComputeStartingTime(u16 vp_MessageStartingTime, u32 vp_PollingExecTime, u8, u8) {
  // Without a poll there is nothing to wait for, and the message's time goes back as it is,
  // MAC_NO_TIME included.
  if (vp_PollingExecTime == MAC_NOT_POLLED) return vp_MessageStartingTime;
  // The upper 16 bits carry the frame number; the lower half plays no part here.
  const u32 f = (vp_PollingExecTime >> 16) % MAC_FN_MODULO;
  // Later than f on the wrapping reduced frame number: within the 32024
  // frames ahead that a starting time may lie.
  if (vp_MessageStartingTime != MAC_NO_TIME) {
    // The modulus is added before f is taken away so that the unsigned difference cannot go below
    // zero.
    const u32 d = (vp_MessageStartingTime % MAC_FN_MODULO + MAC_FN_MODULO - f) % MAC_FN_MODULO;
    if (d != 0 && d < MAC_FN_FUTURE) return vp_MessageStartingTime;
  }
  // No time given, or one not after the poll: eight frames past f are used. A starting time of 100
  // with f at 100 gives d = 0 and so 108, and an f three short of the modulus wraps to 5.
  return static_cast<u16>((f + 8) % MAC_FN_MODULO);
}

u8 mac05_09SaveUplinkTbfInfo(const t_mac_PacketUplinkAssignment* pp_PUA) {
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  const t_mac_PacketUplinkAssignment& a = *pp_PUA;
  switch (a.v_AllocType) {
    case MAC_ALLOC_FIXED: {
      const t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
      StoreUpTfi(f.v_Tfi);
      u.v_TimeslotAllocUp = f.v_TimeslotAllocation;
      // For a fixed allocation the flag follows the control timeslot, and only when an earlier one
      // is known.
      if (u.v_DwCtrlTimeslot != 0xFF && u.v_DwCtrlTimeslot != f.v_DwCtrlTimeslot) {
        u.v_Flags |= MAC_UP_TIMESLOT_ALLOC_CHANGE;
      }
      u.v_DwCtrlTimeslot = f.v_DwCtrlTimeslot;
      StoreFixed(f);
      break;
    }
    case MAC_ALLOC_DYNAMIC:
    case MAC_ALLOC_EXT_DYNAMIC:
      StoreDynamic(a.u_UpAlloc.s_DynAlloc, false);
      break;
    case MAC_ALLOC_SINGLE:
      // The message gives a timeslot number, stored as its bit: 3 becomes 0x10. From 8 up, 0xFF
      // included, the stored timeslots stay.
      if (a.u_UpAlloc.s_SingleAlloc.v_Timeslot < 8) {
        u.v_TimeslotAllocUp = ar_mac_TimeslotAlloc[a.u_UpAlloc.s_SingleAlloc.v_Timeslot];
      }
      break;
    default:
      break;
  }
  r.v_StartingTime = mac05_26ComputeStartingTime(a.v_StartingTime, r.v_PollingExecTime, 0xFF, 0xFF);
  u.v_DataCs = a.v_DataCs;
  u.v_TlliCs = a.v_TlliCs;
  // Copied whole, where the other two savers keep the old values if v_P0 is 0xFF.
  r.s_BtsDownPowerControl = a.s_BtsDownPowerControl;
  StoreGammas(a.a_Gamma);
  FillUplinkGammas(a.a_Gamma);
  const t_mac_PacketTimingAdvance& ta = a.s_PacketTimingAdvance;
  if (ta.v_Value != 0xFF) r.s_TimingAdvance.v_TimingAdvValue = ta.v_Value;
  // The index has a meaning only with its timeslot, so the two are replaced together.
  if (ta.v_Index != 0xFF) {
    r.s_TimingAdvance.v_UplinkTAIndex = ta.v_Index;
    r.s_TimingAdvance.v_UplinkTATimeslotNumber = ta.v_TimeslotNumber;
  }
  if (a.v_Alpha != 0xFF) r.s_GlobalPowCtrlParam.v_Alpha = a.v_Alpha;
  if (a.v_Tsc != 0xFF) r.v_Tsc = a.v_Tsc;
  r.v_MacMode = a.v_AllocType;
  StoreCurrentMa(a.s_MobileAllocationAT);
  if (a.s_MobileAllocationBT.v_MaNumber != 0xFF) r.s_MaBeforeTime = a.s_MobileAllocationBT;
  return CurrentMaUsable();
}

u8 mac05_19SaveDownTbfInfo(const t_mac_PacketDownlinkAssignment* pp_PacketDownlinkAssignment) {
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  const t_mac_PacketDownlinkAssignment& a = *pp_PacketDownlinkAssignment;
  // The frequencies are looked at only when v_Tsc is given; otherwise the current allocation stays
  // in use.
  if (a.v_Tsc != 0xFF) {
    r.v_Tsc = a.v_Tsc;
    if (a.s_MobileAllocationAT.v_MaNumber == MAC_MA_DIRECT) {
      mac05_13AddNewMaInMaArray(&a.s_MobileAllocationAT);
      // Relies on a direct allocation being kept in the last slot, where StoreCurrentMa puts it as
      // well.
      r.s_CurrentMa = s_mac_CellInfo.a_MobileAllocations[MAC_NB_MA_SLOT - 1];
    } else if (a.s_MobileAllocationAT.v_MaNumber != 0xFF) {
      StoreCurrentMa(a.s_MobileAllocationAT);
    }
  }
  // Unlike StoreUpTfi this flags the first TFI too, from 0xFF to 5 for instance.
  if (a.v_DwTfi != 0xFF && a.v_DwTfi != d.v_DwTfi) {
    d.v_DwTfi = a.v_DwTfi;
    d.v_Flags |= MAC_DW_TFI_CHANGE;
  }
  d.v_RlcMode = a.v_RlcMode;
  // 0 stands for no timeslots given. With 0x18 stored, 0x0C is taken and flagged, while 0 or 0x18
  // again lowers the flag.
  if (a.v_TimeslotAllocation != 0 && a.v_TimeslotAllocation != d.v_TimeslotAllocDw) {
    d.v_Flags |= MAC_DW_TIMESLOT_ALLOC_CHANGE;
    d.v_TimeslotAllocDw = a.v_TimeslotAllocation;
  } else {
    d.v_Flags &= static_cast<u8>(~MAC_DW_TIMESLOT_ALLOC_CHANGE);
  }
  if (a.s_MeasurementMapping.v_MeasStartingTime != MAC_NO_TIME) d.s_MeasMapping = a.s_MeasurementMapping;
  d.v_Flags |= MAC_DW_INFO_CHANGE;
  r.v_StartingTime = mac05_26ComputeStartingTime(a.v_StartingTime, r.v_PollingExecTime, 0xFF, 0xFF);
  r.v_MacMode = a.v_MacMode;
  d.v_Tlli = a.v_Tlli;
  const t_mac_PacketTimingAdvance& ta = a.s_PacketTimingAdvance;
  if (ta.v_Value != 0xFF) r.s_TimingAdvance.v_TimingAdvValue = ta.v_Value;
  if (ta.v_Index != 0xFF) {
    r.s_TimingAdvance.v_DownlinkTAIndex = ta.v_Index;
    r.s_TimingAdvance.v_DownlinkTATimeslotNumber = ta.v_TimeslotNumber;
  }
  if (a.s_BtsDownPowerControl.v_P0 != 0xFF) r.s_BtsDownPowerControl = a.s_BtsDownPowerControl;
  if (a.v_Alpha != 0xFF) r.s_GlobalPowCtrlParam.v_Alpha = a.v_Alpha;
  StoreGammas(a.a_Gamma);
  return CurrentMaUsable();
}

u8 mac05_24SaveTimeslotReconfInfo(const t_mac_PacketTimeslotReconfigure* pp_PTR) {
  t_mac_DownlinkTbf& d = s_mac_DownlinkTbf;
  t_mac_UplinkTbf& u = s_mac_UplinkTbf;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  const t_mac_PacketTimeslotReconfigure& a = *pp_PTR;
  s_mac_DownAssignment.v_PDAInIdle52 = 0;
  if (a.v_DwTfi != 0xFF) {
    if (d.v_DwTfi != 0xFF && d.v_DwTfi != a.v_DwTfi) d.v_Flags |= MAC_DW_TFI_CHANGE;
    d.v_DwTfi = a.v_DwTfi;
  }
  d.v_RlcMode = a.v_RlcModeDw;
  d.v_Tlli = 0;
  // A first allocation, coming from 0, is not a change. The message's bitmap is stored in each
  // case, so going from 0x18 to 0 is flagged.
  if (d.v_TimeslotAllocDw != 0 && d.v_TimeslotAllocDw != a.v_TimeslotAllocDw) d.v_Flags |= MAC_DW_TIMESLOT_ALLOC_CHANGE;
  d.v_TimeslotAllocDw = a.v_TimeslotAllocDw;
  if (a.v_AllocType == MAC_ALLOC_FIXED) {
    const t_mac_FixedAllocUp& f = a.u_UpAlloc.s_FixedAlloc;
    StoreUpTfi(f.v_Tfi);
    if (f.v_TimeslotAllocation != 0xFF) u.v_TimeslotAllocUp = f.v_TimeslotAllocation;
    if (u.v_DwCtrlTimeslot != f.v_DwCtrlTimeslot) u.v_Flags |= MAC_UP_TIMESLOT_ALLOC_CHANGE;
    if (f.v_DwCtrlTimeslot != 0xFF) u.v_DwCtrlTimeslot = f.v_DwCtrlTimeslot;
    StoreFixed(f);
  } else {
    // Any type but fixed is read as dynamic; true keeps the stored uplink timeslots when the
    // message has no new ones.
    StoreDynamic(a.u_UpAlloc.s_DynAlloc, true);
  }
  d.v_Flags |= MAC_DW_INFO_CHANGE;
  r.v_StartingTime = mac05_26ComputeStartingTime(a.v_StartingTime, r.v_PollingExecTime, 0xFF, 0xFF);
  u.v_DataCs = a.v_DataCs;
  if (a.s_BtsDownPowerControl.v_P0 != 0xFF) r.s_BtsDownPowerControl = a.s_BtsDownPowerControl;
  StoreGammas(a.a_Gamma);
  FillUplinkGammas(a.a_Gamma);
  r.s_TimingAdvance = a.s_TimingAdvance;
  if (a.v_Alpha != 0xFF) r.s_GlobalPowCtrlParam.v_Alpha = a.v_Alpha;
  r.v_MacMode = a.v_AllocType;
  StoreCurrentMa(a.s_MobileAllocation);
  return CurrentMaUsable();
}

u8 mac05_28IndicateIfContentionResolved() { return static_cast<u8>(mac_Flag(macflag::TlliContentionResolved)); }
