// IRMC's OBEX command layer: the received header sequence read into the
// object fields (with every malformed or oversized header refused), and
// the 50,000-byte body buffer filled chunk by chunk, compacted, and
// answered 0x4D when a chunk no longer fits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "din3gd.h"
#include "imc.h"
#include "rtkpool.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;

// The big-endian length counts the three bytes of the header itself as well as the value: the body
// "BEG" gets 6, an empty value gets 3.
Bytes Counted(u8 id, const Bytes& v) {
  Bytes h = {id, static_cast<u8>((v.size() + 3) >> 8), static_cast<u8>(v.size() + 3)};
  h.insert(h.end(), v.begin(), v.end());
  return h;
}

// Characters go out as two bytes, high byte first, with a two-byte zero at the end: "a.vcf" makes
// (5 + 1) * 2 = 12 value bytes.
Bytes Name(const std::string& s) {
  Bytes v;
  for (char c : s) v.insert(v.end(), {0, static_cast<u8>(c)});
  v.insert(v.end(), {0, 0});
  return Counted(OBX_HI_NAME, v);
}

Bytes Type(const std::string& s) {
  Bytes v(s.begin(), s.end());
  v.push_back(0);
  return Counted(OBX_HI_TYPE, v);
}

// This header carries no length field: four value bytes follow the id, high byte first, so 300
// becomes 0, 0, 1, 0x2C.
Bytes Length(u32 n) { return {OBX_HI_LENGTH, static_cast<u8>(n >> 24), static_cast<u8>(n >> 16), static_cast<u8>(n >> 8), static_cast<u8>(n)}; }

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The object fields are global and outlive a test. TearDown gives the body block back before the
// next SetUp overwrites the pointer to it.
class Imc : public RtkTest {
 protected:
  void SetUp() override {
    RtkTest::SetUp();
    ASSERT_EQ(Rtk50_0StartPools(), RTK_OK);
    // The zeroing has to come first: the reset sets s_Type.v_Value to IMC_TYPE_UNKNOWN, which a
    // later zeroing would overwrite.
    s_imc_ObjectFields = {};
    imc2_14ResetObjectFields();
    din3_GdClearReports();
  }
  void TearDown() override { imc2_11DesallocateObjectMem(); }
  // After a search p_HeaderValue points into b, so a test that reads the value must keep the
  // sequence in a named variable. Sequences must stay below 65536 bytes to survive the cast.
  static u8 Search(const Bytes& b) { return imc1_83SearchHeaders(b.data(), static_cast<u16>(b.size())); }
  static std::string Data() {
    const t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
    return std::string(reinterpret_cast<const char*>(b.p_Buffer), b.v_DataLength);
  }
};

TEST_F(Imc, HeadersFillTheObjectFields) {
  const Bytes body = {'B', 'E', 'G'};
  const Bytes seq = Bytes{OBX_HI_CONNECTION_ID, 0, 0, 0, 1} + Name("a.vcf") + Type("text/x-vCard") + Length(300) +
                    Counted(OBX_HI_TARGET, {1, 2}) + Counted(OBX_HI_BODY, body);
  EXPECT_EQ(Search(seq), OBX_RSP_CONTINUE);
  const t_imc_ObjectFields& o = s_imc_ObjectFields;
  EXPECT_EQ(o.s_Name.v_Length, 12);
  EXPECT_EQ(o.s_Name.a_Buffer[1], 'a');
  EXPECT_EQ(o.s_Name.a_Buffer[9], 'f');
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.s_Type.a_Buffer)), "text/x-vCard");
  EXPECT_EQ(o.s_Type.v_Length, 13);
  EXPECT_EQ(o.s_Length.v_Value, 300u);
  EXPECT_EQ(s_imc_HeaderSearched.v_HeaderId, OBX_HI_BODY);
  ASSERT_EQ(s_imc_HeaderSearched.v_HeaderValueLength, 3);
  // The value is not copied: the pointer is to the last three bytes of seq, just past the body's
  // own header.
  EXPECT_EQ(s_imc_HeaderSearched.p_HeaderValue, seq.data() + seq.size() - 3);

  // Filled fields stay; an empty End of Body is the searched header.
  EXPECT_EQ(Search(Name("other") + Type("x/y") + Length(1) + Counted(OBX_HI_END_OF_BODY, {})), OBX_RSP_CONTINUE);
  EXPECT_EQ(o.s_Name.a_Buffer[1], 'a');
  EXPECT_EQ(o.s_Type.a_Buffer[0], 't');
  EXPECT_EQ(o.s_Length.v_Value, 300u);
  EXPECT_EQ(s_imc_HeaderSearched.v_HeaderId, OBX_HI_END_OF_BODY);
  EXPECT_EQ(s_imc_HeaderSearched.v_HeaderValueLength, 0);
}

