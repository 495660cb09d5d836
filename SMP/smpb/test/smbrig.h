// Test rig of the phonebook store: the application area's rig with the
// store in task 31 (both instances) in place of its recorder.
#pragma once

#include "charset.h"
#include "meatest.h"
#include "smbtest.h"
#include "smpb.h"
#include "accessi.h"
#include "hfdfmm.h"
#include <array>
#include <map>
#include "mmsdal.h"

// Runs the real phonebook store inside the application area's rig and gives tests short calls to
// drive it. The three tables are the store's operation tables: the first is used to host its
// process, the other two to check its state. Fmm plays the parameter store from g_Blocks, while
// StoreTest sets up the processes and clears the blocks for each test. Save and Read build a
// request, send it through Ask and turn the recorded answer into a small result. PutCard, PutFile
// and GetFile go straight to the files, past the store.
extern const t_OperationDescriptor ar_smb_Init[];
extern const t_OperationDescriptor a_smb_Ready[];
extern const t_OperationDescriptor a_smb_ShutDown[];

namespace smbrig {

// The parameter store's blocks (the flash manager's place): reads are
// answered from them (0xFF when never written), saves kept.
inline std::map<u16, std::array<u8, FMM_BLOCK_DATA>> g_Blocks;
// Records each object it gets, so tests can look at this traffic too, then handles the two block
// requests and ignores the rest.
inline const t_OperationDescriptor* Fmm(t_RtkObject* o) {
  meatest::Record(o);
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  // The length is checked before the cast, so a message too short for its structure is never read
  // as one.
  if (m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_REQ && m->v_Length >= sizeof(t_fmm_SaveBlockNameReq)) {
    const auto* q = reinterpret_cast<const t_fmm_SaveBlockNameReq*>(m);
    std::memcpy(g_Blocks[q->v_BlockName].data(), q->a_DataToWrite, FMM_BLOCK_DATA);
  } else if (m->v_OperationType == MOBI_FMM_READ_BLOCKNAME_REQ && m->v_Length >= sizeof(t_fmm_ReadBlockNameReq)) {
    const auto* q = reinterpret_cast<const t_fmm_ReadBlockNameReq*>(m);
    t_fmm_ReadBlockNameCnf c{};
    c.v_BlockName = q->v_BlockName;
    std::memset(c.a_Data, 0xFF, sizeof c.a_Data);
    // Uses find and not the index operator, which would add a zero-filled block and make a block
    // never written read as 0 instead of 0xFF.
    auto it = g_Blocks.find(q->v_BlockName);
    if (it != g_Blocks.end()) std::memcpy(c.a_Data, it->second.data(), sizeof c.a_Data);
    // Sender and receiver are swapped, so the answer reaches the very instance that asked.
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, MOBI_FMM_READ_BLOCKNAME_CNF, c);
  }
  return nullptr;
}

using meatest::g_Got;
using meatest::Msg;
using meatest::Of;

