// The supplementary services module fed any confirmation, error and
// indication of the supervisor, of any length and content, among the
// scripts' requests, conditions and tasks. Input: records of a kind byte
// (modulo 3):
//   0 a reply: request code (modulo 11), kind (error when odd), then a body
//     chunk (from byte 12, or from byte 8 when the code byte's top bit is
//     set: shorter than an application header);
//   1 an indication: code (modulo 5), a chunk;
//   2 a request, condition or task: entry, code, value, value (big-endian),
//     and a chunk written to edit-buffer entry 1 and to the answering-service
//     and prefix blocks the forwarding pre-fill reads (on the home network,
//     the divert flag bit 0 of the last value); then the USSD place and
//     length bytes.
// After each record every result string ends inside its array and the
// forwarding nibble has four bits; at the end every pool block is back and
// no blocking report was made.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "fixture.h"
#include "fuzzgd.h"
#include "lk8screen.h"
#include "hfda.h"
#include "look.h"
#include "net.h"
#include "phonebook.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sms.h"
#include "ssint.h"
#include "sspick.h"

namespace {

u8 ga_Blocks[4][16];
alignas(8) u8 ga_Msg[600];

constexpr u16 ka_Ind[] = {0x2B43, 0x2B4B, 0x2B4B, 0x2B83, 0x2B7B};

u32 Used() { return rtkmsgtest::UsedClusters(); }

u32 Message(u16 vp_Op, const std::vector<u8>& vp_Body, bool vp_Short) {
  return rtkmsgtest::BufferMessage(ga_Msg, vp_Op, vp_Body, vp_Short);
}

bool Ended(const char* pp_Text, size_t vp_Size) { return strnlen(pp_Text, vp_Size) < vp_Size; }

void Check() {
  for (const char* p : {a_cf_voice_num, a_cf_fax_num, a_cf_data_num, a_cf_voicenum_forunavailale, divert_phnum})
    FUZZ_CHECK(Ended(p, SS_NUM_BYTES), "a number not ended inside its buffer");
  for (const auto& n : temp_num_for_interr) FUZZ_CHECK(Ended(n, SS_PAGE_NUM_BYTES), "a page number not ended");
  FUZZ_CHECK(Ended(UssdNotify, LK_USSD_NOTIFY_BYTES), "notification not ended");
  FUZZ_CHECK(Ended(gv_MobileSecretary, sizeof gv_MobileSecretary), "answering-service number not ended");
  FUZZ_CHECK(gv_CFStatus <= 15, "forwarding status past its nibble");
  FUZZ_CHECK(gv_NumOfDsp_PopUp <= SS_PAGES, "more pages than lines");
  FUZZ_CHECK(gv_NumberOfSSFeatures <= SPS_MAX_FEATURES, "more features than records");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 3) {
    case 0: {
      const u8 code = in.Byte();
      const u16 req = static_cast<u16>((code & 0x7F) % 11);
      const bool err = (in.Byte() & 1) != 0;
      const u16 op = req == 0 ? 0x2B61 : ga_ss_cnf_err_tab[req].v_cnf + (err ? 1 : 0);
      const t_mcc m = {MCC_BSRP, SG_SS, req, 0, 0, nullptr, 0};
      ss0_2rp(Message(op, in.Chunk(), (code & 0x80) != 0), err ? 2 : 1, &m);
      break;
    }
    case 1: {
      const u8 code = in.Byte() % 5;
      const t_mcc m = {MCC_IP, SG_SS, code, 0, 0, nullptr, 0};
      ss0_3ip(Message(ka_Ind[code], in.Chunk(), false), &m);
      break;
    }
    default: {
      const u8 entry = in.Byte() % 3;
      const u16 code = in.Byte();
      const u16 a3 = in.Word();
      const u16 a4 = in.Word();
      std::vector<u8> text = in.Chunk();
      text.push_back(0);
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(reinterpret_cast<const char*>(text.data()));
      for (u16 block : {u16{0x0F6F}, u16{0x0F70}})
        if (u8* b = hfd2_30ReadBlockNameInRamImage(block); b != nullptr) {
          std::memset(b, 0, 44);
          std::memcpy(b, text.data(), std::min<size_t>(text.size(), 44));
        }
      gv_MccValue = 0x64F0;
      gv_MncValue = 0;
      gv_Flag_SMS_Divert = static_cast<u8>(a4 & 1);
      gv_UssdPlaceOfMessage = in.Byte();
      gv_UssdStrLength = in.Byte();
      const t_mcc m = {MCC_TASK, SG_SS, code, a3, a4, nullptr, 0};
      if (entry == 0) ss0_1bs(&m);
      else if (entry == 1) (void)ss0_4if(0, &m);
      else ss0_5task(&m);
      break;
    }
  }
}

