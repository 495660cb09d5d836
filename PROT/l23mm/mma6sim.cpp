// MM's SIM files: the start-up read sequence, defaults, write-back of EF
// LOCI, Kc, BCCH and FPLMN, the GSM algorithm, and the SIM refreshes.
// Card data are outside input: a file shorter than MM reads counts as a
// read error, longer data are cut.
#include <cstring>

#include "mma0int.h"
#include "sapi.h"
#include "upvi.h"

namespace {

enum : u32 { GD_UNREQUESTED_FILE = 0x0D1F0500, GD_READ_ERR_FILE = 0x0D0A0D00, GD_UPD_ERR_FILE = 0x0D0A1600,
             GD_PARTIAL_KEPT_AGAIN = 0x0D0A1800, GD_PARTIAL_PERIOD = 0x0D0A1F01, GD_PARTIAL_ACTING = 0x0D0A1F02,
             GD_PARTIAL_BOTH = 0x0D0A1F03, GD_PARTIAL_READ_CNF = 0x0D250100, GD_PARTIAL_READ_ERR = 0x0D250200,
             GD_REFRESH_NO_SERVICE = 0x0D0B0D08 };
// Bounds for the home PLMN search period as the card codes it, in steps of six minutes: 5 is half
// an hour, 80 is eight hours.
enum : u8 { HPLMN_DEFAULT = 5, HPLMN_MAX = 80, BCCH_SIZE = MMA_BA, CAUSE_REFRESH_LATER = 41,
            CAUSE_REFRESH_CONNECTION = 42 };
// Changed-file bits of a partial refresh.
enum : u8 { BIT_PERIOD = 0x01, BIT_ACTING = 0x02, BIT_FPLMN = 0x04 };
// ORed into a file's index to ask mma_Accessible about writing; the bare index asks about reading.
enum : u16 { WRITE_ACCESS = 0x8000 };

// The data of the read answer being handled, bounded by the message.
const u8* ReadData(u16* pp_Length) {
  const u16 vl_Body = mma_BodyLength(p_mma_InFsmMsgPtr);
  const auto* pl_Cnf = reinterpret_cast<const t_sap_BinaryReadCnf*>(p_mma_InFsmMsgPtr);
  // The member offset counts from the start of the message while mma_BodyLength leaves the header
  // out, so the header size is taken off.
  constexpr u16 kHead = offsetof(t_sap_BinaryReadCnf, a_BinaryData) - sizeof(t_MsgHeader);
  if (vl_Body < kHead) {
    *pp_Length = 0;
    return nullptr;
  }
  // The card's stated length is cut to what the body holds: 20 stated with room for 11 gives 11.
  const u16 vl_Room = static_cast<u16>(vl_Body - kHead);
  *pp_Length = pl_Cnf->v_LengthData <= vl_Room ? pl_Cnf->v_LengthData : vl_Room;
  return pl_Cnf->a_BinaryData;
}

bool NamesFile() { return mma_BodyLength(p_mma_InFsmMsgPtr) >= 1; }
// 0 when no file is named. Read answers then fall back on v_mma_ReadIndexId, which works because
// the sequence has one read outstanding at a time.
u8 IndexIdOfInput() { return NamesFile() ? mma_Body(p_mma_InFsmMsgPtr)[0] : 0; }
// A read answer too short to name its file is a read error of the file asked for.
u8 IndexIdOfReadAnswer() { return NamesFile() ? IndexIdOfInput() : v_mma_ReadIndexId; }

bool ManualPlmnSet() { return mma_PlmnSet(s_mma_ManualPlmn); }
bool ReconfToOtherPlmn() {
  const T_plmn_selected vl_Reconf = {{a_mma_PlmnForReconf[0], a_mma_PlmnForReconf[1]}, a_mma_PlmnForReconf[2]};
  return v_mma_Reconf == 1 && !mma_SamePlmn(mma_PlmnOf(a_mma_LaiLastLuAccepted), vl_Reconf);
}
void SendActReq(u8 vp_Kind) {
  mma4_03CreateRrActMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
}
// A manual PLMN set at registration is where the last update was accepted.
void TakeManualPlmn() {
  // Only the three PLMN octets are replaced; the area code behind them stays as it was.
  a_mma_LaiLastLuAccepted[0] = s_mma_ManualPlmn.mcc[0];
  a_mma_LaiLastLuAccepted[1] = s_mma_ManualPlmn.mcc[1];
  a_mma_LaiLastLuAccepted[2] = s_mma_ManualPlmn.mnc;
}
// Picks the PLMN for the first RR activation, in falling priority: the manual one (3), the home
// PLMN after a full refresh (1), the one of a reconfiguration (5), the last accepted one (4).
// vp_Read is false when the defaults are already in place because the card's file could not be
// read.
void ActivateAfterLoci(bool vp_Read) {
  if (ManualPlmnSet()) {
    TakeManualPlmn();
    SendActReq(3);
  } else if (vp_Read && v_mma_RefreshInProgress != 0) {
    // Cleared on first use, so that a later LOCI read outside a refresh does not go to the home
    // PLMN again.
    v_mma_RefreshInProgress = 0;
    SendActReq(1);
  } else if (ReconfToOtherPlmn()) {
    // The location just read belongs to another PLMN than the one asked for, so it is dropped
    // before the request compares a_mma_Lai with its selection.
    if (vp_Read) mma_DefaultLoci();
    SendActReq(5);
  } else {
    SendActReq(4);
  }
}

// Needs 11 octets, which Store checks: TMSI 0 to 3, LAI 4 to 8, T3212 value 9, update status 10.
// Working and on-SIM copies are set alike, so that fresh card data do not look like a change to be
// written back.
void StoreLoci(const u8* pp_D) {
  std::memcpy(a_mma_Tmsi, pp_D, 4);
  std::memcpy(a_mma_TmsiOnSim, pp_D, 4);
  v_mma_TmsiLen = v_mma_TmsiLenOnSim = 4;
  std::memcpy(a_mma_LaiOnSim, pp_D + 4, MMA_LAI);
  std::memcpy(a_mma_Lai, pp_D + 4, MMA_LAI);
  v_mma_LocupdTime = v_mma_LocupdTime_on_sim = pp_D[9];
  v_mma_UpdateStatus = v_mma_UpdateStatusOnSim = pp_D[10] & 0x07;
  if (!mma_LaiValid(a_mma_Lai)) {
    // An invalid area is replaced in the working copy only: by the home area in automatic mode, by
    // an empty PLMN in manual mode.
    if (v_mma_RegMode == 0) {
      mma_HomeLai(a_mma_Lai);
    } else {
      a_mma_Lai[0] = a_mma_Lai[1] = a_mma_Lai[2] = 0xFF;
    }
  }
  std::memcpy(a_mma_OldLai, a_mma_Lai, MMA_LAI);
  std::memcpy(a_mma_LaiLastLuAccepted, a_mma_Lai, MMA_LAI);
  // These two take the card's own area, not the repaired one. The repair therefore neither shows
  // in a location update nor makes mma6_14LociOnSim ask for a write.
  std::memcpy(a_mma_LaiForLu, a_mma_LaiOnSim, MMA_LAI);
  std::memcpy(a_mma_LaiForSim, a_mma_LaiOnSim, MMA_LAI);
}

void StoreFplmn(const u8* pp_D, u16 vp_Length) {
  std::memset(a_mma_ForbPlmn, 0xFF, sizeof a_mma_ForbPlmn);
  v_mma_ForbPlmnNb = 0;
  // Empty slots of three 0xFF are skipped, which closes the gaps: 12 octets with the second slot
  // empty give entries 0 to 2. An incomplete triple at the end is ignored.
  for (u16 i = 0; i + 3 <= vp_Length && v_mma_ForbPlmnNb < MMA_FORB_PLMN_MAX; i += 3) {
    if (pp_D[i] == 0xFF && pp_D[i + 1] == 0xFF && pp_D[i + 2] == 0xFF) continue;
    a_mma_ForbPlmn[v_mma_ForbPlmnNb++] = {{pp_D[i], pp_D[i + 1]}, pp_D[i + 2]};
  }
}

void StoreHplmnPeriod(const u8* pp_D, u16 vp_Length) {
  // The length is tested first, so a null pointer with length 0 is allowed and gives the default,
  // as does a period above 80.
  v_mma_TimerHplmn = vp_Length >= 1 && pp_D[0] <= HPLMN_MAX ? pp_D[0] : u8{HPLMN_DEFAULT};
}

// Stores what a read answer holds; false when it is too short to use.
bool Store(u8 vp_IndexId, const u8* pp_D, u16 vp_Length) {
  switch (vp_IndexId) {
    case MMA_EF_BCCH:
      // Too short returns false, which the start-up handler turns into a read error with that
      // file's default. Extra octets are left unread.
      if (vp_Length < BCCH_SIZE) return false;
      std::memcpy(a_mma_NeighbourCell, pp_D, BCCH_SIZE);
      std::memcpy(a_mma_BaListOnSim, pp_D, BCCH_SIZE);
      std::memcpy(a_mma_BaListForSim, pp_D, BCCH_SIZE);
      return true;
    case MMA_EF_ACC:
      if (vp_Length < MMA_ACC_SIZE) return false;
      std::memcpy(a_mma_AccessCtrl, pp_D, MMA_ACC_SIZE);
      return true;
    case MMA_EF_ACTING_HPLMN: {
      if (vp_Length < 3) return false;
      const T_plmn_selected vl_Acting = {{pp_D[0], pp_D[1]}, pp_D[2]};
      // The acting home PLMN has to be set before the home PLMN is derived again from the IMSI, or
      // the old one would be kept.
      guf5_19SetActingHplmn(&vl_Acting);
      guf5_5StHomePlmn(a_mma_Imsi, &s_mma_HomePlmn);
      return true;
    }
    case MMA_EF_LOCI:
      if (vp_Length < MMA_LOCI_SIZE) return false;
      StoreLoci(pp_D);
      return true;
    case MMA_EF_KC:
      if (vp_Length < MMA_KC_SIZE) return false;
      std::memcpy(a_mma_CiphKey, pp_D, 8);
      std::memcpy(a_mma_CiphKeyOnSim, pp_D, 8);
      v_mma_CiphKeySeq = v_mma_CiphKeySeqOnSim = pp_D[8] & 0x07;
      return true;
    // These three files accept data of any length, even none, so they do not lead to a read error
    // here.
    case MMA_EF_FPLMN: StoreFplmn(pp_D, vp_Length); return true;
    case MMA_EF_PLMNSEL: mma3_36MakePlmnListByPrefered(pp_D, vp_Length); return true;
    case MMA_EF_HPLMN: StoreHplmnPeriod(pp_D, vp_Length); return true;
    default: return false;
  }
}

void ForwardSimError() { mma7_03PrmP0(PROCESS_SPN, CAPI_REG_SIM_ERROR_IND); }

// The end of a partial refresh: the HPLMN timer in automatic mode, the
// start indication unless MM asked itself, and the state reported again.
void FinishPartial() {
  if (v_mma_RegMode == 0) mma2_05StartTimer(TMMA_HPLMN);
  if (v_mma_PartialRefreshOwn == 0) mma_SendStartInd(0, 0);
  v_mma_ChkRegSent = 0;
  if (v_mma_UpdateStatus == MMA_UPDATED || v_mma_UpdateStatus == MMA_NOT_UPDATED) {
    mma10_07SendReg();
  } else {
    mma10_03SendNreg(v_mma_LuRejCause);
  }
}

}  // namespace