// Sizes are one step past a limit: 33 letters and the zero make 34 characters or 68 bytes, and 22
// letters and the zero make a type of 23 bytes. The claimed length 9 meets only 5 bytes, and 2 is
// less than the 3 header bytes it must count.
TEST_F(Imc, MalformedHeadersAreBadRequests) {
  const struct {
    const char* what;
    Bytes seq;
  } kCases[] = {
      {"name of 34 characters with its zero", Name(std::string(33, 'n'))},
      {"name of odd length", Counted(OBX_HI_NAME, {0, 'a', 0})},
      {"type of 23 bytes", Type(std::string(22, 't'))},
      {"length past the sequence", Bytes{OBX_HI_BODY, 0, 9, 'a', 'b'}},
      {"length below its own header", Bytes{OBX_HI_BODY, 0, 2}},
      {"counted header cut in its length", Bytes{OBX_HI_BODY, 0}},
      {"four-byte header cut", Bytes{OBX_HI_LENGTH, 0, 0, 1}},
      {"one-byte header cut", Bytes{0x93}},
      {"good name, then a cut header", Name("ok") + Bytes{OBX_HI_TYPE, 0, 40}},
  };
  for (const auto& c : kCases) {
    // Filled fields are not filled again by a later search, so both are emptied before the next
    // case.
    s_imc_ObjectFields.s_Name = {};
    s_imc_ObjectFields.s_Type = {};
    EXPECT_EQ(Search(c.seq), OBX_RSP_BAD_REQUEST) << c.what;
    EXPECT_EQ(s_imc_ObjectFields.s_Type.v_Length, 0) << c.what;
  }
  // The longest accepted name and type fill their buffers exactly.
  s_imc_ObjectFields.s_Name = {};
  // The name takes (32 + 1) * 2 = 66 bytes and the type 21 + 1 = 22. The type field is still empty
  // here, as the last round of the loop checked.
  EXPECT_EQ(Search(Name(std::string(32, 'n')) + Type(std::string(21, 't'))), OBX_RSP_CONTINUE);
  EXPECT_EQ(s_imc_ObjectFields.s_Name.v_Length, 66);
  EXPECT_EQ(s_imc_ObjectFields.s_Type.v_Length, 22);
  // A null sequence counts as one without headers, whatever length comes with it.
  EXPECT_EQ(imc1_83SearchHeaders(nullptr, 10), OBX_RSP_CONTINUE);
}

TEST_F(Imc, BodyBufferOneAtATimeFromItsPool) {
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(IMC_BODY_POOL);
  ASSERT_EQ(imc2_10AllocateObjectMem(), 1);
  EXPECT_EQ(Rtk50_16GetPoolIdentifier(s_imc_ObjectFields.s_Body.p_Buffer), IMC_BODY_POOL);
  // Less than free - size + 1 means at most free - size, which leaves room for the pool to charge
  // more than the bytes asked for.
  EXPECT_LT(Rtk50_13AvailableDynPoolSize(IMC_BODY_POOL), vl_Free - IMC_BODY_SIZE + 1);
  u8* p = s_imc_ObjectFields.s_Body.p_Buffer;
  EXPECT_EQ(imc2_10AllocateObjectMem(), 1);  // a fault trace, the same block
  EXPECT_EQ(s_imc_ObjectFields.s_Body.p_Buffer, p);
  EXPECT_EQ(din3_GdReportCount(), 1u);
  imc2_11DesallocateObjectMem();
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(IMC_BODY_POOL), vl_Free);
  EXPECT_EQ(s_imc_ObjectFields.s_Body.v_MemAllocated, 0);
}