using Bytes = std::vector<u8>;
void Add(Bytes& vp_To, const Bytes& vp_Part) { vp_To.insert(vp_To.end(), vp_Part.begin(), vp_Part.end()); }
Bytes Reply(u8 vp_Code, bool vp_Err, const Bytes& vp_Body) {
  Bytes b = {0, vp_Code, static_cast<u8>(vp_Err ? 1 : 0), static_cast<u8>(vp_Body.size())};
  Add(b, vp_Body);
  return b;
}
Bytes Ind(u8 vp_Code, const Bytes& vp_Body) {
  Bytes b = {1, vp_Code, static_cast<u8>(vp_Body.size())};
  Add(b, vp_Body);
  return b;
}
Bytes Entry(u8 vp_Entry, u8 vp_Code, u16 a3, const char* pp_Text = "") {
  Bytes b = {2, vp_Entry, vp_Code, static_cast<u8>(a3 >> 8), static_cast<u8>(a3), 0, 0,
             static_cast<u8>(std::strlen(pp_Text))};
  Add(b, Bytes(pp_Text, pp_Text + std::strlen(pp_Text)));
  Add(b, {1, 0});
  return b;
}
// An analysed request (the body after the header): its first bytes and
// its operation type at byte 168.
Bytes Analysed(const Bytes& vp_Head, u8 vp_Op) {
  Bytes b(169, 0);
  std::copy(vp_Head.begin(), vp_Head.end(), b.begin());
  b[168] = vp_Op;
  return b;
}
Bytes Feature(u8 vp_Bs, u8 vp_Status, u8 vp_Time, const char* pp_Number) {
  Bytes f = {vp_Bs, vp_Status, vp_Time, 0x91, 0};
  Bytes n(22, 0);
  std::memcpy(n.data(), pp_Number, std::strlen(pp_Number));
  Add(f, n);
  return f;
}

// A typed interrogation and its three-feature result; a typed USSD string,
// its answer and a network request in UCS2; a card-modified activation
// re-sent as a deactivation.
void WriteSeeds() {
  Bytes a;
  Add(a, Entry(0, BSRP_SS_CHECK_GSM_STRING, 0, "*#21#"));
  Add(a, Reply(0, false, Analysed({3, 0x21, 0xFF, 0}, 14)));
  Add(a, Entry(1, IF_SS_IS_GSM_STRING, 14));
  Add(a, Entry(0, BSRP_SS_INTERROGATION, SS_SRC_STRING));
  Bytes cnf = {0x21, 3};
  Add(cnf, Feature(11, 1, 20, "1002"));
  Add(cnf, Feature(20, 1, 0, "1003"));
  Add(cnf, Feature(24, 1, 0, ""));
  Add(a, Reply(6, false, cnf));
  Add(a, Entry(2, TASK_NUM_SCREEN_IND, 2));
  Add(a, Entry(2, TASK_FILL_EDIT_BUFFER03, 0));
  fuzzkit::WriteSeed("interrogation", a);

  Bytes u;
  Add(u, Reply(0, false, Analysed({3, 0, 0, 0, '*', '#', '1', '0', '0', '#'}, 60)));
  Add(u, Entry(0, BSRP_SS_USS_REQUEST, 0));
  const char* t = "Your extension is 1001";
  Bytes answer = {0, 0};
  Add(answer, Bytes(t, t + std::strlen(t) + 1));
  Add(u, Reply(7, false, answer));
  Add(u, Ind(0, {2, 0x11, 0x80, 3, 0, 'a', 0, 'b', 0, 'c'}));
  Add(u, Ind(2, answer));
  fuzzkit::WriteSeed("ussd", u);

  Bytes m;
  Add(m, Reply(0, false, Analysed({3, 0x41, 11}, 12)));
  Add(m, Entry(0, BSRP_SS_ACTIVATION, SS_SRC_STRING));
  Bytes err = {0x47, 12, 1, 0};
  Add(err, Analysed({4, 0x41, 20}, 13));
  Add(m, Reply(3, true, err));
  Add(m, Entry(1, IF_SS_MODIFIED_STRING, 13));
  Add(m, Entry(0, BSRP_SS_DEACTIVATION, SS_SRC_STRING));
  Add(m, Reply(2, false, {0x41, 1, 20, 1}));
  fuzzkit::WriteSeed("modified", m);

  // The voice pre-fill with nothing stored proposes prefix and number.
  const char* pre = "+8613800138000123456789";
  Bytes p = {2, 2, TASK_WRITE_CF_NUM_INTO_EBUF, 0, 11, 0, 1, static_cast<u8>(std::strlen(pre))};
  Add(p, Bytes(pre, pre + std::strlen(pre)));
  Add(p, {1, 0});
  fuzzkit::WriteSeed("prefill", p);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the module calls outside itself
u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName, t_ProcessInstance, t_OperationType,
                          t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return 1;
}
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  switch (vp_Block) {
    case SS_BLOCK_LINE: return ga_Blocks[0];
    case SS_BLOCK_CALLERID: return ga_Blocks[1];
    case SS_BLOCK_CF: return ga_Blocks[2];
    case SS_BLOCK_CF_FLAGS: return ga_Blocks[3];
    default: return nullptr;
  }
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) std::memmove(p, pp_Data, sizeof ga_Blocks[0]);
  return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  std::memset(ga_Blocks, 0, sizeof ga_Blocks);
  ss0_0init();
  gv_UssdPlaceOfMessage = gv_UssdStrLength = 0;
  lk3_0InitEditBuffer();
  const u32 vl_Used = Used();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    Step(in);
    Check();
  }
  lk3_0InitEditBuffer();
  FUZZ_CHECK(Used() == vl_Used, "pool blocks kept");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