bool mma_Accessible(u16 vp_IndexId) { return upv_AccessGranted(upv1_13TestAllAccessFiles(vp_IndexId)); }

// The on-SIM and to-be-written lists are zeroed together, so the default alone does not cause a
// write to the card.
void mma_DefaultBcch() {
  std::memset(a_mma_NeighbourCell, 0, MMA_BA);
  std::memset(a_mma_BaListOnSim, 0, MMA_BA);
  std::memset(a_mma_BaListForSim, 0, MMA_BA);
}

// All copies of the area get the home LAI, so a following activation of kind 4, which takes the
// last accepted PLMN, selects the home PLMN.
void mma_DefaultLoci() {
  std::memset(a_mma_Tmsi, 0xFF, 4);
  std::memset(a_mma_TmsiOnSim, 0xFF, 4);
  for (u8* pl_Lai : {a_mma_Lai, a_mma_OldLai, a_mma_LaiLastLuAccepted, a_mma_LaiForLu, a_mma_LaiForSim,
                     a_mma_LaiOnSim}) {
    mma_HomeLai(pl_Lai);
  }
  v_mma_LocupdTime_on_sim = 255;
  v_mma_UpdateStatus = v_mma_UpdateStatusOnSim = MMA_NOT_UPDATED;
}

void mma_DefaultKc() {
  std::memset(a_mma_CiphKey, 0xFF, 8);
  std::memset(a_mma_CiphKeyOnSim, 0xFF, 8);
  // Sequence number 7 means that no key is available.
  v_mma_CiphKeySeq = v_mma_CiphKeySeqOnSim = 7;
}

