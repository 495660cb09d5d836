// The phonebook module's reply entry fed arbitrary bodies of the SIM
// phonebook's and the phone store's answers, with the module state the
// input also sets. Input: records of a kind byte (modulo 2):
//   0 a reply: code byte (modulo 27), kind (bit 0: error), the read kind
//     byte, a length word (modulo 700) and that many body bytes after the
//     12-byte header, in a pool block as the framework hands it;
//   1 state: list type (one of 1, 2, 15, 16, 17, 9), line (modulo 5), the
//     search-slot flags, the running counters of the own-number, SDN and
//     mailbox reads and the mailbox entry.
// After each record every text must be ended within its field; no report
// may block, and at the end every pool block is back.
#include <cstring>

#include "dirint.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "look.h"
#include "rtkmsgtest.h"

namespace {

bool Ended(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

void CheckTexts() {
  FUZZ_CHECK(Ended(ga_DirName, sizeof ga_DirName), "SIM name");
  FUZZ_CHECK(Ended(ga_DirPhoneNb, sizeof ga_DirPhoneNb), "SIM number");
  FUZZ_CHECK(Ended(ga_IncallDirName, sizeof ga_IncallDirName), "caller name");
  FUZZ_CHECK(Ended(ga_DirSMPBName, sizeof ga_DirSMPBName), "card name");
  FUZZ_CHECK(Ended(ga_SMPBNote, sizeof ga_SMPBNote), "card note");
  FUZZ_CHECK(Ended(ga_SMPBEmail, sizeof ga_SMPBEmail), "card e-mail");
  FUZZ_CHECK(Ended(gs_IncallCard.a_Name, sizeof gs_IncallCard.a_Name), "caller card");
  FUZZ_CHECK(Ended(gs_NameCHKCard.a_Note, sizeof gs_NameCHKCard.a_Note), "name-check note");
  for (u8 i = 0; i < 4; ++i) {
    FUZZ_CHECK(Ended(ga_DirSIMName[i], sizeof ga_DirSIMName[i]), "line SIM name");
    FUZZ_CHECK(Ended(ga_DirFLASHName[i], sizeof ga_DirFLASHName[i]), "line card name");
    FUZZ_CHECK(Ended(ga_DirFLASHNb[i], sizeof ga_DirFLASHNb[i]), "line card number");
  }
  for (const t_dirListBuffer& r : gs_dir_OwnListBuffer) FUZZ_CHECK(Ended(r.a_Name, sizeof r.a_Name), "own name");
  for (u8 i = 0; i < 3; ++i) FUZZ_CHECK(Ended(ga_DirSMPBRecordPhoneNb[i], DIR_NUMBER_SIZE), "card number");
  FUZZ_CHECK(gs_DirVmsData.v_VmsNbTotalRecords <= DIR_VMS_ROWS, "mailbox count");
}

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

template <typename T>
std::vector<u8> Reply(u8 vp_Code, u8 vp_Kind, u8 vp_A3, const T& rp_Record) {
  const u8* p = reinterpret_cast<const u8*>(&rp_Record);
  const u16 n = sizeof rp_Record - 12;
  std::vector<u8> s = {0, vp_Code, vp_Kind, vp_A3, static_cast<u8>(n >> 8), static_cast<u8>(n)};
  s.insert(s.end(), p + 12, p + sizeof rp_Record);
  return s;
}

void CardName(u8* pp_Field, std::initializer_list<u16> vp_Chars) {
  pp_Field[1] = static_cast<u8>(vp_Chars.size());
  u8 i = 2;
  for (u16 c : vp_Chars) {
    pp_Field[i++] = static_cast<u8>(c >> 8);
    pp_Field[i++] = static_cast<u8>(c);
  }
}

void WriteSeeds() {
  t_spd_AppiReadCnf s{};
  s.v_RecordIdAlpha = 2;
  s.v_RecordIdPhysical = 5;
  const u8 name[] = {0x80, 2, 0x67, 0x4E, 0x56, 0xDB, 0xFF};
  std::memcpy(s.s_Record.a_Name, name, sizeof name);
  s.s_Record.v_Alphabet = 2;
  std::strcpy(s.s_Record.s_PhoneNum.a_PhoneNumber, "+4930123");
  t_smb_MapiReadCnf c{};
  CardName(c.s_Record.a_Name, {0x5F20, 0x4E09});
  CardName(c.s_Record.a_Note, {'n', 'o', 't', 'e'});
  std::strcpy(c.s_Record.a_EmailAdress, "a@b.c");
  c.s_Record.v_MelodySetting = 0xFF;
  c.s_Record.v_MelodyApplicationId = 2;
  c.v_RecordIdAlpha = 1;
  t_spd_AppiListStatusCnf l{};
  l.v_NbTotalRecordInListSIM = 14;
  l.v_NbFullRecordInList = 3;
  std::vector<u8> seed = {1, 1, 0, 0, 2, 2, 2, 0};
  for (const auto& r : {Reply(0, 0, 5, s), Reply(18, 0, 0, s), Reply(19, 0, 7, s), Reply(6, 0, 0, c),
                        Reply(15, 0, 6, c), Reply(17, 0, 0, c), Reply(3, 0, 0, l)})
    seed.insert(seed.end(), r.begin(), r.end());
  fuzzkit::WriteSeed("sim-and-card-reads", seed);
  t_spd_AppiReadErr e{};
  e.v_CauseSelect = 16;
  e.v_Cause = 71;
  std::vector<u8> err = {1, 17, 3, 1, 1, 9, 9, 9, 0};
  for (const auto& r : {Reply(0, 1, 1, e), Reply(3, 1, 0, e), Reply(15, 1, 30, e), Reply(20, 0, 8, s)})
    err.insert(err.end(), r.begin(), r.end());
  fuzzkit::WriteSeed("errors-and-mailbox", err);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  const u32 vl_UsedAtStart = Used();
  din3_GdClearReports();
  dir0_0init();
  lk3_0InitEditBuffer();
  static constexpr u8 k_Lists[] = {1, 2, 15, 16, 17, 9};
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    if (in.Byte() % 2 == 1) {
      gv_ListType = k_Lists[in.Byte() % sizeof k_Lists];
      gv_NbTotalDspIndex = static_cast<u8>(in.Byte() % 5);
      gv_InputReadId = in.Byte() & 1;
      gv_InputEditId = in.Byte() & 1;
      gv_DirOwnnbID = in.Byte();
      gv_DirSdnCnfId = in.Byte();
      gv_DirVmsIndex = in.Byte();
      gs_DirVmsData.v_VmsCurIndex = in.Byte();
      continue;
    }
    const u8 vl_Code = static_cast<u8>(in.Byte() % DIR_NB_CNF_ERR);
    const u8 vl_Kind = (in.Byte() & 1) != 0 ? DIR_RP_ERR : DIR_RP_CNF;
    const u8 vl_A3 = in.Byte();
    const std::vector<u8> body = in.Bytes(in.Word() % 700);
    const u16 vl_Length = static_cast<u16>(12 + body.size());
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
    FUZZ_CHECK(m != nullptr, "pool");
    std::memset(m, 0, vl_Length);
    if (!body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + 12, body.data(), body.size());
    m->v_Length = vl_Length;
    const t_mcc mcc = {MCC_BSRP, 5, vl_Code, vl_A3, 0, nullptr, 0};
    dir0_2rp(rtk_PtrToU32(m), vl_Kind, &mcc);
    RtkReleaseMemory(m);
    CheckTexts();
  }
  fuzzkit_CheckNoBlockingReport();
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
