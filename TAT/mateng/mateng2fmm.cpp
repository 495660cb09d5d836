// Builders towards the parameter store, the chunked memory transfer and
// the chained builders.
#include <cstring>

#include "hfdfmm.h"
#include "mateng0int.h"

using namespace mateng;

namespace {

// Exchanges messages with the FMM process to read and write memory and to query, update or reset
// sections, and joins such exchanges into longer jobs. A chained builder is called repeatedly with
// the same arguments: each call takes the answer of the current step and, in the same call, sends
// the next request. The step, the piece counter and the values passed between steps are globals,
// so two jobs can't be interleaved. A result of 0 with the mode at check means that the job is
// still going on; with the mode at send it is finished.
enum : u16 {
  RC_READ = 0x1600, RC_WRITE = 0x1601, RC_MOVE = 0x1605, RC_GPIO8 = 0x5C08,
};
enum : u32 {
  GD_READ = 0xD01600C0, GD_WRITE = 0xD01601C0, GD_UPDATE = 0xD11500C0, GD_ALL_SECTIONS = 0xD11501C0,
  GD_SECTION = 0xD11502C0, GD_RESET = 0xD11504C0,
};
// The two heads are the bytes before the data in a read answer and in a save request; adding the
// data length gives the message length.
enum : u16 { READ_HEAD = 12, SAVE_HEAD = 20, SECTION_REQ_LENGTH = 12, SAVE_ANSWER_LENGTH = 8, PIECE = 256 };
enum : u8 { FAILED = 1, BAD_MODE = 2 };
// DSP_CLOCK_KEEP clears bits 13 and 14 and keeps the rest, GPIO8 is bit 8 and SWITCH_OFF is bit 5.
enum : u16 { GPIO8 = 0x0100, DSP_CLOCK_KEEP = 0x9FFF, SWITCH_OFF = 0x0020 };

u32 SendFmm(u32 vp_TimeOut, t_MsgHeader* m, t_OperationType vp_Op, u16 vp_Base) {
  return Send(vp_TimeOut, m, PROCESS_FMM, vp_Op) ? 0 : Code(vp_Base, ERR_NO_MEMORY);
}

// A request naming a section (and a target).
t_MsgHeader* SectionRequest(u16 vp_Section, u8 vp_Target = 0) {
  // The update, status and reset requests share this layout; the operation type given at sending
  // tells them apart.
  t_MsgHeader* m = New(SECTION_REQ_LENGTH);
  if (m != nullptr) {
    auto* r = reinterpret_cast<t_fmm_TatUpdateSectionReq*>(m);
    r->v_BlockNameSection = vp_Section;
    r->v_Target = vp_Target;
  }
  return m;
}

// Ends a chained builder: the step back to 1. A wrong answer ends nothing:
// the step's answer is still awaited.
u32 Done(u32 vp_Result) {
  if (v_mateng_RxTxMode == MATENG_SEND) v_mateng_HighLevel_Step = 1;
  return vp_Result;
}
// A chained builder waits for the answer of its step.
u32 Wait(u8 vp_Step) {
  // The step is stored so that the next call knows whose answer it gets. The 0 returned is the
  // same as that of a finished chain, and only the mode tells them apart.
  v_mateng_HighLevel_Step = vp_Step;
  v_mateng_HighLevel_SaveStep = vp_Step;
  return 0;
}

// A chain of 16-bit register exchanges through TAT. Prepare gives the
// step's request (false: the chain ends without one); Finish takes the
// value of its answer.
template <class Prepare, class Finish>
u32 RegisterChain(u8 vp_LastStep, Prepare Begin, Finish End) {
  // Runs at most twice per call, once to take an answer and once to send the next request. With
  // four steps the first call sends step 1, calls two to four each take an answer and send the
  // next step, and the fifth takes the last answer and ends.
  for (;;) {
    const u8 vl_Step = v_mateng_HighLevel_Step;
    if (v_mateng_RxTxMode == MATENG_CHECK) {
      u32 vl_Value = 0;
      // In check mode only the value pointer matters; the register, width and direction are
      // ignored.
      const u32 vl_Result = dv91_00SetRegister(1, 0, &vl_Value, 16, 0);
      // An error in the answer drops the chain and the next call starts at step 1. After a wrong
      // answer Done keeps the step, so this one is checked again.
      if (vl_Result != 0) return Done(vl_Result);
      End(vl_Step, vl_Value);
      if (vl_Step >= vp_LastStep) return Done(0);
      // The answer has put the mode back to send, so the next pass sends the request of the new
      // step.
      v_mateng_HighLevel_Step = static_cast<u8>(vl_Step + 1);
      continue;
    }
    u32 vl_Register = 0, vl_Value = 0;
    u8 vl_ReadWrite = 0;
    // Begin sees the value that End stored from the step before, which is how a write can depend
    // on a read.
    if (!Begin(vl_Step, &vl_Register, &vl_Value, &vl_ReadWrite)) return Done(0);
    const u32 vl_Result = dv91_00SetRegister(1, vl_Register, &vl_Value, 16, vl_ReadWrite);
    if (vl_Result != 0) return Done(vl_Result);
    return Wait(vl_Step);
  }
}

}  // namespace

