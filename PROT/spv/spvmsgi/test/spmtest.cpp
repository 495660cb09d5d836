/*
 * Surrounds the process started by spm0_0InitProcess with simulated neighbours, so a test can feed
 * it messages and inspect what it sends back. SetUp installs recording peers and points on_receive
 * at the in-memory card, whose answers travel back as messages. Message builders supply SMS
 * records and TPDUs, while StartUp announces the card's files before running the initialisation
 * steps. Functions of the SMS index, data connection and MMS transport are replaced by stubs that
 * read g_Steer or note calls in it. A test therefore sets g_Steer after SetUp, which clears it.
 */
#include "spmtest.h"

#include <algorithm>
#include <cstring>

#include "dcmi.h"
#include "guf.h"
#include "mms.h"
#include "rtkmsgtest.h"
#include "sms.h"

namespace spmtest {

Steering g_Steer;

namespace {

enum : u8 { PEER_TASK = 29, PEER_PRIO = 89 };
constexpr u8 ka_Peers[] = {PROCESS_CMR, PROCESS_WNET, PROCESS_MMS};
// Null outside SetUp and TearDown, which makes Peer drop messages instead of writing to a fixture
// that is gone.
SpmTest* g_Test;

const t_OperationDescriptor* Peer(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  // The copied bytes start at the header, because v_Length counts header and body together.
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, std::vector<u8>(b, b + m->v_Length)});
  return nullptr;
}

// sizeof gives the number of peers only because ka_Peers holds single bytes; entries here keep the
// same order as ka_Peers.
t_ProcessDescriptor ga_Peers[sizeof ka_Peers];
const t_TaskDescriptor k_PeerTask = {ga_Peers, PEER_TASK, PEER_TASK, sizeof ka_Peers};

std::vector<Bytes>* Records(Card& c, u8 vp_Index) {
  switch (vp_Index) {
    case SPM_EF_SMS: return &c.sms;
    case SPM_EF_SMSR: return &c.smsr;
    case SPM_EF_SMSP: return &c.smsp;
    default: return nullptr;
  }
}
Bytes* Binary(Card& c, u8 vp_Index) { return vp_Index == SPM_EF_SMSS ? &c.smss : vp_Index == SPM_EF_VMWI ? &c.vmwi : nullptr; }

// The process Answer sends as. CardAnswer sets it from the request's receiver, so a confirmation
// comes from whichever process was asked.
u8 g_Server = PROCESS_SAP;

void Answer(u8 vp_To, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size())));
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, g_Server), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

