// RR's own messages to the network through LAPDm, the measurement report,
// and the channel request contents taken from MM's initial message.
#include <algorithm>
#include <cstring>

#include "rrm0int.h"

// Builds RR's uplink layer-3 messages and turns MM's first message into the cause and random-bit
// count of a channel request. A builder obtains a buffer, usually through NewL3, fills it in place
// and hands it on with rrm51_04PutMessageBuffer. The buffer pointer, destination and operation
// type are globals, so one message has to be finished before the next is begun. The measurement
// report additionally sorts the measured cells, filters them against the dedicated BA list and
// packs them bit by bit.
u8 v_rrm_LastEstabChannelType, v_rrm_Mm_Procedure;

namespace {

enum : u8 {
  PD_RR = 0x06, PD_TEST = 0x0F, ASSIGNMENT_FAILURE = 0x2F, HANDOVER_FAILURE = 0x28, RR_STATUS = 0x12,
  CIPHERING_COMPLETE = 0x32, MODE_MODIFY_ACK = 0x17, CLASSMARK_CHANGE = 0x16, MEASUREMENT_REPORT = 0x15,
  PAGING_RESPONSE = 0x27, CLOSE_TCH_LOOP_ACK = 0x01, IEI_MOBILE_ID = 0x17,
};
// The report is 2 header octets plus 16 octets of results. Six neighbours are the limit because 26
// leading bits + 6 * 17 bits = 128 bits, exactly those 16 octets.
enum : u8 { REPORT_LENGTH = 18, NEIGHBOURS_MAX = 6 };

// A layer-3 message of n octets to LAPDm SAPI 0, its octets to fill.
u8* NewL3(t_OperationType vp_Op, u8 vp_Length) {
  rrm50_01AllocMsgBuffer(static_cast<u16>(2 + vp_Length));
  v_rrm_DestProcess = PROCESS_L2M;
  v_rrm_OpType = vp_Op;
  u8* b = rrm_Body(p_rrm_OutFsmMsgPtr);
  // rrm56_24CrePagingResponseMsg puts its channel nibble in this octet, which is why it allocates
  // its buffer itself instead of calling NewL3.
  b[0] = 0;
  b[1] = vp_Length;
  return b + 2;
}

// The list is evaluated before NewL3 allocates, so callers may pass octets read from the message
// in hand. One cause octet gives a length of 3 and an allocation of 5.
void SendRr(u8 vp_Type, std::initializer_list<u8> vp_Rest) {
  u8* m = NewL3(DL_DATA_REQ, static_cast<u8>(2 + vp_Rest.size()));
  m[0] = PD_RR;
  m[1] = vp_Type;
  std::copy(vp_Rest.begin(), vp_Rest.end(), m + 2);
  rrm51_04PutMessageBuffer();
}

}  // namespace

void rrm56_19CreAssignFailure() { SendRr(ASSIGNMENT_FAILURE, {v_rrm_RrCause}); }
void rrm56_22CreHandoverFailure() { SendRr(HANDOVER_FAILURE, {v_rrm_RrCause}); }

void rrm56_25CreRrStatus(u8 vp_Cause) {
  SendRr(RR_STATUS, {vp_Cause != 0 ? vp_Cause : v_rrm_RrCause});
  v_rrm_StatusToBeSend = 0;
}

void rrm56_21CreCipherModeComplete() {
  u8 vl_Length = 0;
  const u8* c = rrm56_DcchMessage(&vl_Length);
  // Bit 0x10 of the command's last octet asks for the IMEISV. The answer then grows from 2 to 13
  // octets: header, identifier and 10 octets for guf5_1ReadImei to fill.
  const bool vl_Imeisv = vl_Length > 0 && (c[vl_Length - 1] & 0x10) != 0;
  u8* m = NewL3(DL_DATA_REQ, vl_Imeisv ? 13 : 2);
  m[0] = PD_RR;
  m[1] = CIPHERING_COMPLETE;
  if (vl_Imeisv) {
    m[2] = IEI_MOBILE_ID;
    guf5_1ReadImei(m + 3, GUF_IMEISV);
  }
  rrm51_04PutMessageBuffer();
}

void rrm56_20CreChannelModeModifyAck(u8 vp_Type) {
  u8 vl_Length = 0;
  const u8* c = rrm56_DcchMessage(&vl_Length);
  if (vl_Length < 6) return;
  // Type 1 echoes the mode the command asked for. Other types report the stored mode, so the
  // answer depends on whether rrm56_33SaveChnModeModifyMessage has already run.
  SendRr(MODE_MODIFY_ACK, {c[2], c[3], c[4], vp_Type == 1 ? c[5] : s_rrm_Assign.channel_mode});
}