// ---- Raw reads and writes ---------------------------------------------------------------

u32 dvhfd0_00ReadMemory(u32 vp_TimeOut, u32 vp_Address, u32 vp_Length, u8* pp_Destination) {
  // The message length is a u16, so the data may have at most 65535 - 12 = 65523 bytes. Without
  // this test the cast below would cut the length short.
  if (vp_Length > 0xFFFFu - READ_HEAD) return Code(RC_READ, MATENG_ERR_SIZE);
  const u16 vl_Expected = static_cast<u16>(vp_Length + READ_HEAD);
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // FMM refuses a range it does not hold with an answer without data.
    const t_MsgHeader* m = p_mateng_Msg;
    // The short answer counts as a refusal only when data was asked for, since a read of 0 bytes
    // is answered by the head alone. It still goes through Answer, which checks the sender and
    // returns the mode to send.
    if (m != nullptr && vl_Expected != READ_HEAD && m->v_Length == READ_HEAD)
      return Answer(READ_HEAD, PROCESS_FMM, MOBI_FMM_TAT_READ_CNF, GD_READ) ? Code(RC_READ, FAILED) : u32{GD_READ};
    const t_MsgHeader* a = Answer(vl_Expected, PROCESS_FMM, MOBI_FMM_TAT_READ_CNF, GD_READ);
    if (a == nullptr) return GD_READ;
    // The length was matched exactly beforehand, so the copy stays inside the answer. The
    // destination needs room for vp_Length bytes in this call, not in the one that sent the
    // request.
    std::memcpy(pp_Destination, reinterpret_cast<const u8*>(a) + READ_HEAD, vp_Length);
    return 0;
  }
  t_MsgHeader* m = New(sizeof(t_fmm_TatReadReq));
  if (m != nullptr) {
    auto* r = reinterpret_cast<t_fmm_TatReadReq*>(m);
    r->v_AddressOfData = vp_Address;
    r->v_SizeOfData = vp_Length;
  }
  return SendFmm(vp_TimeOut, m, MOBI_FMM_TAT_READ_REQ, RC_READ);
}