void mma_DefaultFplmn() {
  std::memset(a_mma_ForbPlmn, 0xFF, sizeof a_mma_ForbPlmn);
  v_mma_ForbPlmnNb = 0;
}

// The index is remembered so that an answer too short to name its file can still be matched to
// this request.
void mma6_08CreateBinaryReadReq(u8 vp_IndexId) {
  v_mma_ReadIndexId = vp_IndexId;
  mma_NewMsg(1)[0] = vp_IndexId;
  mma7_02PmbP1(PROCESS_SAP, MOBI_SAP_BINARY_READ_REQ);
}

// Writes the working data of one file to the card. The on-SIM copies are updated as the request is
// built, not on confirmation, so the comparison functions see no difference while the answer is
// still on its way.
void mma6_19SendBinaryUpdateReq(u8 vp_IndexId) {
  if (!mma_Accessible(static_cast<u16>(vp_IndexId | WRITE_ACCESS)) || v_mma_ChkStkRefreshStart != 0) return;
  u8 al_Data[MMA_BA];
  u8 n = 0;
  switch (vp_IndexId) {
    case MMA_EF_LOCI: {
      const u8 vl_TmsiLen = v_mma_TmsiLen <= 4 ? v_mma_TmsiLen : u8{4};
      std::memcpy(al_Data, a_mma_Tmsi, vl_TmsiLen);
      n = vl_TmsiLen;
      std::memcpy(al_Data + n, a_mma_LaiForSim, MMA_LAI);
      n = static_cast<u8>(n + MMA_LAI);
      // Read once and used twice: the timer may be running, and the octet sent must equal the one
      // remembered for the next comparison.
      const u8 vl_Remainder = mma_T3212RemainderByte();
      al_Data[n++] = vl_Remainder;
      // The card knows only statuses 0 to 3, so MM's wider set is folded into them: 8 is written
      // as 3, 6 as 0. A value of 9 or more is written as 1, not updated.
      static const u8 kStatus[9] = {0, 1, 2, 3, 1, 1, 0, 1, 3};
      al_Data[n++] = v_mma_UpdateStatus < 9 ? kStatus[v_mma_UpdateStatus] : u8{1};
      std::memcpy(a_mma_TmsiOnSim, a_mma_Tmsi, 4);
      v_mma_TmsiLenOnSim = v_mma_TmsiLen;
      std::memcpy(a_mma_LaiOnSim, a_mma_LaiForSim, MMA_LAI);
      v_mma_LocupdTime_on_sim = vl_Remainder;
      v_mma_UpdateStatusOnSim = v_mma_UpdateStatus;
      break;
    }
    case MMA_EF_KC:
      std::memcpy(al_Data, a_mma_CiphKey, 8);
      al_Data[8] = v_mma_CiphKeySeq;
      n = MMA_KC_SIZE;
      std::memcpy(a_mma_CiphKeyOnSim, a_mma_CiphKey, 8);
      v_mma_CiphKeySeqOnSim = v_mma_CiphKeySeq;
      break;
    case MMA_EF_BCCH:
      std::memcpy(al_Data, a_mma_BaListForSim, MMA_BA);
      n = MMA_BA;
      std::memcpy(a_mma_BaListOnSim, a_mma_BaListForSim, MMA_BA);
      break;
    case MMA_EF_FPLMN: {
      // The four most recent entries.
      std::memset(al_Data, 0xFF, MMA_FPLMN_SIZE);
      const u8 vl_Nb = v_mma_ForbPlmnNb <= MMA_FORB_PLMN_MAX ? v_mma_ForbPlmnNb : u8{MMA_FORB_PLMN_MAX};
      // New entries are added at the end, so the last ones are kept: with 6 entries and room for
      // 4, vl_First is 2 and entries 2 to 5 are written. With fewer, the remaining slots stay
      // 0xFF, which the card format reads as empty.
      const u8 vl_First = vl_Nb > MMA_FORB_PLMN_ON_SIM ? static_cast<u8>(vl_Nb - MMA_FORB_PLMN_ON_SIM) : u8{0};
      for (u8 i = vl_First, k = 0; i < vl_Nb; ++i, k = static_cast<u8>(k + 3)) {
        al_Data[k] = a_mma_ForbPlmn[i].mcc[0];
        al_Data[k + 1] = a_mma_ForbPlmn[i].mcc[1];
        al_Data[k + 2] = a_mma_ForbPlmn[i].mnc;
      }
      n = MMA_FPLMN_SIZE;
      v_mma_ChkForbPlmnExtract = 0;
      break;
    }
    default: return;
  }
  // mma_NewMsg takes the body size, so the header is subtracted from the member offset before the
  // n data octets are added.
  mma_NewMsg(static_cast<u16>(offsetof(t_sap_BinaryUpdReq, a_BinaryData) - sizeof(t_MsgHeader) + n));
  auto* pl_Req = reinterpret_cast<t_sap_BinaryUpdReq*>(p_mma_OutFsmMsgPtr);
  pl_Req->v_IndexId = vp_IndexId;
  pl_Req->v_LengthData = n;
  std::memcpy(pl_Req->a_BinaryData, al_Data, n);
  mma7_02PmbP1(PROCESS_SAP, MOBI_SAP_BINARY_UPDATE_REQ);
}

