/*
 * Builds SIM records as raw bytes and drives the phonebook supervisor through messages. The record
 * builders share one number encoding and differ in what they put around it. A test calls Start
 * first, since the file list kept there gives Load the size of its blank records. Load then plays
 * the SIM's side of a start-up step, after which MMI requests go in as packed bodies. Results are
 * read back from the messages the fixture has recorded.
 */
#include "spdtest.h"

#include "hfdfmm.h"
#include "phonebook.h"
#include "sapi.h"
#include "spvcbi.h"

namespace spdtest {

Bytes Bcd(const std::string& vp_Number, u8 vp_Bytes) {
  std::string d = vp_Number;
  u8 vl_Ton = 0x81;
  if (!d.empty() && d[0] == '+') {
    vl_Ton = 0x91;
    d.erase(0, 1);
  }
  // Filling with 0xFF gives the padding, including the high half of the last byte when the digit
  // count is odd.
  Bytes b(2 + vp_Bytes, 0xFF);
  u8 n = 0;
  for (size_t i = 0; i < d.size() && n < 2 * vp_Bytes; ++i, ++n) {
    const u8 v = d[i] == '*' ? 0xA : d[i] == '#' ? 0xB : d[i] == '?' ? 0xD : static_cast<u8>(d[i] - '0');
    u8& byte = b[2 + n / 2];
    // The first digit of a pair goes in the low half. "123" becomes 0x21 0xF3, and its length byte
    // is 1 + (3 + 1) / 2 = 3, counting the TON/NPI byte. Digits beyond 2 * vp_Bytes are dropped.
    byte = n % 2 == 0 ? static_cast<u8>(0xF0 | v) : static_cast<u8>((byte & 0x0F) | v << 4);
  }
  b[0] = d.empty() ? 0xFF : static_cast<u8>(1 + (n + 1) / 2);
  b[1] = d.empty() ? 0xFF : vl_Ton;
  return b;
}

Bytes Adn(const std::string& vp_Name, const std::string& vp_Number, u8 vp_X, u8 vp_Ccp, u8 vp_Ext) {
  // A longer name is cut at vp_X. With the defaults the record is 14 + 12 + 2 = 28 bytes.
  Bytes r(vp_X, 0xFF);
  for (size_t i = 0; i < vp_Name.size() && i < vp_X; ++i) r[i] = static_cast<u8>(vp_Name[i]);
  const Bytes n = Bcd(vp_Number);
  r.insert(r.end(), n.begin(), n.end());
  r.push_back(vp_Ccp);
  r.push_back(vp_Ext);
  return r;
}

Bytes AdnUcs2(const std::vector<u16>& vp_Name, const std::string& vp_Number, u8 vp_X) {
  Bytes r(vp_X, 0xFF);
  r[0] = 0x80;
  // A character is written only if both its bytes fit. With vp_X = 14 that is six characters, and
  // byte 13 stays 0xFF.
  for (size_t i = 0; i < vp_Name.size() && 2 + 2 * i < vp_X; ++i) {
    r[1 + 2 * i] = static_cast<u8>(vp_Name[i] >> 8);
    r[2 + 2 * i] = static_cast<u8>(vp_Name[i]);
  }
  const Bytes n = Bcd(vp_Number);
  r.insert(r.end(), n.begin(), n.end());
  r.push_back(0xFF);
  r.push_back(0xFF);
  return r;
}

Bytes Ext(const std::string& vp_Digits, u8 vp_Next) {
  Bytes b = Bcd(vp_Digits);
  // Bcd counts the TON/NPI byte in its length, but this record does not hold that byte, hence the
  // minus one and the copy from offset 2.
  Bytes r{2, static_cast<u8>(b[0] - 1)};
  r.insert(r.end(), b.begin() + 2, b.end());
  r.push_back(vp_Next);
  return r;
}

void SpdTest::TearDown() {
  DeallocateT9ChineseforPinyin();
  DeallocateT9forPinyin();
  SetT9FieldInfoPinyin(nullptr);
  SpvProcessTest::TearDown();
}

void SpdTest::InitProcess() {
  hostt9::Install();
  hostt9::Reset();
  gv_FlagNewSIM = 0;
  spd0_0InitInstance();
}

void SpdTest::ListInfo(const std::vector<File>& vp_Files) const {
  Bytes b{static_cast<u8>(vp_Files.size())};
  for (const File& f : vp_Files) b.insert(b.end(), {f.v_IndexId, f.v_Records, f.v_Length});
  // The body has a fixed size, so unused entries go out as zeros.
  b.resize(1 + 3 * ACC_LIST_INFO_MAX + 1, 0);
  AppiToProc(SPV_LIST_INFO_IND, b, PROCESS_ACC);
}

void SpdTest::OrderTable(const Bytes& vp_Rows) const {
  Bytes b{0x01, 0x0C, 0, 0};
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) b.insert(b.end(), {0xFF, 127, 0xFF, 0xFF});
  // Given rows replace the unused ones from the first on, four bytes each. The copy is not
  // bounded, so pass at most SPD_CLIST_SIZE rows.
  std::copy(vp_Rows.begin(), vp_Rows.end(), b.begin() + 4);
  Send(PROCESS_FMM, PROCESS_SPD, MOBI_FMM_READ_BLOCKNAME_CNF, b);
}