u32 dvhfd0_01WriteMemory(u32 vp_TimeOut, u32 vp_Address, u32 vp_Length, const u8* pp_Source, u8 vp_Target) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // Success and failure differ only in the operation type here, so it is judged after the mode
    // has gone back to send. Any type but the save confirmation gives 0x16010100.
    const t_MsgHeader* a = AnswerAnyOperation(SAVE_ANSWER_LENGTH, PROCESS_FMM, GD_WRITE);
    if (a == nullptr) return GD_WRITE;
    return a->v_OperationType == MOBI_FMM_TAT_SAVE_CNF ? 0 : Code(RC_WRITE, FAILED);
  }
  if (vp_Target > 1) return Code(RC_WRITE, MATENG_ERR_ARGUMENT);
  // The same limit with the longer head: 65535 - 20 = 65515 bytes.
  if (vp_Length > 0xFFFFu - SAVE_HEAD) return Code(RC_WRITE, MATENG_ERR_SIZE);
  t_MsgHeader* m = New(static_cast<u16>(vp_Length + SAVE_HEAD));
  if (m != nullptr) {
    auto* r = reinterpret_cast<t_fmm_TatSaveReq*>(m);
    r->v_AddressOfData = vp_Address;
    r->v_SizeOfData = vp_Length;
    r->v_Target = vp_Target;
    // The data is copied into the message, so the source is needed only during the sending call.
    std::memcpy(reinterpret_cast<u8*>(m) + SAVE_HEAD, pp_Source, vp_Length);
  }
  return SendFmm(vp_TimeOut, m, MOBI_FMM_TAT_SAVE_REQ, RC_WRITE);
}

u32 dvhfd0_05RWMemory(u32 vp_TimeOut, u32 vp_Start, u16 vp_Piece, u32 vp_Total, u8* pp_Buffer, u8 vp_Target,
                      u8 vp_Direction) {
  // Arguments are tested and the piece count is worked out again on every call, so all calls of
  // one transfer must pass the same values.
  if (vp_Piece == 0 || vp_Total == 0) return Code(RC_MOVE, MATENG_ERR_SIZE);
  if (vp_Direction > 1) return Code(RC_MOVE, MATENG_ERR_ARGUMENT);
  // Rounds up without the overflow that adding vp_Piece - 1 to a large total could cause. 600
  // bytes in pieces of 256 give 599 / 256 + 1 = 3.
  const u32 vl_Pieces = (vp_Total - 1) / vp_Piece + 1;  // the last one may be shorter
  if (vl_Pieces > 0xFFFF) return Code(RC_MOVE, MATENG_ERR_SIZE);
  auto Move = [&](u32 vp_Wait) {
    // The counter runs down while the offset runs up. For 600 bytes the counts 3, 2 and 1 give
    // offsets 0, 256 and 512, and the last piece has 600 - 512 = 88 bytes.
    const u32 vl_Offset = (vl_Pieces - vl_i_u16) * vp_Piece;
    const u32 vl_Length = vp_Total - vl_Offset < vp_Piece ? vp_Total - vl_Offset : vp_Piece;
    return vp_Direction == 0
               ? dvhfd0_00ReadMemory(vp_Wait, vp_Start + vl_Offset, vl_Length, pp_Buffer + vl_Offset)
               : dvhfd0_01WriteMemory(vp_Wait, vp_Start + vl_Offset, vl_Length, pp_Buffer + vl_Offset, vp_Target);
  };
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    // In check mode Move verifies the answer of the piece already sent. The counter must not
    // change before this, as the expected length and the destination both come from it.
    const u32 vl_Result = vl_i_u16 != 0 ? Move(vp_TimeOut) : Code(RC_MOVE, MATENG_ERR_SIZE);
    if (vl_Result != 0) {
      if (v_mateng_RxTxMode == MATENG_SEND) vl_i_u16 = 0;  // a wrong answer: the piece is still awaited
      return vl_Result;
    }
    // Zero means that the last piece has arrived. Otherwise the mode is at send again and the code
    // below requests the next piece in the same call.
    if (--vl_i_u16 == 0) return 0;
  } else if (vl_i_u16 == 0) {
    // A counter of 0 in send mode starts a new transfer; any other value carries on one whose
    // pieces are not awaited.
    vl_i_u16 = static_cast<u16>(vl_Pieces);
  }
  const u32 vl_Result = Move(vp_TimeOut);
  if (vl_Result != 0) {
    // A piece that can't be sent abandons the transfer, and the next call starts again from the
    // first piece.
    vl_i_u16 = 0;
    return vl_Result;
  }
  // Not awaited: the next call moves the next piece.
  if (v_mateng_RxTxMode == MATENG_SEND) --vl_i_u16;
  return 0;
}

