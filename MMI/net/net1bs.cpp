// Network module: requests to the network supervisor, its replies and
// indications, the available-network list and its PNN names.
#include <cstring>

#include "cb.h"
#include "netint.h"
#include "rapi.h"
#include "rtke.h"
#include "upvi.h"

namespace {

enum : u16 { BLOCK_LAST_MCC = 0x0F3B, BLOCK_LAST_MNC = 0x0F3C };
// Request codes.
enum : u8 {
  BS_NET_REGISTRATION = 0, BS_NET_AVAILABLE_PLMN = 1, BS_NET_RADIO_MODE = 2, BS_NET_RESTART = 3,
  BS_NET_PNN_LIST = 4, BS_NET_CANCEL_SEARCH = 5, BS_NET_CANCEL_REGISTER = 6,
};
enum : u8 { NET_RP_CNF = 1, NET_RP_ERR = 2 };
enum : u8 { SELECT_NO_REG_SILENT = 0x44, SELECT_REJECT = 0x42, SELECT_LOCAL = 0x41 };

typedef struct st_net_RegistrationReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_MccValue, v_MncValue;
  u8 v_RegMode;
  u8 a_Filler[3];
} t_net_RegistrationReq;
// The header takes 12 of the 20 bytes and the fields with a_Filler the other 8. The assert stops
// the build when a field change alters the size of the message.
static_assert(sizeof(t_net_RegistrationReq) == 20);

typedef struct st_net_RadioModeReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RegMode;
  u8 a_Filler[3];
} t_net_RadioModeReq;
static_assert(sizeof(t_net_RadioModeReq) == 16);

typedef struct st_net_PnnListReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_Mcc, v_Mnc, v_Lac;
  u8 a_Filler[2];
} t_net_PnnListReq;
static_assert(sizeof(t_net_PnnListReq) == 20);

// Errors and the no-registration indication: cause select, cause, state.
typedef struct st_net_RegistrationErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause, v_RegState;
} t_net_RegistrationErr;

typedef struct st_net_CauseErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause;
} t_net_CauseErr;

template <typename T>
void Send(u16 vp_Op, T* pp_Msg) {
  // A null message is dropped here, so a failed allocation never reaches the call. T needs an
  // s_Header member, because the address of its s_FsmHeader is what gets passed on.
  if (pp_Msg != nullptr)
    rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPN, 0, vp_Op, &pp_Msg->s_Header.s_FsmHeader);
}

void SendHeaderOnly(u16 vp_Op) {
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
  if (m != nullptr) rap1_01SendAppiMessage(PROCESS_MMI, 0, PROCESS_SPN, 0, vp_Op, &m->s_FsmHeader);
}

void ErrorText(u16 vp_Op, u8 vp_Select, u8 vp_Cause) {
  net_EditBuffer(lk2_13ErrorText(vp_Op, vp_Select, vp_Cause, SG_NET));
}

void MarkIdleRedraw() { gv_idle_inout = 1; }

// Each 16-bit code goes into the upper half of its block under the mask 0xFFFF0000, so 0x13F0 is
// passed as 0x13F00000. The codes are read from the globals, which therefore have to be set before
// the call.
void SaveLastNetwork() {
  upv0_SaveBlockBits(BLOCK_LAST_MCC, 0, 0xFFFF0000u, static_cast<u32>(gv_MccValue) << 16);
  upv0_SaveBlockBits(BLOCK_LAST_MNC, 0, 0xFFFF0000u, static_cast<u32>(gv_MncValue) << 16);
}

// The text is copied from a message and need not end in a zero, so the last byte is forced to zero
// for the readers that treat it as a string.
void KeepPnnName(const t_spn_PnnName& rp_Name) {
  gs_PnnName = rp_Name;
  gs_PnnName.a_Text[sizeof gs_PnnName.a_Text - 1] = 0;
}

// What the confirmation and the indication share.
void TakeRegistration(const t_spn_AppiRegistrationInd& r) {
  gv_MccValue = r.v_MccValue;
  gv_MncValue = r.v_MncValue;
  gv_LacValue = r.v_LacIdentity;
  gv_RegState = r.v_RegState;
  gv_RoamingValue = r.v_RoamingValue;
  gv_RomingDisplayConditionValue = r.v_DisplayCondition;
  gv_RegStart = 2;
  // ga_SpName and the display condition must both be filled before net1_13FirstSPN_Display runs
  // below, since it decides the look flag from them.
  net_DecodeSimText(r.a_SpName, sizeof r.a_SpName, ga_SpName);
  gv_AutomaticSelectStatus = 0;
  // 0xFFFF and, for the MNC, 0xFF mark an unset value. LastRegNetwork keeps the previous complete
  // network unless all three values are set.
  if (gv_MccValue != 0xFFFF && gv_MncValue != 0xFF && gv_LacValue != 0xFFFF)
    LastRegNetwork = {gv_MccValue, gv_MncValue, gv_LacValue};
  KeepPnnName(r.s_PnnName);
  net1_13FirstSPN_Display(gv_MccValue);
  SaveLastNetwork();
}