void SpdTest::Start(const std::vector<File>& vp_Files) {
  files = vp_Files;
  for (const File& f : vp_Files) Offer(f.v_IndexId);
  ListInfo(vp_Files);
  OrderTable();
}

u8 SpdTest::Length(u8 vp_IndexId) const {
  for (const File& f : files)
    if (f.v_IndexId == vp_IndexId) return f.v_Length;
  return 0;
}

int SpdTest::Load(u8 vp_List, const std::vector<Bytes>& vp_Records, bool vp_Confirm) {
  const u8 id = ar_spd_ListTypeToIndexId[vp_List];
  // Counted before the step is sent, so that the first read it causes shows up as new.
  size_t vl_Seen = Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ) + Count(PROCESS_SMM, 0x2FB0);
  // The start-up operations lie 8 apart in list order: list 2 uses the ADN operation + 16.
  Step(static_cast<t_OperationType>(SPV_DIR_START_INIT_ADN_REQ + vp_List * 8), vp_List, vp_Confirm);
  int n = 0;
  for (;;) {
    const size_t vl_Now = Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ) + Count(PROCESS_SMM, 0x2FB0);
    // No new request since the last answer means the step has stopped reading.
    if (vl_Now == vl_Seen) break;
    vl_Seen = vl_Now;
    const Bytes q = Requested(MOBI_SAP_RECORD_READ_REQ);
    if (q.size() < 2 || q[0] != id) break;
    // Record numbers start at 1. With one record given and reads of 1 to 3, records 2 and 3 are
    // answered blank and the result is 3.
    Bytes d = q[1] <= vp_Records.size() ? vp_Records[q[1] - 1] : Bytes{};
    if (d.empty()) d.assign(Length(id), 0xFF);
    RecordCnf(id, q[1], d);
    ++n;
  }
  return n;
}

void SpdTest::Read(u16 vp_Code, u16 vp_Record, u8 vp_Type, const std::string& vp_String, t_OperationType vp_Op,
                   u8 vp_Alphabet) const {
  Bytes b{static_cast<u8>(vp_Code), static_cast<u8>(vp_Code >> 8), static_cast<u8>(vp_Record),
          static_cast<u8>(vp_Record >> 8), vp_Type, vp_Alphabet};
  // The string field is always 122 bytes, zero-filled; vp_String must not be longer.
  Bytes s(42 + 40 + 40, 0);
  std::copy(vp_String.begin(), vp_String.end(), s.begin());
  b.insert(b.end(), s.begin(), s.end());
  AppiToProc(vp_Op, b);
}

void SpdTest::Save(u16 vp_Code, u8 vp_Record, const std::string& vp_Name, const std::string& vp_Number,
                   const Bytes& vp_Bearer) const {
  t_spd_AppiSaveReq q{};
  q.v_ListTypeOnAppi = vp_Code;
  q.v_RecordIdPhysical = vp_Record;
  std::memset(q.s_Record.a_Datation, 0xFF, 4);
  q.s_Record.s_PhoneNum.v_TonNpi = UPV_TONNPI_NONE;
  q.s_Record.s_PhoneNum.v_Config = UPV_CONFIG_RECOMPUTE;
  std::copy(vp_Number.begin(), vp_Number.end(), q.s_Record.s_PhoneNum.a_PhoneNumber);
  q.s_Record.s_Bearer.v_Length = static_cast<u8>(vp_Bearer.size());
  std::copy(vp_Bearer.begin(), vp_Bearer.end(), q.s_Record.s_Bearer.a_Contents);
  q.s_Record.v_Alphabet = UPV_ALPHABET_NONE;
  std::copy(vp_Name.begin(), vp_Name.end(), q.s_Record.a_Name);
  // The structure starts with the message header, which is left out of the body handed over. Name,
  // number and bearer are copied unbounded and must fit their arrays.
  const u8* p = reinterpret_cast<const u8*>(&q) + sizeof q.s_Header;
  AppiToProc(APPI_DIR_SAVE_REQ, Bytes(p, p + sizeof q - sizeof q.s_Header));
}

void SpdTest::Delete(u16 vp_Code, u8 vp_Record) const {
  AppiToProc(APPI_DIR_DELETE_REQ, {static_cast<u8>(vp_Code), static_cast<u8>(vp_Code >> 8), vp_Record});
}

t_spd_AppiReadCnf SpdTest::ReadCnf() const {
  t_spd_AppiReadCnf c{};
  const spvtest::Received* r = Last(PROCESS_MMI, APPI_DIR_READ_CNF);
  // Copies no more than either side holds; without an answer the structure stays all zero.
  if (r != nullptr) std::memcpy(&c, r->bytes.data(), std::min(sizeof c, r->bytes.size()));
  return c;
}

u8 SpdTest::LastCause(t_OperationType vp_Op) const {
  const spvtest::Received* r = Last(PROCESS_MMI, vp_Op);
  // 0 also stands for no answer received.
  return r != nullptr ? r->appi(1) : 0;
}

std::vector<Bytes> SpdTest::Updates() const {
  std::vector<Bytes> v;
  for (const spvtest::Received& r : got)
    if (r.op == MOBI_SAP_RECORD_UPDATE_REQ && r.process() == PROCESS_SAP)
      v.emplace_back(r.bytes.begin() + sizeof(t_MsgHeader), r.bytes.end());
  return v;
}

}  // namespace spdtest