// The card: every request to SIM access (or SMM) answered at once.
void CardAnswer(Card& c, t_MsgHeader* m) {
  g_Server = rtk_IdentityProcess(m->s_Receiver);
  if (g_Server != PROCESS_SAP && g_Server != PROCESS_SMM) return;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const u8 vl_Prim = static_cast<u8>(m->v_OperationType & 0xFF);
  const u8 vl_Index = b[0];
  const u8 vl_From = rtk_IdentityProcess(m->s_Transmitter);
  ++c.requests;
  // Erasing the entry uses the refusal up, so a repeat of the same request is served normally. The
  // error goes out as PROCESS_SAP even when SMM was asked. Its operation is 0x1400 plus the
  // request's low byte raised by 2: 0xA0 gives 0x14A2.
  if (c.refuse.erase({vl_Prim, vl_Index}) > 0) {
    g_Server = PROCESS_SAP;
    Answer(vl_From, static_cast<t_OperationType>(0x1400 | ((m->v_OperationType + 2) & 0xFF)), {vl_Index, 0x47, 0x94, 0x04});
    return;
  }
  std::vector<Bytes>* r = Records(c, vl_Index);
  Bytes* f = Binary(c, vl_Index);
  switch (vl_Prim) {
    case SAP_PRIM_RECORD_READ: {
      const u8 n = b[1];
      // Record numbers start at 1, so 0 or a number past the end leaves the switch for the error
      // answer below, as does an index that is no record file.
      if (r == nullptr || n == 0 || n > r->size()) break;
      Bytes a{vl_Index, n, static_cast<u8>((*r)[n - 1].size())};
      a.insert(a.end(), (*r)[n - 1].begin(), (*r)[n - 1].end());
      Answer(vl_From, sap_Cnf(m->v_OperationType), a);
      return;
    }
    case SAP_PRIM_RECORD_UPDATE: {
      const u8 n = b[1];
      if (r == nullptr || n == 0 || n > r->size()) break;
      Bytes& rec = (*r)[n - 1];
      std::fill(rec.begin(), rec.end(), 0xFF);
      // The count copied comes from the stored record, not from the request, so the request must
      // carry a full record. Bytes past 255 keep the 0xFF filled in above.
      std::copy(b + 3, b + 3 + std::min<size_t>(rec.size(), 255), rec.begin());
      // A card that keeps class-2 messages its own way: the first text octet changes.
      if (c.rewrite_class2 && vl_Index == SPM_EF_SMS && rec[0] == 3) rec[24] = 0x21;
      Answer(vl_From, sap_Cnf(m->v_OperationType), {vl_Index, n});
      return;
    }
    case SAP_PRIM_BINARY_READ: {
      if (f == nullptr) break;
      // The file length goes low byte first: 300 bytes are sent as 0x2C, 0x01.
      Bytes a{vl_Index, 0, static_cast<u8>(f->size()), static_cast<u8>(f->size() >> 8)};
      a.insert(a.end(), f->begin(), f->end());
      Answer(vl_From, sap_Cnf(m->v_OperationType), a);
      return;
    }
    case SAP_PRIM_BINARY_UPDATE: {
      if (f == nullptr) break;
      // The file never changes size; the request must bring f->size() bytes after its four leading
      // ones.
      std::copy(b + 4, b + 4 + f->size(), f->begin());
      Answer(vl_From, sap_Cnf(m->v_OperationType), {vl_Index});
      return;
    }
    case 0xA0: {  // file enquiry: records whose first byte is the pattern
      if (r == nullptr) break;
      u8 n = 0;
      for (const Bytes& rec : *r) n = static_cast<u8>(n + (!rec.empty() && rec[0] == b[2]));
      Bytes a(37, 0);
      // The answer has a fixed 37 bytes, with the index first and the number of matching records
      // last.
      a[0] = vl_Index;
      a[36] = n;
      Answer(vl_From, MOBI_SAP_FILE_ENQUIRE_CNF, a);
      return;
    }
    // Other primitives get no answer at all, unlike the failures that break out to the error
    // below.
    default: return;
  }
  g_Server = PROCESS_SAP;
  Answer(vl_From, static_cast<t_OperationType>(0x1400 | ((m->v_OperationType + 2) & 0xFF)), {vl_Index, 0x47, 0x94, 0x02});
}

}  // namespace

// vp_ScTpdu must fit in SPM_RECORD_LENGTH - 1 bytes, since the copy is not bounded; what it leaves
// over stays 0xFF.
Bytes Record(u8 vp_Status, const Bytes& vp_ScTpdu) {
  Bytes r(SPM_RECORD_LENGTH, 0xFF);
  r[0] = vp_Status;
  std::copy(vp_ScTpdu.begin(), vp_ScTpdu.end(), r.begin() + 1);
  return r;
}

Bytes Free() {
  Bytes r(SPM_RECORD_LENGTH, 0xFF);
  r[0] = 0;
  return r;
}