void rrm56_52CreClassmarkChangeMessage() {
  u8 al_Cm3[GUF_CLASSMARK3_SIZE];
  guf5_6ReadClassmark3(al_Cm3);
  // Bounds the length octet by the local buffer, since the copy below starts two octets into it.
  const u8 vl_Cm3 = std::min<u8>(al_Cm3[1], GUF_CLASSMARK3_SIZE - 2);
  u8* m = NewL3(DL_DATA_REQ, static_cast<u8>(vl_Cm3 + 8));
  m[0] = PD_RR;
  m[1] = CLASSMARK_CHANGE;
  guf5_3ReadClassmark2(m + 2, v_rrm_FreqBandInUse);
  m[6] = al_Cm3[0];
  m[7] = vl_Cm3;
  std::memcpy(m + 8, al_Cm3 + 2, vl_Cm3);
  rrm51_04PutMessageBuffer();
}

void rrm56_26CreTestModeCnf() {
  u8* m = NewL3(DL_DATA_REQ, 2);
  m[0] = PD_TEST;
  m[1] = CLOSE_TCH_LOOP_ACK;
  rrm51_04PutMessageBuffer();
}

void rrm56_24CrePagingResponseMsg() {
  v_rrm_SendStateVariable = 0;
  const u8 vl_Assigned = s_rrm_Assign.channel_description.channel_type;
  const u8 vl_Chan = rrm53_ChannelNibble(vl_Assigned);
  v_rrm_LastEstabChannelType = vl_Assigned;
  const T_ms_identity& id = v_rrm_MsIdentity;
  const bool vl_Tmsi = id.tmsi_valid == 1 && rrm_Flag(RRM_TMSI_USED);
  // A TMSI identity is one type octet plus four TMSI octets. The total is then 3 + 4 + 1 + 5 = 13,
  // with 15 allocated.
  const u8 vl_IdLength = vl_Tmsi ? 5 : std::min<u8>(id.imsi_length, sizeof id.imsi);
  const u8 vl_Length = static_cast<u8>(3 + 4 + 1 + vl_IdLength);
  rrm50_01AllocMsgBuffer(static_cast<u16>(2 + vl_Length));
  v_rrm_DestProcess = PROCESS_L2M;
  v_rrm_OpType = DL_ESTABLISH_REQ;
  u8* b = rrm_Body(p_rrm_OutFsmMsgPtr);
  b[0] = static_cast<u8>(vl_Chan << 4);
  b[1] = vl_Length;
  u8* m = b + 2;
  m[0] = PD_RR;
  m[1] = PAGING_RESPONSE;
  m[2] = v_rrm_EncryptKeySeq & 0x07;
  guf5_3ReadClassmark2(m + 3, v_rrm_FreqBandInUse);
  m[7] = vl_IdLength;
  if (vl_Tmsi) {
    m[8] = 0xF4;
    std::memcpy(m + 9, id.tmsi, 4);
  } else {
    std::memcpy(m + 8, id.imsi, vl_IdLength);
  }
  rrm51_04PutMessageBuffer();
}

// ---------------------------------------------------------------- establishment cause

