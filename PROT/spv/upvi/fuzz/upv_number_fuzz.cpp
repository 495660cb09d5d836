// Numbers as SIM records and the stack hold them: BCD numbers with their
// length byte and TON/NPI, subaddresses, PLMN octets and bearer
// capabilities, read and written back.
#include <algorithm>
#include <cstring>
#include <vector>

#include "upvfuzz.h"
#include "upvi.h"

namespace {

void Numbers(const std::vector<u8>& rp_Field) {
  const u8 vl_Size = static_cast<u8>(std::min<size_t>(rp_Field.size(), 255));
  t_upv_PhoneNumber sl_Number;
  t_upv_PhoneNumberAndDtmf sl_Dtmf;
  t_upv_SsString sl_Ss;
  upv3_20BcdToPhoneNum(rp_Field.data(), vl_Size, &sl_Number, 255);
  upv3_25BcdToPhoneNumAndDtmf(rp_Field.data(), vl_Size, &sl_Dtmf, 255);
  upv3_28BcdToSsString(rp_Field.data(), vl_Size, &sl_Ss, 255);
  char al_Digits[64];
  upv3_2BcdToStr(rp_Field.data(), vl_Size, al_Digits, sizeof al_Digits - 1);
  // Written back into an EF ADN number field, and compared as dialled.
  u8 al_Bcd[12];
  upv3_21PhoneNumToBcd(&sl_Number, al_Bcd, sizeof al_Bcd);
  upv3_22PhoneNumberAndDtmfToBcd(&sl_Dtmf, al_Bcd, sizeof al_Bcd);
  upv3_24SsStringToBcd(&sl_Ss, al_Bcd, sizeof al_Bcd);
  upv3_30CmpPhoneNumber(sl_Number.a_PhoneNumber, sl_Dtmf.a_PhoneNumAndDtmf, 0);
  upv3_30CmpPhoneNumber(sl_Ss.a_SsString, sl_Number.a_PhoneNumber, UPV_CMP_PREFIX);
  upv0_61CheckPhoneNumFormat(sl_Number.a_PhoneNumber);
  upv0_62CheckPhoneNumToNetwork(sl_Dtmf.a_PhoneNumAndDtmf);
  u8 vl_Clir;
  t_upv_PhoneNumber sl_Dialled;
  char al_Dtmf[45];
  upv0_63PhoneNumAndDtmfStringToDecodedFormat(&sl_Dtmf, &vl_Clir, &sl_Dialled, al_Dtmf);
}

void SubAddress(const std::vector<u8>& rp_Field) {
  // The called-party subaddress field: at most 23 bytes.
  u8 al_Field[23] = {};
  if (!rp_Field.empty()) std::memcpy(al_Field, rp_Field.data(), std::min(rp_Field.size(), sizeof al_Field));
  t_upv_SubAddress sl_Sub;
  upv3_26SubAdrToStr(al_Field, &sl_Sub);
  upv3_32CmpSubAddress(&sl_Sub, &sl_Sub);
  upv3_27StrToSubAdr(&sl_Sub, al_Field, sizeof al_Field);
}

void Plmn(const std::vector<u8>& rp_Field) {
  u16 vl_Mcc, vl_Mnc;
  upv3_50GetPlmnElements(static_cast<u8>(std::min<size_t>(rp_Field.size(), 255)), rp_Field.data(), &vl_Mcc,
                         &vl_Mnc);
  u8 vl_Length, al_Plmn[3];
  upv3_51SavePlmnElements(vl_Mcc, vl_Mnc, &vl_Length, al_Plmn);
}

void Bearer(const std::vector<u8>& rp_Field) {
  t_upv_BcList sl_List = {};
  if (!rp_Field.empty()) sl_List.v_RepeatIndicator = rp_Field[0];
  t_upv_Bc* const al_Bc[] = {&sl_List.s_BcList1, &sl_List.s_BcList2};
  size_t vl_At = 1;
  for (t_upv_Bc* pl_Bc : al_Bc) {
    if (vl_At < rp_Field.size()) pl_Bc->v_Length = rp_Field[vl_At++];
    const size_t n = std::min(rp_Field.size() - std::min(vl_At, rp_Field.size()), sizeof pl_Bc->a_Contents);
    if (n > 0) std::memcpy(pl_Bc->a_Contents, rp_Field.data() + vl_At, n);
    vl_At += n;
    upv3_60GetTransInfoElement(pl_Bc);
    upv3_63GetUserRate(pl_Bc);
  }
  upv3_62GetBcListType(&sl_List);
  t_upv_BcList sl_Copy;
  upv3_43CopyBcList(&sl_List, &sl_Copy);
}

}  // namespace

int upv_FuzzNumber(const uint8_t* pp_Data, size_t vp_Size) {
  if (vp_Size < 1 || vp_Size > 512) return 0;
  // The field in a block of its exact length, so that a read past it is seen.
  const std::vector<u8> vl_Field(pp_Data + 1, pp_Data + vp_Size);
  switch (pp_Data[0] % 4) {
    case 0: Numbers(vl_Field); break;
    case 1: SubAddress(vl_Field); break;
    case 2: Plmn(vl_Field); break;
    default: Bearer(vl_Field); break;
  }
  return 0;
}