// The leading 0x07 counts the seven address octets after it, so the TPDU starts at offset 8.
Bytes WithSc(const Bytes& vp_Tpdu) {
  Bytes b{0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  b.insert(b.end(), vp_Tpdu.begin(), vp_Tpdu.end());
  return b;
}

// vp_Ud must begin with its own length octet, as Text returns it. In a stored record a four-octet
// vp_Oa puts the first text octet at 1 + 8 + 1 + 4 + 1 + 1 + 7 + 1 = 24, the offset CardAnswer
// alters for rewrite_class2.
Bytes Deliver(u8 vp_Pid, u8 vp_Dcs, const Bytes& vp_Ud, u8 vp_First, const Bytes& vp_Oa) {
  Bytes t{vp_First};
  t.insert(t.end(), vp_Oa.begin(), vp_Oa.end());
  t.push_back(vp_Pid);
  t.push_back(vp_Dcs);
  for (u8 b : {0x21, 0x30, 0x41, 0x51, 0x32, 0x04, 0x8A}) t.push_back(b);
  t.insert(t.end(), vp_Ud.begin(), vp_Ud.end());
  return WithSc(t);
}

Bytes Text(const char* vp_Text) {
  u8 out[SPM_UD_MAX] = {};
  t_spm_ConcatInfo c{};
  spm4_005EncodeUDHAndUDFromBasicFormat(out, UPV_ALPHABET_GSM, &c, vp_Text);
  // out[0] is the length the encoder wrote; it is converted to octets, and the extra 1 keeps the
  // length octet itself.
  return Bytes(out, out + 1 + spm4_010UdOctets(0, out[0]));
}

void SpmTest::SetUp() {
  g_Steer = {};
  SpvProcessTest::SetUp();
  for (u8 i = 0; i < sizeof ka_Peers; ++i) {
    ga_Peers[i] = {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, ka_Peers[i]};
    s_ProcessImplementationTable[ka_Peers[i]] = {&k_PeerTask, i};
  }
  // Set before the peer task starts, so that its first message is already recorded.
  g_Test = this;
  StartTask(PEER_TASK, PEER_PRIO, [] { Rtk05_1RunProcess(&k_PeerTask); });
  for (u8 f : {SPM_EF_SMS, SPM_EF_SMSR, SPM_EF_SMSP, SPM_EF_SMSS, SPM_EF_VMWI}) Offer(f);
  on_receive = [this](t_MsgHeader* m) { CardAnswer(card, m); };
}

void SpmTest::TearDown() {
  // Both hooks lead to this fixture, so they are cut before the base class takes the rest down.
  on_receive = nullptr;
  g_Test = nullptr;
  SpvProcessTest::TearDown();
}

void SpmTest::InitProcess() { spm0_0InitProcess(); }

void SpmTest::ListInfo(u8 vp_SmspLength) {
  // A count of three, then file, record count and record length for each.
  Bytes b{3, SPM_EF_SMS, static_cast<u8>(card.sms.size()), SPM_RECORD_LENGTH, SPM_EF_SMSR,
          static_cast<u8>(card.smsr.size()), 30, SPM_EF_SMSP, static_cast<u8>(card.smsp.size()), vp_SmspLength};
  AppiToProc(SPV_LIST_INFO_IND, b, PROCESS_ACC);
}

void SpmTest::StartUp() {
  // The file list goes out before the steps. The SMSP length is taken from the first record, or 40
  // when the card has none.
  ListInfo(card.smsp.empty() ? 40 : static_cast<u8>(card.smsp[0].size()));
  Step(SPV_SMS_START_INIT_SMSS_REQ, SPM_INIT_SMSS);
  Step(SPV_SMS_START_INIT_SMS_REQ, SPM_INIT_SMS);
  Step(SPV_SMS_START_INIT_SMSR_REQ, SPM_INIT_SMSR);
  Step(SPV_SMS_START_INIT_SMSP_REQ, SPM_INIT_SMSP);
  Step(SPV_SMS_START_INIT_VMWI_REQ, SPM_INIT_VMWI);
}

void SpmTest::Receive(const Bytes& vp_ScTpdu, u8 vp_Bearer) {
  // The length travels in one byte, so vp_ScTpdu must not exceed 255 octets.
  Bytes b{vp_Bearer, static_cast<u8>(vp_ScTpdu.size())};
  b.insert(b.end(), vp_ScTpdu.begin(), vp_ScTpdu.end());
  ToProc(CAPI_SMS_RECEIVE_IND, b, PROCESS_CMR);
}

void SpmTest::TransmitCnf(u8 vp_CauseSelect, u8 vp_Cause) {
  ToProc(CAPI_SMS_TRANSMIT_CNF, {0, vp_CauseSelect, vp_Cause, 0}, PROCESS_CMR);
}

SpmTest::Rsp SpmTest::LastRsp() const {
  const spvtest::Received* r = Last(PROCESS_CMR, CAPI_SMS_RECEIVE_RSP);
  // With no response sent yet the result is an empty Rsp, so check Last when zero fields would be
  // ambiguous.
  if (r == nullptr) return {};
  Rsp a{r->body(0), r->body(1), {}};
  const u8 n = r->body(2);
  for (u8 i = 0; i < n; ++i) a.user_data.push_back(r->body(3 + i));
  return a;
}

// Maps each answered step to success or failure. A step without an answer has no key, and a later
// answer replaces an earlier one. The step number is at offset 0 in a confirmation but at offset 2
// in an error.
std::map<u8, bool> SpmTest::StepAnswers() const {
  std::map<u8, bool> m;
  for (const spvtest::Received& r : got) {
    if (r.process() != PROCESS_ACC) continue;
    if (r.op == SPV_START_INIT_CNF) m[r.appi(0)] = true;
    if (r.op == SPV_START_INIT_ERR) m[r.appi(2)] = false;
  }
  return m;
}

}  // namespace spmtest

