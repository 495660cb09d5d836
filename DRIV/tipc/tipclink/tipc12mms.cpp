// MMS family: the MMS controller's messages and data to the master, large
// data as blocks; the master's MMS settings and messages to the MMS module.
// The Bluetooth family's audio path; the key test's receive routine.
#include <cstring>

#include "din3gd.h"
#include "hau.h"
#include "mms.h"
#include "tipc2fam.h"

namespace {

// Converts between MMS records and big-endian IPC messages in both directions. Outgoing
// indications and small data become one link message for the caller to queue, while larger data
// goes to the block transfer. Incoming settings are unpacked into arguments for the MMS module,
// and the audio path and test keys become kernel messages. A receive routine returns 0 for a code
// that is not its own, so that another family can try it.
constexpr u16 k_DataCodes[] = {9020, 9030, 9040, 9050, 9060, 9070, 9201, 9203, 9207};
constexpr u16 k_Profile = 9212, k_SendingOption = 9213, k_RetrievingOption = 9214;
// The two message lengths include the 4-byte link header, while k_DataAt counts from the start of
// the IPC message. That leaves 2072 - 4 - 20 = 2048 bytes for data, which TIPC_MMS_FRAME must not
// exceed.
constexpr u16 k_Ind = 20, k_DataMsg = 2072, k_DataAt = 20;
constexpr u16 k_BtAudioPath = 8000;
constexpr u8 k_OrganHeadset = 0, k_OrganDefault = 2;
constexpr u16 k_KeyTest = 60002;
constexpr t_OperationType k_KeyPressedInd = 0x375B;  // APPI_EDP_KEY_PRESSED_IND
// The editor's key-pressed body: key and digit after the 12-byte header.
struct t_KeyPressedInd {
  t_MsgHeader s_Header;
  u8 a_Rfu[4];
  u8 v_KeyInfo, v_DigitValue;
};

bool IsDataCode(u16 vp_Code) {
  for (u16 c : k_DataCodes)
    if (c == vp_Code) return true;
  return false;
}
// High byte first: 0x23 0x3C gives 9020.
u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
void PutBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
// vp_Len includes the link header. Only the operation code, at IPC offset 6, is filled in here;
// null is passed on when no message could be had.
TipcMsg* NewIpc(u16 vp_Len, u16 vp_Code) {
  TipcMsg* pl_Msg = TipcNewMsg(vp_Len);
  if (pl_Msg != nullptr) PutBe16(tipc_IpcBody(pl_Msg) + 6, vp_Code);
  return pl_Msg;
}
// A string field of the master's record, ended within its size.
template <size_t N>
void Text(char (&rp_To)[N], const u8* pp_From) {
  // Reads N - 1 bytes whatever the string's length, so the caller must have checked that the whole
  // field was received.
  std::memcpy(rp_To, pp_From, N - 1);
  rp_To[N - 1] = 0;
}
// Reports as well as tests, so callers simply return on true.
bool Short(u16 vp_Len, u16 vp_Need) {
  if (vp_Len >= vp_Need) return false;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
  return true;
}

}  // namespace

// Returns 1 only with *pp_Out set. A 0 covers foreign messages and failures, but also data handed
// to the block transfer.
u8 Tipc12_01MakeMmsMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_OperationType != MAPI_MMSCTR_MM_IPC_MSG_IND || pl_Msg->v_Length < sizeof(t_tipc_MmIpcMsgInd)) return 0;
  const auto& m = *reinterpret_cast<const t_tipc_MmIpcMsgInd*>(pl_Msg);
  const u16 vl_Code = mms18_71MsgProcessToIpcMsg(m.v_MsgProcess);
  if (vl_Code == 0) return 0;
  if (!IsDataCode(vl_Code)) {
    TipcMsg* pl_Out = NewIpc(k_Ind, vl_Code);
    if (pl_Out == nullptr) return 0;
    PutBe16(tipc_IpcBody(pl_Out) + 12, m.v_MsgProcess);
    PutBe16(tipc_IpcBody(pl_Out) + 14, m.v_EStatus);
    *pp_Out = pl_Out;
    return 1;
  }
  const u8* pl_Data = rtk_U32ToPtr<const u8>(m.p_DataBuffer);
  // Empty data may come with a null pointer; it is still sent, with a size of 0.
  if (m.v_DataSize != 0 && pl_Data == nullptr) return 0;
  if (m.v_DataSize > TIPC_MMS_FRAME) {
    // Cut by the MMS side when the flag is set: a larger piece fits no message.
    if (gb_MmsDpram) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_MMS_DATA);
      return 0;
    }
    // One block at a time: data that finds one under way is reported lost.
    if (!Tipc8_03EtcDataTransferReq(pl_Data, m.v_DataSize, vl_Code))
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_BULK_BUSY);
    // Even an accepted block leaves the caller nothing to queue, so the result is 0.
    return 0;
  }
  // The message has its full length even for a short piece; the size at offset 14 tells how much
  // of it is data.
  TipcMsg* pl_Out = NewIpc(k_DataMsg, vl_Code);
  if (pl_Out == nullptr) return 0;
  u8* b = tipc_IpcBody(pl_Out);
  PutBe16(b + 12, m.v_MsgProcess);
  PutBe16(b + 14, static_cast<u16>(m.v_DataSize));
  PutBe16(b + 16, m.v_CurrentFrame);
  PutBe16(b + 18, m.v_TotalFrame);
  if (m.v_DataSize != 0) std::memcpy(b + k_DataAt, pl_Data, m.v_DataSize);
  *pp_Out = pl_Out;
  return 1;
}

