// The reception setting and the tests that reject a pushed notification
// by its sender or class, read from the receive settings.
#include <cstring>

#include "mms.h"
#include "mmscommon.h"
#include "sms.h"

namespace {

enum : u8 { PDU_FROM = 0x89, PDU_CLASS = 0x8A, PDU_ADDRESS_PRESENT = 0x80 };
enum : u8 { CLASS_ADVERTISEMENT = 0x81, CLASS_INFORMATIONAL = 0x82 };
constexpr char k_Anonymous[] = "Anonymous";
constexpr char k_TypeSuffix[] = "/TYPE";

// Index of the first byte of the value in the PDU, or the length.
u16 Find(const u8* pp_Pdu, u16 vp_From, u16 vp_Length, u8 vp_Value) {
  for (u16 i = vp_From; i < vp_Length; ++i)
    if (pp_Pdu[i] == vp_Value) return i;
  return vp_Length;
}

}  // namespace

u8 mms3_20CheckMessageReception() { return mms4_0read_eeprom(MMS_EEPROM_MESSAGE_RECEPTION); }

bool mms3_332AnonymousReject(const u8* pp_Pdu, u16 vp_Length) {
  if (vp_Length > MMS_REJECT_SCAN) vp_Length = MMS_REJECT_SCAN;
  const u16 vl_Class = Find(pp_Pdu, 0, vp_Length, PDU_CLASS);
  if (vl_Class + 1 < vp_Length &&
      (pp_Pdu[vl_Class + 1] == CLASS_ADVERTISEMENT || pp_Pdu[vl_Class + 1] == CLASS_INFORMATIONAL) &&
      mms4_0read_eeprom(MMS_EEPROM_ADVERTISE_REJECT) == 1)
    return true;
  const u16 vl_From = Find(pp_Pdu, 0, vp_Length, PDU_FROM);
  if (vl_From < vp_Length) {
    const u16 vl_Text = static_cast<u16>(vl_From + 3);
    // An "Anonymous" sender is refused only when the user refuses anonymous
    // messages, as the engine's retrieval decision does.
    return vl_Text + sizeof k_Anonymous - 1 <= vp_Length &&
           std::memcmp(pp_Pdu + vl_Text, k_Anonymous, sizeof k_Anonymous - 1) == 0 &&
           mms4_0read_eeprom(MMS_EEPROM_ANONYMOUS_REJECT) == 1;
  }
  return mms4_0read_eeprom(MMS_EEPROM_ANONYMOUS_REJECT) == 1;
}

bool mms3_254BlockNumberReject(const u8* pp_Pdu, u16 vp_Length) {
  if (vp_Length > MMS_REJECT_SCAN) vp_Length = MMS_REJECT_SCAN;
  const u16 vl_From = Find(pp_Pdu, 0, vp_Length, PDU_FROM);
  if (vl_From >= vp_Length) return false;
  const u16 vl_Token = Find(pp_Pdu, static_cast<u16>(vl_From + 1), vp_Length, PDU_ADDRESS_PRESENT);
  if (vl_Token >= vp_Length) return false;
  char al_Number[MMS_BLOCK_NUMBER_MAX + 1] = {};
  const u16 vl_Start = static_cast<u16>(vl_Token + 1);
  const u16 vl_Room = static_cast<u16>(vp_Length - vl_Start);
  const u16 vl_Scan = vl_Room < MMS_BLOCK_NUMBER_MAX ? vl_Room : u16{MMS_BLOCK_NUMBER_MAX};
  std::memcpy(al_Number, pp_Pdu + vl_Start, vl_Scan);
  char* pl_Suffix = nullptr;
  for (u16 i = 0; i + sizeof k_TypeSuffix - 1 <= vl_Scan && al_Number[i] != 0; ++i)
    if (std::memcmp(al_Number + i, k_TypeSuffix, sizeof k_TypeSuffix - 1) == 0) {
      pl_Suffix = al_Number + i;
      break;
    }
  if (pl_Suffix == nullptr) return false;
  *pl_Suffix = 0;
  return sms2_90IsFilteringNumber(al_Number);
}
