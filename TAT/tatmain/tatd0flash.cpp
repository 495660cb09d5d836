// Factory-test flash family: checksum of the image, the chip's identity
// with an address-line read, the start-up RAM test's result.
#include "dfd.h"
#include "tatmain.h"

// Answers three commands that tattop_Dispatch selects from a_tatfl_Commands. Their handlers call
// the public test functions, which return results through pointers, and copy these into the
// answer's fields. The flash is read through dfd0_0Read, while the RAM results come from the area
// filled at start-up. This variable bounds the image checksum and is read once per run.
u32 v_tatfl_ImageEnd = DFD_WINDOW_START;

namespace {

enum : u32 { CHUNK_WORDS = 128 };

u8 Checksum(const t_MsgHeader*, t_MsgHeader* pp_Answer) {
  u32 vl_Sum = 0, vl_True = 0;
  const u8 vl_Error = tatd0_01MainChecksum(&vl_Sum, &vl_True);
  tattop_Put32(pp_Answer, TATFL_CHECKSUM_FIELD, vl_Sum);
  tattop_Put32(pp_Answer, TATFL_TRUE_CHECKSUM, vl_True);
  return vl_Error;
}

u8 FlashTest(const t_MsgHeader*, t_MsgHeader* pp_Answer) {
  u16 vl_Manufacturer = 0, vl_Device = 0;
  u32 vl_Sum = 0;
  const u8 vl_Error = tatd1_04DriverFlashTest(&vl_Manufacturer, &vl_Device, &vl_Sum);
  tattop_Put16(pp_Answer, TATFL_MANUFACTURER, vl_Manufacturer);
  tattop_Put32(pp_Answer, TATFL_CHECKSUM_FIELD, vl_Sum);
  tattop_Put16(pp_Answer, TATFL_DEVICE, vl_Device);
  return vl_Error;
}

u8 RamTest(const t_MsgHeader*, t_MsgHeader* pp_Answer) {
  u16 al_Results[TATD_RAM_RESULTS];
  const u8 vl_Error = tatd1_02MainRamTest(al_Results);
  // The 47 half-words start at byte 10, the last at 102, which fills the answer to its length of
  // 104.
  for (u8 i = 0; i < TATD_RAM_RESULTS; ++i) tattop_Put16(pp_Answer, static_cast<u16>(TATFL_RAM_RESULT + 2 * i), al_Results[i]);
  return vl_Error;
}

const t_tattop_Command a_tatfl_Commands[] = {
    {TATFL_CHECKSUM, 0, TATFL_COMMAND_LENGTH, TATFL_ANSWER_LENGTH, false, Checksum},
    {TATFL_FLASH_TEST, 0, TATFL_COMMAND_LENGTH, TATFL_ANSWER_LENGTH, false, FlashTest},
    {TATFL_RAM_TEST, 0, TATFL_COMMAND_LENGTH, TATFL_RAM_ANSWER_LENGTH, false, RamTest},
};
const t_tattop_Family s_tatfl_Family = {nullptr, a_tatfl_Commands,
                                        sizeof a_tatfl_Commands / sizeof a_tatfl_Commands[0], TATFL_GD_HANDLER};

}  // namespace

const t_OperationDescriptor* tatd0_00SemFLASHMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tatfl_Family);
}

u8 tatd0_01MainChecksum(u32* pp_Checksum, u32* pp_TrueChecksum) {
  u8 al_Chunk[2 * CHUNK_WORDS];
  u32 vl_Sum = 0;
  const u32 vl_End = v_tatfl_ImageEnd;
  for (u32 a = 0; a < vl_End; a += sizeof al_Chunk) {
    // The last chunk may be short: an end of 600 gives 256, 256 and 88 bytes. An end of 0 reads
    // nothing and yields the sum 0.
    const u32 vl_Bytes = vl_End - a < sizeof al_Chunk ? vl_End - a : u32{sizeof al_Chunk};
    // The count is in words, so an odd byte count is rounded up; the extra byte is read but not
    // summed.
    dfd0_0Read(a, al_Chunk, (vl_Bytes + 1) / 2);
    for (u32 i = 0; i < vl_Bytes; ++i) vl_Sum += al_Chunk[i];
  }
  *pp_Checksum = vl_Sum;
  *pp_TrueChecksum = vl_Sum;
  return TAT_ERR_NONE;
}

u8 tatd1_04DriverFlashTest(u16* pp_Manufacturer, u16* pp_Device, u32* pp_Checksum) {
  u16 vl_Manufacturer = 0, vl_Device = 0;
  dfd0_5GetFlashInfo(&vl_Manufacturer, &vl_Device);
  *pp_Manufacturer = static_cast<u16>(vl_Manufacturer & 0xFF);
  *pp_Device = vl_Device;
  u8 vl_Top = 0;
  while ((2ull << vl_Top) < TATFL_FLASH_LIMIT) ++vl_Top;
  // The loop stops at 23, since 2 << 22 is still below 0x8BFFFC, so the mask is 0x7FFFFF.
  const u32 vl_Mask = (2u << (vl_Top - 1)) - 1;
  u32 vl_Sum = 0;
  for (u8 n = 0; n <= 21; ++n) {
    u32 vl_One = 0, vl_Zero = 0;
    if ((2u << n) < TATFL_FLASH_LIMIT) {
      vl_One = 2u << n;
      // Every line from 1 to 22 is high except line n + 1; bit 0 stays 0. For n = 0 the pair is
      // 0x000002 and 0x7FFFFC.
      vl_Zero = (~(1u << n) << 1) & vl_Mask;
    }
    u8 al_Word[2];
    dfd0_0Read(vl_One, al_Word, 1);
    vl_Sum += rtk_GetBe16(al_Word);
    dfd0_0Read(vl_Zero, al_Word, 1);
    vl_Sum += rtk_GetBe16(al_Word);
  }
  *pp_Checksum = vl_Sum;
  return TAT_ERR_NONE;
}