void RegistrationCnf(const t_spn_AppiRegistrationCnf& r) {
  TakeRegistration(r);
  gv_Count_NoRegi_IND = 0;
  MarkIdleRedraw();
  cb1_ClearCBDisplay();
}

// Cause select 0, cause 0 and state 2 together are handled as still being registered: the codes
// that net1_1SendReRegistrationReq put aside before clearing come back from Temp_MccValue and
// Temp_MncValue. Every other combination clears the registration and records the reported state.
void RegistrationErr(const t_net_RegistrationErr& e) {
  if (e.v_CauseSelect == 0 && e.v_Cause == 0 && e.v_RegState == 2) {
    gv_MccValue = Temp_MccValue;
    gv_MncValue = Temp_MncValue;
    gv_RegState = 2;
    gv_RegStart = 2;
    gv_Count_NoRegi_IND = 0;
  } else {
    net_ClearRegistration();
    gv_RegState = e.v_RegState;
    gv_RegStart = 1;
    // The mode is read before the step below that may store mode 1. A rejection that switches mode
    // 0 to 1 therefore still sets the counter to 0, not 5.
    const bool vl_Manual = net_PlmnMode() == 1;
    // Starting at 5 makes the next counted NoRegistrationInd wrap: it sees 5, sets 1 and
    // increments to 2. Starting at 0 makes it count 1.
    gv_Count_NoRegi_IND =
        vl_Manual && (gv_NowIn_IdleManualSearch != 0 || gv_ManualSelect_FromMenu != 0) ? 5 : 0;
    if (e.v_CauseSelect == SELECT_REJECT && e.v_Cause == 12 && net_PlmnMode() == 0) net_SavePlmnMode(1);
  }
  ErrorText(APPI_NET_REGISTRATION_ERR, e.v_CauseSelect, e.v_Cause);
}

// Entries beyond NET_MAX_AVAIL_LIST are dropped silently. A null name leaves PlmnName empty, which
// net1_6BuildSelectionList takes as the sign to name the network from its codes.
void AppendAvail(u16 vp_Mcc, u16 vp_Mnc, const char* pp_Name) {
  if (AvailPlmnList.NbList >= NET_MAX_AVAIL_LIST) return;
  s_AvailPlmn& a = AvailPlmnList.AvailPlmnInfo[AvailPlmnList.NbList++];
  a.Mcc = vp_Mcc;
  a.Mnc = vp_Mnc;
  std::memset(a.PlmnName, 0, sizeof a.PlmnName);
  if (pp_Name != nullptr) net_DecodeSimText(pp_Name, NET_NAME_SIZE, a.PlmnName);
}

// PNN names of available network gv_AvailablePlmnNb - 1; null: none read.
void PnnNames(const t_spn_AppiGetPnnListCnf* pp_Cnf) {
  // The cursor was already advanced when the request went out, so it is one past the network being
  // answered: 1 means s_Plmn[0]. Zero means that no request has been made since the list arrived.
  if (gv_AvailablePlmnNb == 0 || gv_AvailablePlmnNb > gs_AppiAvailablePlmnList.v_NbPlmn ||
      gv_AvailablePlmnNb > SPN_MAX_AVAIL)
    return;
  const t_spn_AvailPlmn& p = gs_AppiAvailablePlmnList.s_Plmn[gv_AvailablePlmnNb - 1];
  const u8 n = pp_Cnf == nullptr ? 0 : pp_Cnf->v_PnnListLength > SPN_MAX_PNN ? u8{SPN_MAX_PNN} : pp_Cnf->v_PnnListLength;
  // A network without PNN names still gets one row, so it stays selectable.
  if (n == 0) {
    AppendAvail(p.v_MccValue, p.v_MncValue, nullptr);
    return;
  }
  for (u8 i = 0; i < n; ++i) {
    const char* pl_Name = pp_Cnf->a_PnnNameList[i].a_Text;
    bool vl_Duplicate = false;
    // Only earlier names of the same reply are compared. Names A, B, A give two rows, both with
    // the same MCC and MNC.
    for (u8 j = 0; j < i && !vl_Duplicate; ++j)
      vl_Duplicate = std::strncmp(pp_Cnf->a_PnnNameList[j].a_Text, pl_Name, NET_NAME_SIZE) == 0;
    if (!vl_Duplicate) AppendAvail(p.v_MccValue, p.v_MncValue, pl_Name);
  }
}