// ---- Sections ------------------------------------------------------------------------------

u32 dvhfd1_00UpdateMemorySct(u32 vp_TimeOut, u8 vp_Target, u16 vp_Section) {
  if (v_mateng_RxTxMode == MATENG_CHECK)
    return Answer(sizeof(t_fmm_TatUpdateSectionCnf), PROCESS_FMM, MOBI_FMM_TAT_UPDATE_SECTION_CNF, GD_UPDATE)
               ? 0u
               : u32{GD_UPDATE};
  // A failed send gives 0x15002900, from the base 0x1500 and error 41.
  return SendFmm(vp_TimeOut, SectionRequest(vp_Section, vp_Target), MOBI_FMM_TAT_UPDATE_SECTION_REQ, 0x1500);
}

u32 dvhfd1_02GetSectionParameters(u32 vp_TimeOut, u16 vp_Section, t_hfd_SectionParam* pp_Record) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    const t_MsgHeader* a =
        Answer(sizeof(t_fmm_TatStatusSectionCnf), PROCESS_FMM, MOBI_FMM_TAT_STATUS_SECTION_CNF, GD_SECTION);
    // The record is written only after a matching answer. In the send phase it isn't touched, so a
    // caller may pass nullptr then.
    if (a == nullptr) return GD_SECTION;
    const auto* c = reinterpret_cast<const t_fmm_TatStatusSectionCnf*>(a);
    pp_Record->v_RamAddressOfsection = c->v_RamAddressOfsection;
    pp_Record->v_FlashAddressOfsection = c->v_FlashAddressOfsection;
    pp_Record->v_AddressOfDefaultSection = c->v_AddressOfDefaultSection;
    pp_Record->v_SizeOfSection = c->v_SizeOfSection;
    pp_Record->v_StatusSection = c->v_StatusSection;
    pp_Record->v_Checksum = c->v_Checksum;
    pp_Record->v_Version = c->v_Version;
    return 0;
  }
  return SendFmm(vp_TimeOut, SectionRequest(vp_Section), MOBI_FMM_TAT_STATUS_SECTION_REQ, 0x1502);
}

// Fetches one section per exchange, from the last down to section 0, so a full table takes
// MATENG_NB_SECTIONS exchanges. Each answer fills one index of the record's arrays, and the same
// record should be passed throughout.
u32 dvhfd1_01AllSectionParam(u32 vp_TimeOut, t_hfd_AllSectionParam* pp_Record) {
  if (v_mateng_RxTxMode == MATENG_CHECK) {
    t_hfd_SectionParam s{};
    const u32 vl_Result = dvhfd1_02GetSectionParameters(vp_TimeOut, vl_Index, &s);
    // The inner builder's wrong-answer value is replaced by this builder's own; the mode and the
    // index stay, so the same section is checked again.
    if (vl_Result != 0) return vl_Result == GD_SECTION ? GD_ALL_SECTIONS : vl_Result;
    // Keeps the array index in range whatever vl_Index holds.
    const u16 i = vl_Index < MATENG_NB_SECTIONS ? vl_Index : 0;
    pp_Record->a_RamAddressOfsection[i] = s.v_RamAddressOfsection;
    pp_Record->a_FlashAddressOfsection[i] = s.v_FlashAddressOfsection;
    pp_Record->v_AddressOfDefaultSection[i] = s.v_AddressOfDefaultSection;
    pp_Record->a_SectionSize[i] = s.v_SizeOfSection;
    pp_Record->a_SectionStatus[i] = s.v_StatusSection;
    pp_Record->a_Version[i] = s.v_Version;
    pp_Record->a_Checksum[i] = s.v_Checksum;
    // After section 0 the index is rewound, so the next send starts a new round at the last
    // section.
    if (vl_Index == 0) vl_Index = MATENG_NB_SECTIONS;
    return 0;
  }
  // Steps down by one: 5 leads to section 4, while 0 or a value beyond the table wraps to the last
  // section.
  vl_Index = static_cast<u16>((vl_Index == 0 || vl_Index > MATENG_NB_SECTIONS ? u16{MATENG_NB_SECTIONS} : vl_Index) - 1);
  return dvhfd1_02GetSectionParameters(vp_TimeOut, vl_Index, nullptr);
}