TEST_F(Imc, ChunksCompactAndTooLarge) {
  ASSERT_EQ(imc2_10AllocateObjectMem(), 1);
  const Bytes big(IMC_BODY_SIZE - 10, 'x');
  // 30000 bytes and then 19990 bring the data to 49990, which leaves exactly 10 free for the steps
  // below.
  s_imc_HeaderSearched = {big.data(), static_cast<u16>(30000), OBX_HI_BODY};
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, OBX_OP_PUT), OBX_RSP_CONTINUE);
  s_imc_HeaderSearched = {big.data(), static_cast<u16>(IMC_BODY_SIZE - 30000 - 10), OBX_HI_BODY};
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, OBX_OP_PUT), OBX_RSP_CONTINUE);
  EXPECT_EQ(s_imc_ObjectFields.s_Body.v_DataLength, IMC_BODY_SIZE - 10);

  // Not an answer to a PUT, or not a success: nothing stored.
  const Bytes tail = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K'};
  // Five bytes would fit into the 10 free, so only the operation or the response code can keep
  // them out.
  s_imc_HeaderSearched = {tail.data(), 5, OBX_HI_BODY};
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, OBX_OP_GET), OBX_RSP_CONTINUE);
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_BAD_REQUEST, OBX_OP_PUT), OBX_RSP_BAD_REQUEST);
  EXPECT_EQ(s_imc_ObjectFields.s_Body.v_DataLength, IMC_BODY_SIZE - 10);

  // 11 bytes into 10 free: too large, the data unchanged.
  s_imc_HeaderSearched = {tail.data(), 11, OBX_HI_BODY};
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, OBX_OP_PUT), OBX_RSP_TOO_LARGE);
  EXPECT_EQ(s_imc_ObjectFields.s_Body.v_DataLength, IMC_BODY_SIZE - 10);

  // The parser has read all but the last 4 bytes: compaction makes room.
  t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
  // The mark on the first unread byte shows that compaction starts exactly at p_VFPResult, not one
  // byte off.
  b.p_Buffer[b.v_DataLength - 4] = 'r';
  b.p_VFPResult = b.p_Buffer + b.v_DataLength - 4;
  b.v_Status = 1;
  // The searched header is still the 11-byte chunk refused above. The 4 unread bytes move to the
  // front and the chunk follows, 15 bytes in all.
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_SUCCESS, OBX_OP_PUT_FINAL), OBX_RSP_SUCCESS);
  EXPECT_EQ(Data(), "rxxxABCDEFGHIJK");
  EXPECT_EQ(b.v_Status, 0);
  // Index 15 held an 'x' before the move, so the zero shows that old data behind the new end is
  // cleared.
  EXPECT_EQ(b.p_Buffer[Data().size()], 0);
  EXPECT_EQ(b.p_Buffer[IMC_BODY_SIZE - 1], 0);

  // A chunk larger than the whole buffer, even after compaction.
  b.p_VFPResult = b.p_Buffer + b.v_DataLength;
  b.v_Status = 1;
  const Bytes huge(IMC_BODY_SIZE + 1, 'h');
  // The claimed 65535 bytes are more than huge holds, so the refusal must come before anything is
  // copied.
  s_imc_HeaderSearched = {huge.data(), 0xFFFF, OBX_HI_BODY};
  EXPECT_EQ(imc1_44StoreBodyForResponse(OBX_RSP_CONTINUE, OBX_OP_PUT), OBX_RSP_TOO_LARGE);
  // Nothing was unread, so compaction emptied the buffer even though the chunk was then refused.
  EXPECT_EQ(b.v_DataLength, 0u);
  imc2_14ResetObjectFields();
  EXPECT_EQ(s_imc_ObjectFields.s_Type.v_Value, IMC_TYPE_UNKNOWN);
  EXPECT_EQ(b.v_DataLength, 0u);
}

}  // namespace