void RegistrationInd(const t_MsgHeader* pp_Msg) {
  const auto r = upv_Body<t_spn_AppiRegistrationInd>(pp_Msg);
  gv_Count_NoRegi_IND = 0;
  MarkIdleRedraw();
  if (r.v_MccValue != gv_MccValue && r.v_MncValue != gv_MncValue) cb1_ClearCBDisplay();
  // This overwrites the codes that the comparison above reads, so it has to come after it.
  TakeRegistration(r);
  gv_CauseSelect = 255;
  cb1_SaveHZInformation(pp_Msg, 1);
}

// The registration is cleared first and the reported state and causes are stored afterwards, so
// the values from the message are the ones that remain.
void NoRegistrationInd(const t_MsgHeader* pp_Msg) {
  const auto e = upv_Body<t_net_RegistrationErr>(pp_Msg);
  net_ClearRegistration();
  gv_RegStart = 1;
  MarkIdleRedraw();
  gv_NoRegRejectCause = e.v_Cause;
  gv_NoRegRejectCauseSelect = e.v_CauseSelect;
  gv_RegState = e.v_RegState;
  gv_CauseSelect = e.v_CauseSelect;
  gv_AutomaticSelectStatus = 0;
  if (net_PlmnMode() == 0 || e.v_RegState == 0) {
    gv_Count_NoRegi_IND = 0;
  } else {
    // In a non-automatic mode with a non-zero state the counter runs 1, 2, 3, 4, 5 and then
    // returns to 2, because 5 is set to 1 before the increment. While gv_ManualSelect_FromMenu is
    // set, every indication gives 2.
    if (gv_Count_NoRegi_IND >= 5 || gv_ManualSelect_FromMenu != 0) gv_Count_NoRegi_IND = 1;
    ++gv_Count_NoRegi_IND;
  }
  if (e.v_CauseSelect != SELECT_NO_REG_SILENT) ErrorText(APPI_NET_NO_REGISTRATION_IND, e.v_CauseSelect, e.v_Cause);
  cb1_SaveHZInformation(pp_Msg, 0);
}

void Names(const char* pp_Sp, size_t vp_SpSize, const char* pp_Ons, size_t vp_OnsSize) {
  net_DecodeSimText(pp_Sp, vp_SpSize, ga_SpName);
  net_DecodeSimText(pp_Ons, vp_OnsSize, ga_OnsName);
}

}  // namespace

// ---------------------------------------------------------------- requests

void net1_0SendAvailablePlmnReq() {
  // Both lists are emptied before the search, so old results cannot be used while it runs: a PNN
  // request finds no network to ask about and registration type 0 finds no row to select.
  gs_AppiAvailablePlmnList.v_NbPlmn = 0;
  AvailPlmnList.NbList = 0;
  SendHeaderOnly(APPI_NET_AVAILABLE_PLMN_REQ);
}

void net1_4SendGetPlmnListReq() { SendHeaderOnly(APPI_NET_GET_PLMN_LIST_REQ); }