u32 dvhfd1_04ResetSection(u32 vp_TimeOut, u16 vp_Section) {
  if (v_mateng_RxTxMode == MATENG_CHECK)
    return Answer(sizeof(t_fmm_TatResetSectionCnf), PROCESS_FMM, MOBI_FMM_TAT_RESET_SECTION_CNF, GD_RESET)
               ? 0u
               : u32{GD_RESET};
  return SendFmm(vp_TimeOut, SectionRequest(vp_Section), MOBI_FMM_TAT_RESET_SECTION_REQ, 0x1504);
}

u32 dvhfd1_05ConvertGetSctParam(u32 vp_TimeOut, u16 vp_Section, u32* pp_RamAddress, u32* pp_FlashAddress,
                                u32* pp_DefaultAddress, u16* pp_Size, u8* pp_Status, u8* pp_Checksum,
                                u8* pp_Version) {
  // Noted before the call, as a matching answer resets the mode. Without it the sending call,
  // which also returns 0, would overwrite the caller's outputs with zeros.
  const bool vl_Check = v_mateng_RxTxMode == MATENG_CHECK;
  t_hfd_SectionParam s{};
  const u32 vl_Result = dvhfd1_02GetSectionParameters(vp_TimeOut, vp_Section, &s);
  if (!vl_Check || vl_Result != 0) return vl_Result;
  *pp_RamAddress = s.v_RamAddressOfsection;
  *pp_FlashAddress = s.v_FlashAddressOfsection;
  *pp_DefaultAddress = s.v_AddressOfDefaultSection;
  *pp_Size = s.v_SizeOfSection;
  *pp_Status = s.v_StatusSection;
  *pp_Checksum = s.v_Checksum;
  *pp_Version = s.v_Version;
  return 0;
}

u32 dvhfd1_06ConvertGetSctStatus(u32 vp_TimeOut, u16 vp_Section, u8* pp_Status) {
  // Throwaway outputs. They may be locals because the inner builder writes them only in the call
  // that takes the answer.
  u32 vl_Ram = 0, vl_Flash = 0, vl_Default = 0;
  u16 vl_Size = 0;
  u8 vl_Checksum = 0, vl_Version = 0;
  return dvhfd1_05ConvertGetSctParam(vp_TimeOut, vp_Section, &vl_Ram, &vl_Flash, &vl_Default, &vl_Size, pp_Status,
                                     &vl_Checksum, &vl_Version);
}

u32 dva0_01ReadSizeAndRamAddress(u32 vp_TimeOut, u16 vp_Section, u16* pp_Size, u32* pp_RamAddress) {
  u32 vl_Flash = 0, vl_Default = 0;
  u8 vl_Status = 0, vl_Checksum = 0, vl_Version = 0;
  return dvhfd1_05ConvertGetSctParam(vp_TimeOut, vp_Section, pp_RamAddress, &vl_Flash, &vl_Default, pp_Size,
                                     &vl_Status, &vl_Checksum, &vl_Version);
}

// ---- Chained builders --------------------------------------------------------------------