// The SMS module's index, the data connection manager and the MMS transport.
void sms3_67InitMenuTable(bool) {}
void sms3_01SmsInsertMsgIntoMenuTable(const void*, u8, u8) {}
bool sms3_72InitDone() { return spmtest::g_Steer.init_done; }
u8 sms3_66GetMenuIndexByAbsPosLocationListType(u8 vp_Position, u8, bool) {
  const auto& s = spmtest::g_Steer.concat_sim;
  // A listed position gives entry 0 and anything else 255, so the stub knows just one concatenated
  // message.
  return std::find(s.begin(), s.end(), vp_Position) != s.end() ? 0 : 255;
}
bool sms3_70IsConcatenatedMsg(u8, bool) { return true; }
void sms3_73DeleteIndexListbyAbsPos(u8, bool, u8 vp_Position, u8) {
  auto& s = spmtest::g_Steer.concat_sim;
  s.erase(std::remove(s.begin(), s.end(), vp_Position), s.end());
}
// True once no card part is listed and the phone's flag is cleared; sms3_73 and sms3_45 bring that
// about.
bool sms3_69CheckAllConcMsgDeleted(u8, bool) {
  return spmtest::g_Steer.concat_sim.empty() && !spmtest::g_Steer.concat_in_phone;
}
u16 sms3_43GetSimAbsPos(u8, bool) {
  // Gives the first part still listed, so deleting and asking again walks the list: {3, 5} yields
  // 3, then 5, then 0xFFFF.
  return spmtest::g_Steer.concat_sim.empty() ? 0xFFFF : spmtest::g_Steer.concat_sim.front();
}
bool sms3_45DeleteMeIndexList(u8, bool) {
  spmtest::g_Steer.concat_in_phone = false;
  spmtest::g_Steer.phone_parts_deleted = true;
  return true;
}
void sms3_02SmsDeleteMsgFromMenuTable(u8, bool) { spmtest::g_Steer.entry_deleted = true; }
void sms3_65UpdateOutboxOaDa(u16, const void*) {}
void sms2_54UpdateLookFlag(u8) {}
void sms2_57CtrlMsgIcon() {}
u8 sms2_21GetTotalNumOfSimUsedRecord() { return spmtest::g_Steer.sim_used; }
bool sms2_5IsMeMemoryFull() { return spmtest::g_Steer.me_full; }
bool sms2_90IsFilteringNumber(const char*) { return spmtest::g_Steer.filtered; }
bool sms5_13CheckCallbackUrl(const char*, u8) { return spmtest::g_Steer.callback_url; }
u8 dcm2_5GetGprsNetworkAvailability() { return spmtest::g_Steer.gprs; }
u8 mmsnet3_6UtilGetTransportProtocol() { return spmtest::g_Steer.mms_transport; }