u8 Tipc12_03MmsProfileSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  if (tipc_IpcCode(pp_Ipc, vp_Len) != k_Profile) return 0;
  // 353 is one more than the last offset read, 352. A short profile is still taken, so that no
  // other family tries it.
  if (Short(vp_Len, 353)) return 1;
  char al_Name[32], al_Home[141], al_Login[33], al_Password[21];
  u8 al_Apn[101], al_Gateway[6];
  Text(al_Name, pp_Ipc + 18);
  Text(al_Home, pp_Ipc + 50);
  // The fields adjoin, so each size fixes the next offset: 191 + 101 = 292, 292 + 33 = 325, 325 +
  // 21 = 346, 346 + 6 = 352.
  std::memcpy(al_Apn, pp_Ipc + 191, sizeof al_Apn);
  al_Apn[sizeof al_Apn - 1] = 0;
  Text(al_Login, pp_Ipc + 292);
  Text(al_Password, pp_Ipc + 325);
  std::memcpy(al_Gateway, pp_Ipc + 346, sizeof al_Gateway);
  mms18_221SetMsgProfile(Be16(pp_Ipc + 14), Be16(pp_Ipc + 16), al_Name, al_Home, al_Apn, al_Login, al_Password,
                         al_Gateway, pp_Ipc[352]);
  std::memset(al_Password, 0, sizeof al_Password);
  return 1;
}

u8 Tipc12_04MmsSendingOptionToModule(const u8* pp_Ipc, u16 vp_Len) {
  if (tipc_IpcCode(pp_Ipc, vp_Len) != k_SendingOption) return 0;
  // Six option bytes from offset 14 end at 20.
  if (Short(vp_Len, 20)) return 1;
  const u8* o = pp_Ipc + 14;
  mms18_223SetSendingOption(o[0], o[1], o[2], o[3], o[4], o[5]);
  return 1;
}

u8 Tipc12_05MmsRetrievingOptionToModule(const u8* pp_Ipc, u16 vp_Len) {
  if (tipc_IpcCode(pp_Ipc, vp_Len) != k_RetrievingOption) return 0;
  // Five option bytes from offset 14 end at 19.
  if (Short(vp_Len, 19)) return 1;
  const u8* o = pp_Ipc + 14;
  mms18_225SetRetrievingOption(o[0], o[1], o[2], o[3], o[4]);
  return 1;
}

u8 Tipc12_02MmsSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  // Any code no family took; the MMS module answers for its own.
  if (vp_Len < 16) return 0;
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  // Codes without data are passed as frame 1 of 1 with no buffer; their one argument is the word
  // at 14.
  if (!IsDataCode(vl_Code)) return mms18_73IpcMsgToModule(vl_Code, Be16(pp_Ipc + 14), 1, 1, 0, nullptr);
  const u16 vl_Size = Be16(pp_Ipc + 14);
  // The size limit has to be tested first: a size of 65530 plus 20 would wrap to 14 in 16 bits and
  // pass the length test.
  if (vl_Size > TIPC_MMS_FRAME || Short(vp_Len, static_cast<u16>(k_DataAt + vl_Size))) return 0;
  return mms18_73IpcMsgToModule(vl_Code, 0, Be16(pp_Ipc + 16), Be16(pp_Ipc + 18), vl_Size, pp_Ipc + k_DataAt);
}

u8 Tipc9_02KeyTestSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  u8 vl_Taken = 0;
  if (tipc_IpcCode(pp_Ipc, vp_Len) == k_KeyTest) {
    vl_Taken = 1;
    if (!Short(vp_Len, 14)) {
      t_KeyPressedInd sl_Ind{};
      sl_Ind.v_KeyInfo = pp_Ipc[12];
      sl_Ind.v_DigitValue = pp_Ipc[13];
      // The explicit 14 is the 12 header bytes plus key and digit, so padding at the end of the
      // struct is not counted.
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_TIPC), rtk_MakeIdentity(0, PROCESS_MMI), k_KeyPressedInd, sl_Ind, 14);
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}

u8 Tipc11_02BtSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  u8 vl_Taken = 0;
  if (tipc_IpcCode(pp_Ipc, vp_Len) == k_BtAudioPath) {
    vl_Taken = 1;
    if (!Short(vp_Len, 13)) {
      // Only the value 1 selects the headset; any other value falls back to the default organ.
      const bool vl_Headset = pp_Ipc[12] == 1;
      gv_audiopath = vl_Headset ? 1 : 0;
      t_tipc_OrganReq sl_Req{};
      sl_Req.v_Organ = vl_Headset ? k_OrganHeadset : k_OrganDefault;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_TIPC), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_SET_DEFAULT_ORGAN_REQ,
                  sl_Req);
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}