u32 dv92_08PortGPIO8(u32, u8* pp_State, u8 vp_Mode) {
  // Refused before any step runs, with the result 0x5C080200.
  if (vp_Mode > 1) return Code(RC_GPIO8, BAD_MODE);
  // Step 1 reads the direction register, step 2 writes it back with only bit 8 changed, step 3
  // reads the data register and step 4 writes the pin. The read before each write keeps the other
  // bits as they are.
  auto Begin = [&](u8 vp_Step, u32* pp_Register, u32* pp_Value, u8* pp_ReadWrite) {
    switch (vp_Step) {
      case 1: *pp_Register = MATENG_REG_GPIO_DIRECTION; return true;
      case 2:
        *pp_Register = MATENG_REG_GPIO_DIRECTION;
        *pp_Value = vp_Mode == 1 ? (v_matman_ValRegister | GPIO8) : (v_matman_ValRegister & ~u32{GPIO8});
        *pp_ReadWrite = 1;
        return true;
      case 3: *pp_Register = MATENG_REG_GPIO_DATA; return true;
      default:
        // Mode 0 reads the pin, so the value from step 3 is the result and no fourth request goes
        // out. A data value of 0x0340 has bit 8 set and gives state 1.
        if (vp_Mode == 0) {
          *pp_State = (v_matman_Value & GPIO8) ? 1 : 0;
          return false;
        }
        *pp_Register = MATENG_REG_GPIO_DATA;
        *pp_Value = *pp_State == 1 ? (v_matman_Value | GPIO8) : (v_matman_Value & ~u32{GPIO8});
        *pp_ReadWrite = 1;
        return true;
    }
  };
  // The values go into globals because the builder returns between steps and its locals are gone
  // by the next call. The answers of the two writes carry nothing needed later.
  auto End = [](u8 vp_Step, u32 vp_Value) {
    if (vp_Step == 1) v_matman_ValRegister = vp_Value;
    if (vp_Step == 3) v_matman_Value = vp_Value;
  };
  return RegisterChain(4, Begin, End);
}

u32 dv91_02PortVIBRATOR(u32 vp_TimeOut, u8* pp_State, u8 vp_Mode) {
  return dv92_08PortGPIO8(vp_TimeOut, pp_State, vp_Mode);
}

u32 dv96_31SetDspFrequency(u32, u16 vp_Value) {
  auto Begin = [](u8 vp_Step, u32* pp_Register, u32* pp_Value, u8* pp_ReadWrite) {
    *pp_Register = MATENG_REG_CLOCK;
    if (vp_Step == 2) {
      *pp_Value = v_matman_Value;
      *pp_ReadWrite = 1;
    }
    return true;
  };
  // Replaces bits 13 and 14 of the clock value: 0x7234 read with 0x2000 wanted gives 0x1234 |
  // 0x2000 = 0x3234. vp_Value must already be in position, as it isn't shifted. It is used when
  // step 1's answer arrives, so that call must pass it too.
  auto End = [vp_Value](u8 vp_Step, u32 vp_Read) {
    if (vp_Step == 1) v_matman_Value = (vp_Read & DSP_CLOCK_KEEP) | vp_Value;
  };
  return RegisterChain(2, Begin, End);
}

// Reads the power control register and writes it back with bit 5 added, so the other bits keep
// their values.
u32 dv96_39SwitchOff(u32) {
  auto Begin = [](u8 vp_Step, u32* pp_Register, u32* pp_Value, u8* pp_ReadWrite) {
    *pp_Register = MATENG_REG_POWER_CONTROL;
    if (vp_Step == 2) {
      *pp_Value = v_matman_Value | SWITCH_OFF;
      *pp_ReadWrite = 1;
    }
    return true;
  };
  auto End = [](u8 vp_Step, u32 vp_Read) {
    if (vp_Step == 1) v_matman_ValRegister = v_matman_Value = vp_Read;
  };
  return RegisterChain(2, Begin, End);
}