void net1_1SendReRegistrationReq(u8 v_RegisType) {
  // The codes are put aside before net_ClearRegistration, because RegistrationErr restores them
  // when the reply says the registration still holds.
  Temp_MccValue = gv_MccValue;
  Temp_MncValue = gv_MncValue;
  net_ClearRegistration();
  // These unset values go out unchanged for types 1 and 4, which name no particular network and
  // differ only in the mode, 0 or 2.
  u16 vl_Mcc = 0xFFFF, vl_Mnc = 0xFF;
  u8 vl_Mode;
  switch (v_RegisType) {
    case 0: {
      // The selected row is used directly as an index into AvailPlmnInfo, so the displayed list
      // must keep the same order and have one row per entry.
      const u16 i = ManualSelect_PLMNLIST.v_SelectedItem;
      if (i >= AvailPlmnList.NbList) return;
      vl_Mcc = AvailPlmnList.AvailPlmnInfo[i].Mcc;
      vl_Mnc = AvailPlmnList.AvailPlmnInfo[i].Mnc;
      vl_Mode = 1;
      break;
    }
    case 1: vl_Mode = 0; break;
    case 2: {
      if (gv_selected_index_known_plmn > gv_gui_MaxPLMN) return;
      const s_Plmn& r = ga_gui_PLMNTable[gv_selected_index_known_plmn];
      vl_Mcc = r.v_CountryCode;
      vl_Mnc = r.v_NetworkCode;
      vl_Mode = 1;
      break;
    }
    // The MCC must have three digits, the MNC two or three. "204" packs to 0x02F4, whose
    // second-lowest nibble is F, and passes; "20" packs to 0x0002 and is refused.
    case 3: {
      lk3_1SetEditBufferPosition(1);
      const char* pl_Mcc = lk3_3ReadEditBuffer();
      vl_Mcc = net1_3BCDstring2Hex(pl_Mcc);
      lk3_1SetEditBufferPosition(2);
      const char* pl_Mnc = lk3_3ReadEditBuffer();
      vl_Mnc = net1_3BCDstring2Hex(pl_Mnc);
      // The position goes back to 1 before the check, so a refused entry leaves the edit buffer in
      // the same state as an accepted one.
      lk3_1SetEditBufferPosition(1);
      // Typed text that is not a code is not sent as one.
      if (vl_Mcc == 0xFFFF || vl_Mnc == 0xFFFF || (vl_Mcc >> 4 & 0xF) != 0xF) return;
      vl_Mode = 1;
      break;
    }
    case 4: vl_Mode = 2; break;
    default: return;
  }
  auto* m = rtk_NewMsg<t_net_RegistrationReq>();
  if (m == nullptr) return;
  m->v_MccValue = vl_Mcc;
  m->v_MncValue = vl_Mnc;
  m->v_RegMode = vl_Mode;
  Send(APPI_NET_REGISTRATION_REQ, m);
}

void net1_5SendRequest(u8 vp_Code, u16 vp_A3) {
  switch (vp_Code) {
    // Large arguments become 0xFF, which no registration type uses. A plain cast would turn 0x0101
    // into type 1.
    case BS_NET_REGISTRATION: net1_1SendReRegistrationReq(static_cast<u8>(vp_A3 > 0xFF ? 0xFF : vp_A3)); break;
    case BS_NET_AVAILABLE_PLMN: net1_0SendAvailablePlmnReq(); break;
    case BS_NET_RADIO_MODE: {
      auto* m = rtk_NewMsg<t_net_RadioModeReq>();
      if (m == nullptr) return;
      m->v_RegMode = static_cast<u8>(vp_A3);
      Send(APPI_NET_SET_RADIO_MODE_REQ, m);
      break;
    }
    case BS_NET_RESTART: SendHeaderOnly(APPI_NET_RESTART_REQ); break;
    case BS_NET_PNN_LIST: {
      if (gv_AvailablePlmnNb >= gs_AppiAvailablePlmnList.v_NbPlmn || gv_AvailablePlmnNb >= SPN_MAX_AVAIL) return;
      // Each request takes the next network and advances the cursor. PnnNames finds its network
      // through that cursor, so a second request sent before the reply would attach the names to
      // the wrong network.
      const t_spn_AvailPlmn& p = gs_AppiAvailablePlmnList.s_Plmn[gv_AvailablePlmnNb++];
      auto* m = rtk_NewMsg<t_net_PnnListReq>();
      if (m == nullptr) return;
      m->v_Mcc = p.v_MccValue;
      m->v_Mnc = p.v_MncValue;
      m->v_Lac = p.v_LacValue;
      Send(APPI_NET_GET_PNN_LIST_REQ, m);
      break;
    }
    case BS_NET_CANCEL_SEARCH: SendHeaderOnly(APPI_NET_CANCEL_MANUAL_SEARCH_REQ); break;
    case BS_NET_CANCEL_REGISTER: SendHeaderOnly(APPI_NET_CANCEL_MANUAL_REGISTER_REQ); break;
    default: break;
  }
}

void net0_1bs(const t_mcc* pp_Mcc) {
  // The code is checked before it is narrowed to eight bits, otherwise 0x0101 would run as request
  // 1.
  if (pp_Mcc == nullptr || pp_Mcc->v_attrib2 > 0xFF) return;
  net1_5SendRequest(static_cast<u8>(pp_Mcc->v_attrib2), pp_Mcc->v_attrib3);
}

// ---------------------------------------------------------------- the selection list