// True when the card's copy is out of date and a write is needed, not when the data are on the
// card. The running T3212 alone can make it true. The two functions below answer in the same
// sense.
bool mma6_14LociOnSim() {
  return std::memcmp(a_mma_LaiForSim, a_mma_LaiOnSim, MMA_LAI) != 0 ||
         std::memcmp(a_mma_Tmsi, a_mma_TmsiOnSim, 4) != 0 || v_mma_TmsiLen != v_mma_TmsiLenOnSim ||
         v_mma_UpdateStatus != v_mma_UpdateStatusOnSim || mma_T3212RemainderByte() != v_mma_LocupdTime_on_sim;
}
bool mma6_15BcchOnSim() { return std::memcmp(a_mma_BaListForSim, a_mma_BaListOnSim, MMA_BA) != 0; }
bool mma6_16KcOnSim() {
  return std::memcmp(a_mma_CiphKey, a_mma_CiphKeyOnSim, 8) != 0 || v_mma_CiphKeySeq != v_mma_CiphKeySeqOnSim;
}

void mma10_05UpdSimIfPresent() {
  if (v_mma_ChkSimPresent != 1) return;
  if (mma6_14LociOnSim()) mma6_19SendBinaryUpdateReq(MMA_EF_LOCI);
  if (mma6_16KcOnSim()) mma6_19SendBinaryUpdateReq(MMA_EF_KC);
  // The current neighbour list becomes the one to store only at this point and only with a valid
  // registration; otherwise the earlier list is compared and nothing new is written.
  if (v_mma_ChkPdnOrReset != 0 && v_mma_UpdateStatus == MMA_UPDATED) {
    std::memcpy(a_mma_BaListForSim, a_mma_NeighbourCell, MMA_BA);
  }
  if (mma6_15BcchOnSim()) mma6_19SendBinaryUpdateReq(MMA_EF_BCCH);
}

void mma3_12StCiphKeySeq() {
  // Octet 4 of the RR_DATA_IND body holds the key sequence number; a shorter message gives 7, no
  // key.
  v_mma_CiphKeySeq = mma_BodyLength(p_mma_InFsmMsgPtr) > 4 ? mma_Body(p_mma_InFsmMsgPtr)[4] & 0x07 : u8{7};
}