class StoreTest : public meatest::AreaTest {
 protected:
  // The store's process leaves the recorded list because the real one runs here, and the parameter
  // store's process joins it. The list must contain PROCESS_SMPB, as erase needs a valid position.
  // The blocks outlive a test, so they are emptied before the base set-up.
  void SetUp() override {
    upv5_11InitUCSHashTable();
    recorded_.erase(std::find(recorded_.begin(), recorded_.end(), PROCESS_SMPB));
    recorded_.push_back(PROCESS_FMM);
    g_Blocks.clear();
    AreaTest::SetUp();
    Start();
  }
  void HostReal() override {
    real_ = {PROCESS_SMPB};
    rtktest_HostFunction(PROCESS_FMM, Fmm);
    rtktest_HostProcess(PROCESS_SMPB, ar_smb_Init);
    smb0_0InitInstance();
  }
  // The SIM card reported in: the store loads and publishes.
  static void Load() {
    // Doesn't clear the record: a test sees the messages of the load together with what came
    // before.
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ACC), rtk_MakeIdentity(0, PROCESS_SMPB), APPI_ACC_SIM_CARD_IN_IND);
    Run();
  }
  // Clears the record first, so Of then returns only what this request caused. Check or copy
  // earlier messages before calling it.
  template <typename T>
  static void Ask(t_OperationType op, const T& body, u8 vp_From = PROCESS_MMI) {
    g_Got.clear();
    Send(vp_From, PROCESS_SMPB, op, body);
  }
  // A save of a new phonebook card: the LUID and position, or 0 and the
  // cause.
  struct Saved {
    u16 luid, alpha;
    u8 cause;
  };
  // The defaults, type 2 with record 0, add a new card. Type 2 with a record above 0 rewrites the
  // card at that position, and type 10 the one with that LUID.
  static Saved Save(const t_smb_RecordSmartMapi& c, u8 vp_From = PROCESS_MMI, u16 vp_Record = 0,
                    u8 vp_Type = 2, u16 vp_List = SMPB_LT_PHONEBOOK) {
    t_smb_MapiSaveReq r{};
    r.v_ListType = vp_List;
    r.v_RecordId = vp_Record;
    r.v_ResearchType = vp_Type;
    r.s_Record = c;
    Ask(MAPI_SMPB_SAVE_REQ, r, vp_From);
    if (!Of(MAPI_SMPB_SAVE_CNF).empty()) {
      const auto a = Of(MAPI_SMPB_SAVE_CNF)[0].As<t_smb_MapiSaveCnf>();
      return {a.v_RecordId, a.v_RecordIdAlpha, 0};
    }
    // 0xEE stands for no confirmation and not exactly one error, so a missing answer can't pass
    // for cause 0.
    if (Of(MAPI_SMPB_SAVE_ERR).size() != 1) return {0, 0, 0xEE};
    return {0, 0, Of(MAPI_SMPB_SAVE_ERR)[0].As<t_smb_MapiRecordErr>().v_Cause};
  }
  struct Found {
    std::u16string name;
    u16 alpha;
    u8 cause;  // 0 when found
  };
  // vp_Op lets the next and previous requests share this call, as they use the same request and
  // answers. A failure gives an empty name and position 0.
  static Found Read(u8 vp_Type, u16 vp_Record, const char* pp_String = "", u16 vp_List = SMPB_LT_PHONEBOOK,
                    u8 vp_Alphabet = 0, t_OperationType vp_Op = MAPI_SMPB_READ_REQ) {
    t_smb_MapiReadReq r{};
    r.v_ListType = vp_List;
    r.v_RecordId = vp_Record;
    r.v_ResearchType = vp_Type;
    r.v_Alphabet = vp_Alphabet;
    std::strncpy(r.a_SearchedString, pp_String, 41);
    Ask(vp_Op, r);
    if (!Of(MAPI_SMPB_READ_CNF).empty()) {
      const auto a = Of(MAPI_SMPB_READ_CNF)[0].As<t_smb_MapiReadCnf>();
      return {smbtest::TextOf(a.s_Record.a_Name), a.v_RecordIdAlpha, 0};
    }
    if (Of(MAPI_SMPB_READ_ERR).size() != 1) return {u"", 0, 0xEE};
    return {u"", 0, Of(MAPI_SMPB_READ_ERR)[0].As<t_smb_MapiRecordErr>().v_Cause};
  }
  // Pairs of LUID and change in the order they were sent. The list indication of a delete-all is a
  // different operation and doesn't appear here.
  static std::vector<std::pair<u16, u8>> Changes() {
    std::vector<std::pair<u16, u8>> v;
    for (const Msg& m : Of(MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND)) {
      const auto i = m.As<t_smb_MapiSynchroChangeRecordInd>();
      v.emplace_back(i.v_RecordLUID, i.v_Change);
    }
    return v;
  }
  // Writes a card file where the store keeps it.
  static void PutCard(t_smb_RecordSmartMapi c, u16 luid) {
    // The card is a copy, so setting the LUID leaves the caller's card alone. The LUID goes into
    // the file and also decides its directory and name. Call this before Load if the store is to
    // find the card.
    c.v_LUID = luid;
    u8 b[SMPB_FILE_SIZE];
    u16 n = 0;
    ASSERT_EQ(smb2_14EncodingMapiToFmm(&c, &n, b, 0), SMPB_DONE);
    PutFile(a_smb_ApplicationId[smb2_41DirectoryIndex(luid)], std::to_string(luid) + ".vcf",
            std::string(reinterpret_cast<char*>(b), n));
  }
  // An application id that isn't in the table gives an empty string, not an error.
  static std::string DirOf(u16 app) {
    for (const auto& r : a_mea_ApplicationContentTypeDefinition)
      if (r.v_ApplicationId == app) return r.p_DirPath;
    return "";
  }
  // Gives the name as it is written on the file system. The converter allocates the result, so it
  // is copied into the string and then released here.
  static std::string Stored(const std::string& name) {
    const std::vector<u16> n = meatest::Name(name);
    u8* p = nullptr;
    strCF_CnvUcs2ToPosix(n.data(), &p);
    std::string s(reinterpret_cast<char*>(p));
    RtkReleaseMemory(p);
    return s;
  }
  // Writes any bytes without checking them, which is how tests plant empty and corrupt card files.
  static void PutFile(u16 app, const std::string& name, const std::string& data) {
    Put(DirOf(app) + "/" + Stored(name), data);
  }
  static std::string GetFile(u16 app, const std::string& name) { return Get(DirOf(app) + "/" + Stored(name)); }
};

}  // namespace smbrig