void rrm56_56SaveEstablishReasonFromMM() {
  const auto* r = rrm_BodyAs<const T_rr_establish_req>(p_rrm_InFsmMsgPtr);
  // A message for another SAPI, or one without a type octet, leaves the earlier reason, size and
  // service type standing.
  if (r->sapi != 0 || r->length < 2) return;
  T_access_data& a = s_rrm_Access;
  const bool vl_Neci = v_rrm_Neci != 0;
  const bool vl_Half = guf5_12GetAmrState() || guf5_9GetHrState();
  // The low vp_Bits bits of each reason passed here are zero, leaving space for the random part:
  // 0x68 with 2 bits stands for 011010xx.
  auto set = [&](u8 vp_Reason, u8 vp_Bits) {
    a.establish_reason = vp_Reason;
    a.random_size = vp_Bits;
  };
  v_rrm_CmServiceType = 255;
  switch (r->msg[1] & 0x3F) {
    case 0x01:  // IMSI DETACH INDICATION
      vl_Neci ? set(0x10, 4) : set(0xE0, 5);
      v_rrm_Mm_Procedure = 1;
      break;
    case 0x08:  // LOCATION UPDATING REQUEST
      set(0x00, vl_Neci ? 4 : 5);
      v_rrm_Mm_Procedure = 1;
      break;
    case 0x24: {  // CM SERVICE REQUEST
      const u8 vl_Service = r->length >= 3 ? r->msg[2] & 0x0F : 0;
      v_rrm_CmServiceType = vl_Service;
      v_rrm_Mm_Procedure = 0;
      if (vl_Service == 1) {
        // These call types keep the previous reason and random size, although the service type and
        // procedure have already been updated. Values 0, 1 and 3 go on to the choice below.
        if (r->calltype == 2 || r->calltype > 3) break;
        if (!vl_Neci || !vl_Half || r->calltype == 1) {
          set(0xE0, 5);
        } else {
          set(r->calltype == 0 ? 0x40 : 0x50, 4);
        }
      } else if (vl_Service == 2) {
        set(0xA0, 5);
      } else {
        vl_Neci ? set(0x10, 4) : set(0xE0, 5);
      }
      break;
    }
    case 0x28:  // CM RE-ESTABLISHMENT REQUEST
      v_rrm_Mm_Procedure = 0;
      if (vl_Half && vl_Neci && s_rrm_Assign.channel_description.channel_type == 2) {
        set(0x68, 2);
      } else {
        set(0xC0, 5);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- measurement report

namespace {

// MSB-first bit writer over the 16 octets of measurement results.
void PutBits(u8* pp_Results, u32& rp_At, u32 vp_Value, u32 vp_Bits) {
  for (u32 i = vp_Bits; i-- > 0; ++rp_At) {
    u8& o = pp_Results[rp_At / 8];
    const u8 vl_Mask = static_cast<u8>(0x80 >> (rp_At % 8));
    // Clears as well as sets, so the result does not depend on what the octet held before.
    o = static_cast<u8>(vp_Value >> i & 1 ? o | vl_Mask : o & ~vl_Mask);
  }
}

// Index of an ARFCN in the unfiltered dedicated BA list, or 255.
u8 BaIndex(T_radio_freq_no vp_Arfcn) {
  // The network numbers neighbours by their place in the list it sent. The filtered list has
  // closed its gaps, so its positions would name the wrong cells.
  const T_radio_freq_no* l = s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels;
  for (u8 i = 0; i < RRM_BA_SIZE && l[i] != RRM_ARFCN_NONE; ++i)
    if (l[i] == vp_Arfcn) return i;
  return 255;
}

// The serving BCCH among the far measurements, put before the first
// candidate whose level is not above it, or last when there is room.
void InsertServing(const Ph_DediMeasInd_t* pp_Meas, Measure_t* pp_List, u8* pp_Count) {
  const u8 vl_Far = std::min<u8>(pp_Meas->NbMeasFar, PH_BA_MAX);
  for (u8 f = 0; f < vl_Far; ++f) {
    if (pp_Meas->MeasFar[f].Arfcn != p_rrm_CampedCellPtr->bcch_arfcn) continue;
    u8 at = 0;
    while (at < *pp_Count && pp_List[at].RxLev > pp_Meas->MeasFar[f].RxLev) ++at;
    // With six stronger candidates the serving cell could not be reported anyway. Otherwise the
    // list may grow to seven, the size of the caller's array.
    if (at == *pp_Count && at >= NEIGHBOURS_MAX) return;
    std::copy_backward(pp_List + at, pp_List + *pp_Count, pp_List + *pp_Count + 1);
    pp_List[at] = pp_Meas->MeasFar[f];
    ++*pp_Count;
    return;
  }
}

}  // namespace

void rrm56_23CreMeasReport(const Ph_DediMeasInd_t* pp_Meas) {
  u8* m = NewL3(DL_UNIT_DATA_REQ, REPORT_LENGTH);
  m[0] = PD_RR;
  m[1] = MEASUREMENT_REPORT;
  u8* r = m + 2;
  std::memset(r, 0, REPORT_LENGTH - 2);
  const bool vl_BaInd = (s_rrm_DedicatedBaCells.v_Header & RRM_BA_IND) != 0;
  r[0] = static_cast<u8>((vl_BaInd ? 0x80 : 0) | (pp_Meas->DtxUsed ? 0x40 : 0) | (pp_Meas->RxLevFull & 0x3F));
  const bool vl_Invalid = pp_Meas->RxLevFull == 255 || pp_Meas->RxLevSub == 255 || pp_Meas->RxQualFull == 255 ||
                          pp_Meas->RxQualSub == 255;
  if (vl_Invalid) {
    // MEAS-VALID: not valid; RXQUAL and NO-NCELL-M 0, no neighbour.
    r[1] = 0x40;
    rrm51_04PutMessageBuffer();
    return;
  }
  r[1] = pp_Meas->RxLevSub & 0x3F;
  r[2] = static_cast<u8>((pp_Meas->RxQualFull & 7) << 4 | (pp_Meas->RxQualSub & 7) << 1);
  // Bit 23 is the lowest bit of r[2], left free by the quality fields above. The 3-bit neighbour
  // count runs from there into the top two bits of r[3].
  u32 vl_At = 23;
  const bool vl_AnyBa =
      (s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY) || (s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  if (!vl_AnyBa) {
    // A count of 7 tells the network that no neighbour information is available, as distinct from
    // 0 neighbours found.
    PutBits(r, vl_At, 7, 3);
    rrm51_04PutMessageBuffer();
    return;
  }
  // Near cells by decreasing level; the serving BCCH, measured among the
  // far cells, takes its place in that order.
  const u8 vl_Near = std::min<u8>(pp_Meas->NbMeasNear, 6);
  Measure_t al_Sorted[7];
  std::copy(pp_Meas->MeasNear, pp_Meas->MeasNear + vl_Near, al_Sorted);
  std::stable_sort(al_Sorted, al_Sorted + vl_Near, [](const Measure_t& a, const Measure_t& b) { return a.RxLev > b.RxLev; });
  u8 vl_Candidates = vl_Near;
  const T_cell_info* pl_SkipUntilOtherBands = nullptr;
  u8 vl_Multiband = 0;
  if (p_rrm_CampedCellPtr != nullptr && rrm_CtxStatus(p_rrm_CampedCellPtr) == RRM_CTX_SERVING) {
    InsertServing(pp_Meas, al_Sorted, &vl_Candidates);
    if (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) {
      vl_Multiband = rrm63_MultibandReporting();
      T_cell_info* pl_Lowest = nullptr;
      if (vl_Multiband != 0) pl_SkipUntilOtherBands = rrm60_50FindLowestLevelNearCell(&pl_Lowest, 1);
    }
  }
  const u8 vl_ServingBand =
      p_rrm_CampedCellPtr != nullptr ? rrm64_06ArfcnInWhichBand(p_rrm_CampedCellPtr->bcch_arfcn) : 0;
  u8 vl_Count = 0, vl_OtherBands = 0;
  u32 vl_Cells = 26;
  for (u8 i = 0; i < vl_Candidates && vl_Count < NEIGHBOURS_MAX; ++i) {
    const T_radio_freq_no vl_Arfcn = al_Sorted[i].Arfcn;
    const u8 vl_Index = BaIndex(vl_Arfcn);
    const T_cell_info* c = rrm_FindCell(vl_Arfcn);
    // An index of 32 or more does not fit the 5-bit field. This also catches 255, BaIndex's answer
    // for an ARFCN outside the list.
    if (vl_Index >= 32 || c == nullptr || rrm_SyncStatus(c) != RRM_SYNC_OK || rrm_CtxStatus(c) >= RRM_CTX_FAR) {
      continue;
    }
    // Bits 3 to 5 of the BSIC select a bit of the permitted mask: BSIC 0x2B gives 5, so bit 5 must
    // be set.
    if (!(v_rrm_PlmnsPermitted >> ((c->bsic >> 3) & 7) & 1)) continue;
    // Room for the other bands' cells the network asked for.
    if (c == pl_SkipUntilOtherBands && vl_OtherBands < vl_Multiband) continue;
    if (rrm64_06ArfcnInWhichBand(c->bcch_arfcn) != vl_ServingBand) ++vl_OtherBands;
    PutBits(r, vl_Cells, al_Sorted[i].RxLev & 0x3F, 6);
    PutBits(r, vl_Cells, vl_Index, 5);
    PutBits(r, vl_Cells, c->bsic & 0x3F, 6);
    ++vl_Count;
  }
  // The count goes in last because filtering decides it. A count of 3 (011) writes 0 to r[2] and
  // 11 to the top of r[3].
  PutBits(r, vl_At, vl_Count, 3);
  rrm51_04PutMessageBuffer();
}