void mma6_07CreateRunGsmAlgReq() {
  // RR_DATA_IND body: sapi, length, PD, type, CKSN, RAND (bytes 5 to 20).
  u8 al_Rand[16] = {};
  // 21 is the 5 octets ahead of RAND plus its 16. With fewer the buffer stays zero instead of
  // reading past the body.
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= 21) std::memcpy(al_Rand, mma_Body(p_mma_InFsmMsgPtr) + 5, 16);
  std::memcpy(s_mma_tat_mm_Rand, al_Rand, 16);
  u8* pl_Body = mma_NewMsg(19);
  pl_Body[0] = MMA_EF_RAND;
  std::memcpy(pl_Body + 1, al_Rand, 16);
  mma7_02PmbP1(PROCESS_SAP, MOBI_SAP_RUN_GSM_ALGO_REQ);
}

// Finishes an authentication. 13 octets are required, 1 + 4 + 8 up to the end of Kc; the fields
// behind it are not used. The sequence number is not in the answer: it is the one
// mma3_12StCiphKeySeq took from the network's message.
MMA_HANDLER(mma10_14MobiSapRunGsmAlgoCnf) {
  mma_Take(pp_Object);
  // v_IndexId, SRES (4), Kc (8), reference, GPRS CKSN.
  if (mma_BodyLength(p_mma_InFsmMsgPtr) < 13) return nullptr;
  const u8* pl_B = mma_Body(p_mma_InFsmMsgPtr);
  std::memcpy(a_mma_Sres, pl_B + 1, 4);
  std::memcpy(a_mma_CiphKey, pl_B + 5, 8);
  if (v_mma_ChkSimPresent == 1 && mma6_16KcOnSim()) mma6_19SendBinaryUpdateReq(MMA_EF_KC);
  // Kind 1 sends a_mma_Sres, so it can be built only after the copy above. RR gets the response
  // first, then the new key, and last a status that was held back.
  mma4_05CreateRrDataMsg(1);
  mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  mma4_07CreateRrParaMsg(0);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
  if (mma3_26StatusToSent() != 0) {
    mma4_05CreateRrDataMsg(11);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  }
  return nullptr;
}

// ---------------------------------------------------------------- read sequence

const t_OperationDescriptor* mma6_18NextMobiSapBinaryReadReq(u8 vp_IndexId) {
  // Each round either asks for a file or, when access is denied, applies its default and moves on:
  // break leaves the switch towards the read, continue tries the next file. With Kc and FPLMN
  // denied, both get defaults and PLMNSEL is read.
  for (;;) {
    switch (vp_IndexId) {
      case MMA_EF_BCCH:
        if (mma_Accessible(MMA_EF_BCCH)) break;
        mma_DefaultBcch();
        vp_IndexId = MMA_EF_ACC;
        continue;
      // The access classes have no default, so the read is attempted without an access test and a
      // failure is reported as a SIM error.
      case MMA_EF_ACC: break;
      case MMA_EF_ACTING_HPLMN:
        if (mma_Accessible(MMA_EF_ACTING_HPLMN)) break;
        vp_IndexId = MMA_EF_LOCI;
        continue;
      case MMA_EF_LOCI:
        if (mma_Accessible(MMA_EF_LOCI)) break;
        mma_DefaultLoci();
        // RR is activated as soon as the location is settled; the remaining files are read while
        // it searches.
        ActivateAfterLoci(false);
        vp_IndexId = MMA_EF_KC;
        continue;
      case MMA_EF_KC:
        if (mma_Accessible(MMA_EF_KC)) break;
        mma_DefaultKc();
        vp_IndexId = MMA_EF_FPLMN;
        continue;
      case MMA_EF_FPLMN:
        if (mma_Accessible(MMA_EF_FPLMN)) break;
        mma_DefaultFplmn();
        vp_IndexId = MMA_EF_PLMNSEL;
        continue;
      case MMA_EF_PLMNSEL:
        if (mma_Accessible(MMA_EF_PLMNSEL)) break;
        mma3_36MakePlmnListByPrefered(nullptr, 0);
        vp_IndexId = MMA_EF_HPLMN;
        continue;
      case MMA_EF_HPLMN:
        if (mma_Accessible(MMA_EF_HPLMN)) break;
        v_mma_TimerHplmn = HPLMN_DEFAULT;
        // The last file is also the end of the sequence: the start is reported and MM waits for
        // RR. The read and error handlers end in the same way.
        mma_SendStartInd(0, 0);
        return s_mm_WaitRrActiveReg;
      default: return nullptr;
    }
    mma6_08CreateBinaryReadReq(vp_IndexId);
    return s_mm_UpdinfReading;
  }
}

