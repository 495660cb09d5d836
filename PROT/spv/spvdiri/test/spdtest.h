// The phonebook supervisor in its task over the supervisor fixture: SIM
// records built from text, the list-information indication, the call
// lists' order table and whole start-up steps answered record by record.
//
//   class MyTest : public spdtest::SpdTest {};
//   TEST_F(MyTest, X) {
//     Start({{UPV_EF_ADN, 3, 28}});                      // ADN: 3 records of 28 bytes
//     Load(SPD_ADN, {Adn("Bob", "0123")});               // the step, record by record
//     Read(SPD_CODE_ADN, 1);
//     EXPECT_EQ(ReadCnf().s_Record.a_Name, std::string("Bob"));
//   }
#pragma once

#include <string>

#include "hostt9.h"
#include "spd0int.h"
#include "spvtest.h"

namespace spdtest {

using Bytes = std::vector<u8>;

struct File {
  u8 v_IndexId, v_Records, v_Length;
};

// BCD of a digit string: length byte (with TON/NPI), TON/NPI, digits in
// vp_Bytes bytes padded with 0xFF ("+" gives TON 0x91).
Bytes Bcd(const std::string& vp_Number, u8 vp_Bytes = 10);
// A dialling-number record: alpha of vp_X bytes, number, CCP and extension.
Bytes Adn(const std::string& vp_Name, const std::string& vp_Number, u8 vp_X = 14, u8 vp_Ccp = 0xFF,
          u8 vp_Ext = 0xFF);
// The same with a UCS2 name in the 0x80 form.
Bytes AdnUcs2(const std::vector<u16>& vp_Name, const std::string& vp_Number, u8 vp_X = 14);
// An extension record of type 2 with the digits, chained to vp_Next.
Bytes Ext(const std::string& vp_Digits, u8 vp_Next = 0xFF);

class SpdTest : public spvtest::SpvProcessTest {
 protected:
  SpdTest() : SpvProcessTest(PROCESS_SPD, a_spd_InitProcess) {}
  void InitProcess() override;
  // The pinyin field lives until the supervisor releases it: released here
  // before the pools are checked.
  void TearDown() override;

 public:
  // SPV_LIST_INFO_IND from ACC.
  void ListInfo(const std::vector<File>& vp_Files) const;
  // The parameter store's answer with the call lists' order table (all rows
  // unused unless given).
  void OrderTable(const Bytes& vp_Rows = {}) const;
  // Files offered, the list information and the order table: SPD ready.
  void Start(const std::vector<File>& vp_Files);
  // The list's start-up step, each record read answered from vp_Records
  // as given (an empty one, or one beyond, all 0xFF); returns the records
  // read.
  int Load(u8 vp_List, const std::vector<Bytes>& vp_Records, bool vp_Confirm = true);
  // Requests from the MMI.
  void Read(u16 vp_Code, u16 vp_Record, u8 vp_Type = 11, const std::string& vp_String = {},
            t_OperationType vp_Op = APPI_DIR_READ_REQ, u8 vp_Alphabet = 4) const;
  void Save(u16 vp_Code, u8 vp_Record, const std::string& vp_Name, const std::string& vp_Number,
            const Bytes& vp_Bearer = {}) const;
  void Delete(u16 vp_Code, u8 vp_Record) const;
  // The last answers to the MMI.
  t_spd_AppiReadCnf ReadCnf() const;
  u8 LastCause(t_OperationType vp_Op) const;
  // SIM updates asked since the last clear: {IndexId, record, data...}.
  std::vector<Bytes> Updates() const;
  // The record lengths given in Start.
  u8 Length(u8 vp_IndexId) const;

  std::vector<File> files;
};

}  // namespace spdtest