// Has the section updated, asks its size and RAM address, then reads it from there in pieces. For
// 600 bytes that takes six calls: the first sends the update, the second asks the size, the third
// to fifth request the three pieces, and the sixth takes the last one and ends.
u32 dva0_11ReadAdjustedParameters(u32, u8* pp_Buffer, u16 vp_Capacity, u16 vp_Section) {
  for (;;) {
    // Taken anew on each pass, before the builder below changes the mode. It tells a request just
    // sent, which must wait, from an answer just accepted, which moves the chain on.
    const bool vl_Check = v_mateng_RxTxMode == MATENG_CHECK;
    switch (v_mateng_HighLevel_Step) {
      case 1: {
        const u32 r = dvhfd1_00UpdateMemorySct(1, 0, vp_Section);
        if (r != 0) return Done(r);
        if (!vl_Check) return Wait(1);
        v_mateng_HighLevel_Step = 2;
        break;
      }
      case 2: {
        const u32 r = dva0_01ReadSizeAndRamAddress(1, vp_Section, &v_matman_Size, &v_matman_RamAddress);
        if (r != 0) return Done(r);
        if (!vl_Check) return Wait(2);
        // The capacity is tested before the first piece is requested, so an oversized section
        // writes nothing into the buffer.
        if (v_matman_Size > vp_Capacity) return Done(Code(RC_MOVE, MATENG_ERR_SIZE));
        v_mateng_HighLevel_Step = 3;
        break;
      }
      default: {
        // An empty section skips the transfer, which would refuse a total of 0 as a size error.
        if (v_matman_Size != 0) {
          const u32 r = dvhfd0_05RWMemory(1, v_matman_RamAddress, PIECE, v_matman_Size, pp_Buffer, 0, 0);
          if (r != 0) return Done(r);
          // The mode at check means that another piece is under way; at send, the last one has
          // arrived.
          if (v_mateng_RxTxMode == MATENG_CHECK) return Wait(3);
        }
        // The conversion runs once on the whole buffer, not per piece. Section numbers beyond the
        // table have no entry and are left as read.
        if (vp_Section < MATENG_NB_SECTIONS) dva00_15SwapStruct[vp_Section](pp_Buffer);
        return Done(0);
      }
    }
  }
}

u32 dva8_00ReadImeiParameterFromEeprom(u32 vp_TimeOut, t_hee_ImeiParam* pp_Record) {
  return dva0_11ReadAdjustedParameters(vp_TimeOut, pp_Record->a_Bytes, MATENG_IMEI_BYTES, MATENG_SECTION_IMEI);
}

// Works like the adjusted read but with two steps: no update is asked first, and the data is read
// at the section's flash address, which is kept in v_matman_EepromAddress for the later calls.
u32 dva14_00ReadDebugParameterFromEeprom(u32, t_hee_SysErrorRecord* pp_Record) {
  for (;;) {
    const bool vl_Check = v_mateng_RxTxMode == MATENG_CHECK;
    if (v_mateng_HighLevel_Step == 1) {
      u32 vl_Ram = 0, vl_Default = 0;
      u8 vl_Status = 0, vl_Checksum = 0, vl_Version = 0;
      const u32 r = dvhfd1_05ConvertGetSctParam(1, MATENG_SECTION_DEBUG, &vl_Ram, &v_matman_EepromAddress,
                                                &vl_Default, &v_matman_Size, &vl_Status, &vl_Checksum, &vl_Version);
      if (r != 0) return Done(r);
      if (!vl_Check) return Wait(1);
      // The stored size comes from the answer, so it is held against the record's own buffer
      // before anything is copied.
      if (v_matman_Size > sizeof pp_Record->a_Bytes) return Done(Code(RC_MOVE, MATENG_ERR_SIZE));
      v_mateng_HighLevel_Step = 2;
      continue;
    }
    if (v_matman_Size != 0) {
      const u32 r = dvhfd0_05RWMemory(1, v_matman_EepromAddress, PIECE, v_matman_Size, pp_Record->a_Bytes, 0, 0);
      if (r != 0) return Done(r);
      if (v_mateng_RxTxMode == MATENG_CHECK) return Wait(2);
    }
    // Reached once all pieces are in, or at once for an empty section.
    dva14_04SwapDebugStruct(pp_Record);
    return Done(0);
  }
}