namespace {
// The file read after this one in the start-up sequence.
u8 NextFile(u8 vp_IndexId) {
  switch (vp_IndexId) {
    case MMA_EF_BCCH: return MMA_EF_ACC;
    case MMA_EF_ACC: return MMA_EF_ACTING_HPLMN;
    case MMA_EF_ACTING_HPLMN: return MMA_EF_LOCI;
    case MMA_EF_LOCI: return MMA_EF_KC;
    case MMA_EF_KC: return MMA_EF_FPLMN;
    case MMA_EF_FPLMN: return MMA_EF_PLMNSEL;
    case MMA_EF_PLMNSEL: return MMA_EF_HPLMN;
    // 0 means no successor. HPLMN falls in here although it is a valid file, so callers must test
    // for it separately. The order must match the one in mma6_18NextMobiSapBinaryReadReq.
    default: return 0;
  }
}

// A read error of a start-up file; the next state.
const t_OperationDescriptor* ReadFailed(u8 vp_IndexId) {
  // A failed read has the same effect as a denied one: the file's default, then the next file.
  switch (vp_IndexId) {
    case MMA_EF_PLMNSEL: mma3_36MakePlmnListByPrefered(nullptr, 0); return mma6_18NextMobiSapBinaryReadReq(MMA_EF_HPLMN);
    case MMA_EF_KC: mma_DefaultKc(); return mma6_18NextMobiSapBinaryReadReq(MMA_EF_FPLMN);
    case MMA_EF_HPLMN:
      v_mma_TimerHplmn = HPLMN_DEFAULT;
      mma_SendStartInd(0, 0);
      return s_mm_WaitRrActiveReg;
    case MMA_EF_BCCH: mma_DefaultBcch(); return mma6_18NextMobiSapBinaryReadReq(MMA_EF_ACC);
    case MMA_EF_ACC:
      // The sequence stops here: the error goes to SPN and no further read is requested.
      ForwardSimError();
      return s_mm_UpdinfReading;
    case MMA_EF_FPLMN: mma_DefaultFplmn(); return mma6_18NextMobiSapBinaryReadReq(MMA_EF_PLMNSEL);
    case MMA_EF_LOCI:
      mma_DefaultLoci();
      // Kind 4 leads to the home PLMN, since mma_DefaultLoci has just made it the last accepted
      // one.
      SendActReq(ManualPlmnSet() ? 3 : 4);
      return mma6_18NextMobiSapBinaryReadReq(MMA_EF_KC);
    case MMA_EF_ACTING_HPLMN: return mma6_18NextMobiSapBinaryReadReq(MMA_EF_LOCI);
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_ERR_FILE | vp_IndexId);
      return nullptr;
  }
}
}  // namespace

MMA_HANDLER(mma31_05MobiSapBinaryReadCnf) {
  mma_Take(pp_Object);
  const u8 vl_Id = IndexIdOfReadAnswer();
  u16 vl_Length = 0;
  const u8* pl_D = ReadData(&vl_Length);
  // HPLMN has no next file and needs its own test; other indexes without a successor do not belong
  // to the sequence.
  if (NextFile(vl_Id) == 0 && vl_Id != MMA_EF_HPLMN) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UNREQUESTED_FILE);
    return nullptr;
  }
  if (pl_D == nullptr || !Store(vl_Id, pl_D, vl_Length)) return ReadFailed(vl_Id);
  // The activation uses the location Store has just saved, and it is sent before the read of Kc.
  if (vl_Id == MMA_EF_LOCI) ActivateAfterLoci(true);
  if (vl_Id == MMA_EF_HPLMN) {
    mma_SendStartInd(0, 0);
    return s_mm_WaitRrActiveReg;
  }
  return mma6_18NextMobiSapBinaryReadReq(NextFile(vl_Id));
}

MMA_HANDLER(mma10_13MobiSapBinaryReadErr) {
  mma_Take(pp_Object);
  return ReadFailed(IndexIdOfReadAnswer());
}

MMA_HANDLER(mma10_22MobiSapBinaryUpdErr) {
  mma_Take(pp_Object);
  if (!NamesFile()) {  // nothing to forward: MM's state does not change either way
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UPD_ERR_FILE);
    return nullptr;
  }
  const u8 vl_Id = IndexIdOfInput();
  switch (vl_Id) {
    // The error is passed on to SPN, while MM keeps its data and state and does not repeat the
    // write.
    case MMA_EF_RAND: case MMA_EF_KC: case MMA_EF_BCCH: case MMA_EF_FPLMN: case MMA_EF_LOCI: ForwardSimError(); break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPD_ERR_FILE | vl_Id); break;
  }
  return nullptr;
}

// ---------------------------------------------------------------- refreshes

namespace {

// Reads a file of the partial refresh when it may; false when not.
bool PartialRead(u8 vp_IndexId) {
  if (!mma_Accessible(vp_IndexId)) return false;
  mma6_08CreateBinaryReadReq(vp_IndexId);
  return true;
}

// Remembers the state to return to once the partial read has ended, so it has to run before the
// new state is entered.
const t_OperationDescriptor* EnterPartialRead() {
  p_mma_StateBeforePartialRead = mma_ActiveState();
  return s_mm_WaitSimPartialRead;
}

}  // namespace