void net1_6BuildSelectionList() {
  const u8 n = AvailPlmnList.NbList > NET_MAX_AVAIL_LIST ? u8{NET_MAX_AVAIL_LIST} : AvailPlmnList.NbList;
  // The array is static because ManualSelect_PLMNLIST keeps a pointer to it after this function
  // returns. The texts live in temp_StrPLMN for the same reason, and the next build overwrites
  // both.
  static t_LookListItem sa_Items[NET_MAX_AVAIL_LIST];
  for (u8 i = 0; i < n; ++i) {
    const s_AvailPlmn& a = AvailPlmnList.AvailPlmnInfo[i];
    if (a.PlmnName[0] != 0) {
      std::memcpy(temp_StrPLMN[i], a.PlmnName, NET_NAME_SIZE);
      temp_StrPLMN[i][NET_NAME_SIZE - 1] = 0;
    } else {
      net_NetworkName(a.Mcc, a.Mnc, 1, temp_StrPLMN[i], NET_NAME_SIZE);
    }
    sa_Items[i] = {0, temp_StrPLMN[i]};
  }
  ManualSelect_PLMNLIST.v_NumberOfItems = n;
  ManualSelect_PLMNLIST.v_SelectedItem = 0;
  ManualSelect_PLMNLIST.v_ListItems = sa_Items;
  lk3_9WritePointer(&ManualSelect_PLMNLIST);
}

// ---------------------------------------------------------------- replies

void net0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // The length is tested before a body is read, so a message shorter than its own header is
  // ignored.
  if (pl_Msg == nullptr || pp_Mcc == nullptr || pl_Msg->v_Length < sizeof(t_MsgHeader)) return;
  const bool vl_Cnf = v_msgtyp == NET_RP_CNF;
  if (!vl_Cnf && v_msgtyp != NET_RP_ERR) return;
  switch (pp_Mcc->v_attrib2) {
    case BS_NET_REGISTRATION:
      if (vl_Cnf) {
        gv_AutomaticSelectStatus = 0;
        RegistrationCnf(upv_Body<t_spn_AppiRegistrationCnf>(pl_Msg));
      } else {
        RegistrationErr(upv_Body<t_net_RegistrationErr>(pl_Msg));
      }
      break;
    case BS_NET_AVAILABLE_PLMN:
      if (vl_Cnf) {
        gs_AppiAvailablePlmnList = upv_Body<t_spn_AppiAvailPlmnCnf>(pl_Msg);
        // The count comes from the message and later bounds indexes into s_Plmn, so it is limited
        // to the array size.
        if (gs_AppiAvailablePlmnList.v_NbPlmn > SPN_MAX_AVAIL) gs_AppiAvailablePlmnList.v_NbPlmn = SPN_MAX_AVAIL;
        // The PNN requests start again at the first network of the new list.
        gv_AvailablePlmnNb = 0;
      } else {
        const auto e = upv_Body<t_net_CauseErr>(pl_Msg);
        ErrorText(APPI_NET_AVAILABLE_PLMN_ERR, e.v_CauseSelect, e.v_Cause);
        if (e.v_CauseSelect == SELECT_LOCAL && e.v_Cause == 0x20) ManualResarchCount = 0;
      }
      break;
    case BS_NET_PNN_LIST:
      if (vl_Cnf) {
        const auto c = upv_Body<t_spn_AppiGetPnnListCnf>(pl_Msg);
        PnnNames(&c);
      } else {
        // A failed PNN read is handled like an empty one: the network is added without a name.
        PnnNames(nullptr);
      }
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- indications

void net0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  // This code uses no message, so it is handled before the pointer check, which would otherwise
  // discard it.
  if (vl_Code == 4) {
    if (gv_RegInitial == 0 && gv_GprsAvailability == 0 && gv_AvailablePlmnNb == 2)
      SetLookFlag(60, 128);
    else
      ResetLookFlag(60, 128);
    return;
  }
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_MsgHeader)) return;
  switch (vl_Code) {
    case 0: RegistrationInd(pl_Msg); break;
    case 1: NoRegistrationInd(pl_Msg); break;
    case 2: {
      const auto s = upv_Body<t_spn_AppiRegistrationStartInd>(pl_Msg);
      // gv_RegStart is 0 from this indication on, until a failure sets 1 or a registration sets 2.
      gv_RegStart = 0;
      gv_IsPrevEmergency = s.v_RegState == 1 ? 1 : 0;
      Names(s.a_SpName, sizeof s.a_SpName, s.a_OperatorName, sizeof s.a_OperatorName);
      break;
    }
    case 3:
      // The value is the single byte after the header. A message that ends with the header leaves
      // the previous value in place.
      if (pl_Msg->v_Length > sizeof(t_upv_AppiMsgHeader))
        gv_GprsAvailability = reinterpret_cast<const u8*>(pl_Msg)[sizeof(t_upv_AppiMsgHeader)];
      break;
    case 5: {
      const auto s = upv_Body<t_spn_AppiServicesInd>(pl_Msg);
      Names(s.a_SpName, sizeof s.a_SpName, s.a_OperatorName, sizeof s.a_OperatorName);
      break;
    }
    default: break;
  }
}