// Rereads the home PLMN files after a change on the card. Both octets are checked before the timer
// is stopped, so a refused request leaves a running search period alone.
MMA_HANDLER(mma10_32CapiRegSimRefreshPartialReq) {
  mma_Take(pp_Object);
  v_mma_ChkStkRefreshStart = 0;
  // A request kept by mma10_25CapiRejectRegistrationReq comes back with MM as its sender.
  // FinishPartial then sends no start indication.
  v_mma_PartialRefreshOwn = rtk_IdentityProcess(p_mma_InFsmMsgPtr->s_Transmitter) == PROCESS_MM ? 1 : 0;
  mma3_34DecodeCapiMsg();
  const u8 vl_Bits = mma_CapiU8(0), vl_Mode = mma_CapiU8(1);
  if (vl_Mode > 2) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D032204);
    return nullptr;
  }
  if (vl_Bits > 7) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D032200 | vl_Bits);
    return nullptr;
  }
  mma2_06StopTimer(TMMA_HPLMN);
  // The forbidden PLMN bit is dropped: a change of that file alone reads nothing and goes straight
  // to FinishPartial.
  v_mma_PartialRefreshBits = static_cast<u8>(vl_Bits & ~BIT_FPLMN);
  const bool vl_Period = (v_mma_PartialRefreshBits & BIT_PERIOD) != 0;
  const bool vl_Acting = (v_mma_PartialRefreshBits & BIT_ACTING) != 0;
  if (vl_Period && vl_Acting) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PARTIAL_BOTH);
    // The period is read first when both changed; the acting home PLMN follows from the read
    // handler. Without access the refresh ends at once with the values held.
    if (PartialRead(MMA_EF_HPLMN)) return EnterPartialRead();
  } else if (vl_Acting) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PARTIAL_ACTING);
    if (PartialRead(MMA_EF_ACTING_HPLMN)) return EnterPartialRead();
  } else if (vl_Period) {
    if (PartialRead(MMA_EF_HPLMN)) return EnterPartialRead();
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PARTIAL_PERIOD);
  }
  FinishPartial();
  return nullptr;
}

MMA_HANDLER(mma37_01MobiSapBinaryReadCnf) {
  mma_Take(pp_Object);
  const u8 vl_Id = IndexIdOfReadAnswer();
  u16 vl_Length = 0;
  const u8* pl_D = ReadData(&vl_Length);
  if (vl_Id == MMA_EF_HPLMN) {
    // Missing data are passed as length 0, which sets the default period.
    StoreHplmnPeriod(pl_D, pl_D != nullptr ? vl_Length : 0);
    // This joins the start-up sequence, which goes on through LOCI and a new RR activation to its
    // own end state, so the remembered state is not used on this path.
    if ((v_mma_PartialRefreshBits & BIT_ACTING) != 0) {
      // Both changed: the acting HPLMN and the rest of the start-up files.
      return mma6_18NextMobiSapBinaryReadReq(MMA_EF_ACTING_HPLMN);
    }
  } else if (vl_Id == MMA_EF_ACTING_HPLMN) {
    // An answer too short to use is ignored and the home PLMN stays as it was; the refresh still
    // ends normally.
    if (pl_D != nullptr) Store(vl_Id, pl_D, vl_Length);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_PARTIAL_READ_CNF | vl_Id);
    return nullptr;
  }
  FinishPartial();
  return p_mma_StateBeforePartialRead;
}

MMA_HANDLER(mma37_02MobiSapBinaryReadErr) {
  mma_Take(pp_Object);
  const u8 vl_Id = IndexIdOfReadAnswer();
  if (vl_Id != MMA_EF_HPLMN && vl_Id != MMA_EF_ACTING_HPLMN && vl_Id != MMA_EF_FPLMN) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_PARTIAL_READ_ERR | vl_Id);
    return nullptr;
  }
  if (vl_Id == MMA_EF_FPLMN) {
    mma_DefaultFplmn();
    // The preferred list is still to be read, so MM stays in the waiting state; without access an
    // empty list is used and the refresh ends.
    if (PartialRead(MMA_EF_PLMNSEL)) return nullptr;
    mma3_36MakePlmnListByPrefered(nullptr, 0);
  } else if (vl_Id == MMA_EF_HPLMN) {
    v_mma_TimerHplmn = HPLMN_DEFAULT;
  }
  FinishPartial();
  mma6_31CreateCapiStateIndNoChange();
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
  return p_mma_StateBeforePartialRead;
}

// Handles a partial refresh that cannot run now. In the two states tested, or when the request is
// MM's own, it is kept for mma_ResendKeptRefresh; a foreign sender is told of the refusal in
// either case.
MMA_HANDLER(mma10_25CapiRejectRegistrationReq) {
  mma_Take(pp_Object);
  v_mma_ChkStkRefreshStart = 0;
  T_FsmMsg* pl_In = p_mma_InFsmMsgPtr;
  const bool vl_Own = rtk_IdentityProcess(pl_In->s_Transmitter) == PROCESS_MM;
  const bool vl_Keep = mma_InState(s_mm_WaitRrConImsiDet) || mma_InState(s_mm_MmConActive);
  if (vl_Own) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PARTIAL_KEPT_AGAIN);
  if (vl_Keep || vl_Own) {
    // Changing the sender to MM before keeping the message is what marks the repeated request as
    // MM's own.
    pl_In->s_Transmitter = rtk_MakeIdentity(rtk_IdentityInstance(pl_In->s_Transmitter), PROCESS_MM);
    // Only one request is kept, the newest. The older one is released, and RtkLinkMemory adds a
    // reference so that the new one outlives this handler.
    if (p_mma_KeptPartialRefresh != nullptr) RtkReleaseMemory(p_mma_KeptPartialRefresh);
    RtkLinkMemory(pl_In);
    p_mma_KeptPartialRefresh = pl_In;
  }
  if (!vl_Own) mma_SendStartInd(CAPI_CAUSE_LOCAL, mma_InState(s_mm_MmConActive) ? CAUSE_REFRESH_CONNECTION : CAUSE_REFRESH_LATER);
  return nullptr;
}

MMA_HANDLER(mma10_27CapiRejectSimRefreshReq) {
  mma_Take(pp_Object);
  v_mma_ChkStkRefreshStart = 0;
  const bool vl_Connection = mma_InState(s_mm_MmConActive) || mma_InState(s_mm_WaitNetCmd);
  // Only while the connection for the IMSI detach is awaited is the full refresh kept, in the same
  // single slot as a partial one. Its sender is left unchanged.
  if (mma_InState(s_mm_WaitRrConImsiDet)) {
    if (p_mma_KeptPartialRefresh != nullptr) RtkReleaseMemory(p_mma_KeptPartialRefresh);
    RtkLinkMemory(p_mma_InFsmMsgPtr);
    p_mma_KeptPartialRefresh = p_mma_InFsmMsgPtr;
  }
  mma_SendStartInd(CAPI_CAUSE_LOCAL, vl_Connection ? CAUSE_REFRESH_CONNECTION : CAUSE_REFRESH_LATER);
  return nullptr;
}

// ---------------------------------------------------------------- full refresh

namespace {

// A full refresh in an idle state: the SIM's identities go, and GMM is asked
// to detach locally; the registration restarts on its confirmation.
const t_OperationDescriptor* RefreshIdle(bool vp_StopAndDeactivate, const t_OperationDescriptor* pp_Next) {
  v_mma_ChkStkRefreshStart = 0;
  // With the TMSI erased and the IMSI length 0, identities of the old card cannot enter messages
  // built before the new one is read.
  std::memset(a_mma_Tmsi, 0xFF, sizeof a_mma_Tmsi);
  v_mma_ImsiLen = 0;
  v_mma_ChkCmPend = v_mma_ChkEstInWork = v_mma_ChkReestInWork = v_mma_ChkSpecProc = 0;
  mma_DecodeRegistrationReq();
  // Marks the detach as part of a refresh; mma11_13RefreshRegistration clears it when the
  // registration restarts.
  v_mma_ChkRefreshPending = 1;
  u8* b = mma_NewMsg(3);
  b[0] = 5;
  b[1] = 1;
  b[2] = 4;
  mma7_01PmbP0(PROCESS_GMM, MMGM_DETACH_REQ);
  if (vp_StopAndDeactivate) {
    // The update timers and the home PLMN timer are stopped before RR is deactivated, so that none
    // of them starts a procedure without RR.
    for (t_OperationType vl_T : {T3211, T3212, T3213, TMMA_HPLMN}) mma2_06StopTimer(vl_T);
    mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
  }
  return pp_Next;
}

}  // namespace

// This handler and the six after it leave timers and RR alone and keep the state. The last three
// also stop the timers and deactivate RR, and only mma30_13CapiRegSimRefreshReq changes the state.
MMA_HANDLER(mma18_11CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma19_11CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma20_09CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma21_13CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma34_01CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma35_01CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma33_01CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(false, nullptr); }
MMA_HANDLER(mma12_16CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(true, nullptr); }
MMA_HANDLER(mma27_12CapiRegSimRefreshReq) { mma_Take(pp_Object); return RefreshIdle(true, nullptr); }
MMA_HANDLER(mma30_13CapiRegSimRefreshReq) {
  mma_Take(pp_Object);
  return RefreshIdle(true, s_mm_ImsiDetachPending);
}

// Second half of a full refresh, after the detach: GPRS state is cleared, the service is derived
// again and the start-up reads begin anew with BCCH.
const t_OperationDescriptor* mma11_13RefreshRegistration() {
  v_mma_ChkRefreshPending = 0;
  v_mma_GmmActivated = v_mma_ChkGmmSuspended = v_mma_GprsServiceStarted = v_mma_EnterInNmo3Cell = 0;
  v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
  const u8 a = v_mma_RegAllowedState;
  // Other values allow no registration, so the refresh is refused with cause 41 before data are
  // reinitialised or a file is read.
  if (a != 1 && a != 3 && a != 4 && a != 5) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REFRESH_NO_SERVICE);
    mma_SendStartInd(CAPI_CAUSE_LOCAL, CAUSE_REFRESH_LATER);
    return nullptr;
  }
  if (v_mma_CurrentService == MMA_SRV_GPRS) {
    u8* b = mma_NewMsg(2);
    b[0] = 0;
    b[1] = 255;
    mma7_01PmbP0(PROCESS_GMM, MMGM_ATTACH_REQ);
    v_mma_GmmActivated = 1;
  }
  mma3_04InternalInit();
  // Set after mma3_04InternalInit so that the initialisation cannot undo them.
  // v_mma_RefreshInProgress later makes ActivateAfterLoci choose the home PLMN.
  v_mma_ChkRegReqPend = v_mma_ChkSimPresent = v_mma_RefreshInProgress = 1;
  return mma6_18NextMobiSapBinaryReadReq(MMA_EF_BCCH);
}

void mma_ResendKeptRefresh() {
  T_FsmMsg* pl_Kept = p_mma_KeptPartialRefresh;
  if (pl_Kept == nullptr) return;
  // The slot is emptied before sending, because the message passes to the receiver and the handler
  // may keep it again.
  p_mma_KeptPartialRefresh = nullptr;
  pl_Kept->s_Receiver = rtk_MakeIdentity(0, PROCESS_MM);
  Rtk05_10SendFilledMsgToProcess(pl_Kept);
}
