// The fax adaptor's command side: the class 1 commands and the frames the
// PC types after CONNECT, the result codes, the frame check sequence, the
// timers and the uplink queue.
#include <cstring>

#include "din3gd.h"
#include "fax0int.h"

t_fax* p_fax;
u8 v_fax_State = FAX_AT;
u8 v_fax_AtParsingState = FAX_WAIT_A;
u8 v_fax_T30ParsingState = FAX_WAIT_FF;
u8 v_fax_CmdParam;
u8 v_fax_CmdType;
u8 v_fax_T30Indice;
u8 a_fax_T30Msg[FAX_T30_MAX];
u8* p_fax_DownlinkTCFBuffer;

namespace {

bool v_fax_T30Overflow;  // the frame being collected ran past its buffer

struct t_Response {
  const char* p_Text;
  u8 v_Length;
};
// Indexed by t_fax_ResponseCode. The lengths leave out the terminating null: OK has 2 letters and
// two CR LF pairs, hence 6.
const t_Response ka_Responses[] = {
    {"\r\nOK\r\n", 6}, {"\r\nCONNECT\r\n", 11}, {"\r\nNO CARRIER\r\n", 14}, {"\r\nERROR\r\n", 9},
    {"\r\n+FCERROR\r\n", 12},
};

u8 Upper(u8 c) { return c >= 'a' && c <= 'z' ? static_cast<u8>(c - 'a' + 'A') : c; }

// Null means either that p_fax is null or that the timer has no record. FAX_MTC_CONNECT_TIMER is
// of the second kind, so the callers handle it apart.
t_fax_Timer* TimerRecord(t_OperationType vp_Timer) {
  t_fax* c = p_fax;
  if (c == nullptr) return nullptr;
  switch (vp_Timer) {
    case FAX_RND_TRIP_TIMER: return &c->s_RndTripTimer;
    case FAX_MSG_TRA_TIMER: return &c->s_MsgTraTimer;
    case FAX_FTH_TIMER: return &c->s_FthTimer;
    case FAX_FTM_TIMER: return &c->s_FtmTimer;
    default: return nullptr;
  }
}

// Turns the parsed type and parameter into one message to the fax process. The parameter is
// cleared afterwards because the parser only appends digits to it; without that, 96 followed by 3
// would be read as 963.
void SendCommand(bool vp_Final) {
  t_OperationType vl_Op;
  switch (v_fax_CmdType) {
    case FAX_FRH: vl_Op = FAX_FRH_REQ; break;
    case FAX_FRM: vl_Op = FAX_FRM_REQ; break;
    case FAX_FRS: vl_Op = FAX_FRS_REQ; break;
    case FAX_FTH: vl_Op = FAX_FTH_REQ; break;
    case FAX_FTM: vl_Op = FAX_FTM_REQ; break;
    case FAX_FTS: vl_Op = FAX_FTS_REQ; break;
    default: fax_Report(DIN_GD_BLOCKING, FAX_GD_CMD); return;
  }
  t_fax_AtDataReq r{};
  r.v_Param = v_fax_CmdParam;
  r.v_FinalCmd = vp_Final;
  fax_SendSelf(vl_Op, &r.v_Param, sizeof r - sizeof r.s_Header);
  v_fax_CmdParam = 0;
}

// DLE ETX: the frame is complete. One that ran past the buffer is
// dropped and answered ERROR.
void fax1_8DleEtxDetected() {
  // Both parsers' states are put back before the overflow test, so a dropped frame also returns
  // the PC to command mode.
  v_fax_T30ParsingState = FAX_WAIT_FF;
  v_fax_State = FAX_AT;
  if (v_fax_T30Overflow) {
    v_fax_T30Overflow = false;
    v_fax_T30Indice = 0;
    fax11_01AtResponse(FAX_ERROR_RESPONSE);
    return;
  }
  t_fax_T30DataReq r{};
  std::memcpy(r.a_Data, a_fax_T30Msg, v_fax_T30Indice);
  r.v_Length = v_fax_T30Indice;
  fax_SendSelf(FAX_T30_DATA_REQ, r.a_Data, sizeof r - sizeof r.s_Header);
  v_fax_T30Indice = 0;
}

// Sets the overflow mark and reports on the first excess octet only. The index never passes
// FAX_T30_MAX, which keeps the copy in fax1_8DleEtxDetected within its array.
void Store(u8 o) {
  if (v_fax_T30Indice >= FAX_T30_MAX) {
    if (!v_fax_T30Overflow) fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_LONG_FRAME);
    v_fax_T30Overflow = true;
    return;
  }
  a_fax_T30Msg[v_fax_T30Indice++] = o;
}

}  // namespace

void fax_Report(u8 vp_Level, u32 vp_Code) { din3_0GeneralDefense(vp_Level, vp_Code); }

// The body is copied behind the header, so the caller may pass a local variable. With no memory
// the message is dropped silently. The block is released here only if sending fails, as an
// accepted message belongs to the receiver.
void fax_SendDsm(t_OperationType vp_Op, const void* pp_Body, u16 vp_Len) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Len)));
  if (m == nullptr) return;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Len);
  if (vp_Len) std::memcpy(m + 1, pp_Body, vp_Len);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_FAX), rtk_MakeIdentity(0, PROCESS_DSM), vp_Op, m) != RTK_OK)
    RtkReleaseMemory(m);
}

// Sender and receiver are the same process: the parser and the downlink interrupt hand their
// events over as messages instead of running the process steps themselves.
void fax_SendSelf(t_OperationType vp_Op, const void* pp_Body, u16 vp_Len) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Len)));
  if (m == nullptr) return;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Len);
  if (vp_Len) std::memcpy(m + 1, pp_Body, vp_Len);
  const t_ProcessIdentity id = rtk_MakeIdentity(0, PROCESS_FAX);
  if (Rtk05_2SendMsgToProcess(id, id, vp_Op, m) != RTK_OK) RtkReleaseMemory(m);
}

// ---------------------------------------------------------------- commands

void fax1_0DoProcessing() {
  u8 a[FAX_T30_MAX];
  if (v_fax_State == FAX_AT) {
    const u16 n = dsm3_01ReadData(a, FAX_CMD_READ, DSM_BUFFER_TYPE_UP);
    fax1_1AtCmd(a, n);
  } else if (v_fax_State == FAX_T30) {
    const u16 n = dsm3_01ReadData(a, FAX_T30_MAX, DSM_BUFFER_TYPE_UP);
    fax1_2T30(a, n);
  } else {
    fax_Report(DIN_GD_BLOCKING, FAX_GD_STATE);
  }
}

// The state outlives the call, so a command may be split over several reads. "AT+FTH=96" with a
// carriage return selects type 21, builds 9 and then 96, and sends FAX_FTH_REQ as the final
// command. After ';' the parser waits for '+', so a second command needs no new "AT".
void fax1_1AtCmd(const u8* p, u16 n) {
  for (u16 i = 0; i < n; ++i) {
    const u8 o = p[i], c = Upper(o);
    u8& s = v_fax_AtParsingState;
    switch (s) {
      case FAX_WAIT_A:
        if (c == 'A') {
          s = FAX_WAIT_T;
        } else if (o == 0xFF) {
          // 0xFF cannot begin a command; it is the address octet that opens a T.30 frame. The rest
          // of the input, this octet included, goes to the frame parser, which needs the 0xFF to
          // leave FAX_WAIT_FF. The command state stays FAX_WAIT_A, ready for when the frame is
          // over.
          fax11_07StopTimer(FAX_FTH_TIMER);
          v_fax_State = FAX_T30;
          fax1_2T30(p + i, static_cast<u16>(n - i));
          return;
        } else if (o == DLE) {
          s = FAX_WAIT_ETX;
        }
        break;
      case FAX_WAIT_T: s = c == 'T' ? FAX_WAIT_PLUS : FAX_WAIT_A; break;
      case FAX_WAIT_PLUS:
        if (c == 'H') {
          fax_SendDsm(FAX_DISCONNECT_IND);
          s = FAX_WAIT_A;
        } else if (c == '+') {
          s = FAX_WAIT_F;
        } else if (o == '\r') {
          fax11_01AtResponse(FAX_OK_RESPONSE);
          s = FAX_WAIT_A;
        } else if (o != ' ') {
          s = FAX_WAIT_A;
        }
        break;
      case FAX_WAIT_F:
        if (c == 'F')
          s = FAX_WAIT_R_OR_T;
        else if (o != ' ')
          s = FAX_WAIT_A;
        break;
      case FAX_WAIT_R_OR_T: s = c == 'R' ? FAX_FR_CMD : c == 'T' ? FAX_FT_CMD : FAX_WAIT_A; break;
      case FAX_FR_CMD:
      case FAX_FT_CMD: {
        // Must be taken before s is overwritten in the next statement, since it tells receive from
        // transmit commands.
        const u8 b = s == FAX_FR_CMD ? FAX_FRH : FAX_FTH;
        s = FAX_WAIT_EQUAL;
        if (c == 'H')
          v_fax_CmdType = b;
        else if (c == 'M')
          v_fax_CmdType = static_cast<u8>(b + 1);
        else if (c == 'S')
          v_fax_CmdType = static_cast<u8>(b + 2);
        else
          s = FAX_WAIT_A;
        break;
      }
      case FAX_WAIT_EQUAL:
        if (o == '=')
          s = FAX_WAIT_PARAM;
        else if (o != ' ')
          s = FAX_WAIT_A;
        break;
      case FAX_WAIT_PARAM:
        if (o >= '0' && o <= '9') {
          // Built digit by digit in 8 bits: 146 goes through 1 and 14, while 300 would end as 44.
          v_fax_CmdParam = static_cast<u8>(v_fax_CmdParam * 10 + (o - '0'));
        } else if (o == ';') {
          SendCommand(false);
          s = FAX_WAIT_PLUS;
        } else if (o == '\r') {
          SendCommand(true);
          s = FAX_WAIT_A;
        }
        break;
      case FAX_WAIT_ETX:
        // DLE ETX in command mode means that no further frame follows: the status message at the
        // head of the uplink queue is marked final and OK is answered. With another message there,
        // or none, nothing is answered.
        if (o == ETX && p_fax != nullptr && p_fax->p_UpMsgRd != nullptr && p_fax->p_UpMsgRd->v_Type == FAX_UP_STATUS) {
          p_fax->p_UpMsgRd->v_Flag = FAX_UP_FINAL;
          fax11_01AtResponse(FAX_OK_RESPONSE);
        }
        s = FAX_WAIT_A;
        break;
      default:
        fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_AT_STATE);
        s = FAX_WAIT_A;
        break;
    }
  }
}

// Undoes the DLE doubling and finds the end of the frame. The octets FF 13 10 10 42 10 03 (hex)
// store FF 13 10 42 and then complete the frame. Anything before the first 0xFF is skipped.
void fax1_2T30(const u8* p, u16 n) {
  for (u16 i = 0; i < n; ++i) {
    const u8 o = p[i];
    switch (v_fax_T30ParsingState) {
      case FAX_WAIT_FF:
        if (o == 0xFF) {
          v_fax_T30Indice = 0;
          v_fax_T30Overflow = false;
          Store(o);
          v_fax_T30ParsingState = FAX_WAIT_DLE_1;
        }
        break;
      case FAX_WAIT_DLE_1:
        if (o == DLE)
          v_fax_T30ParsingState = FAX_WAIT_DLE_2;
        else
          Store(o);
        break;
      case FAX_WAIT_DLE_2:
        if (o == DLE) {
          Store(DLE);
          v_fax_T30ParsingState = FAX_WAIT_DLE_1;
        } else if (o == ETX) {
          fax1_8DleEtxDetected();
        } else {
          // A DLE followed by neither DLE nor ETX is dropped together with the octet behind it.
          v_fax_T30ParsingState = FAX_WAIT_DLE_1;
        }
        break;
      default:
        fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_T30_STATE);
        v_fax_T30ParsingState = FAX_WAIT_FF;
        break;
    }
  }
}

// ---------------------------------------------------------------- results, check sequence, timers

void fax11_08Write(const u8* pp_Octets, u16 vp_Count) {
  // The earlier interrupt state is saved and put back rather than simply enabled, so the call also
  // works where interrupts are already masked.
  const u32 s = mc_rtk_save_disable_int();
  dsm3_02WriteData(const_cast<u8*>(pp_Octets), vp_Count, DSM_BUFFER_TYPE_DN);
  mc_rtk_restore_int(s);
}

void fax11_01AtResponse(u8 vp_Code) {
  if (vp_Code > FAX_FCERROR_RESPONSE) {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_RESPONSE);
    return;
  }
  const t_Response& r = ka_Responses[vp_Code];
  fax11_08Write(reinterpret_cast<const u8*>(r.p_Text), r.v_Length);
}

// Bitwise CRC with the polynomial x^16 + x^12 + x^5 + 1, taking bit 0 of each octet first as on
// the line. A frame may be fed in pieces, as the register is kept in p_fax.
void fax11_02FcsCalculation(const u8* p, u16 n) {
  if (p_fax == nullptr) return;
  u16 r = p_fax->v_FcsWord;
  for (u16 i = 0; i < n; ++i)
    for (u8 b = 0; b < 8; ++b) {
      const u16 fb = static_cast<u16>(((r >> 15) ^ (p[i] >> b)) & 1);
      // The feedback bit enters at bits 0, 5 and 12. From 0xFFFF, an octet 0xFF gives feedback 0
      // eight times and leaves 0xFF00.
      r = static_cast<u16>(((r << 1) | fb) ^ (fb << 5) ^ (fb << 12));
    }
  p_fax->v_FcsWord = r;
}

// 0x1D0F is the fixed remainder left when a frame and its inverted check sequence have both been
// run through a register that started at 0xFFFF.
bool fax11_03FcsCheck() { return p_fax != nullptr && p_fax->v_FcsWord == 0x1D0F; }

void fax11_04StartTimer(t_OperationType vp_Timer) {
  t_fax_Timer* t = TimerRecord(vp_Timer);
  u32 vl_Ms;
  if (t != nullptr)
    vl_Ms = t->v_Value;
  else if (vp_Timer == FAX_MTC_CONNECT_TIMER)
    vl_Ms = 10000;
  else {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_START_TIMER);
    return;
  }
  const t_TimerID id = rtk_TimerIdentity(0, PROCESS_FAX, vp_Timer);
  // Stopped first, so that starting a running timer begins its full time anew.
  RtkStopTimer(id);
  // Converts milliseconds to units of two 4.615 ms radio frames: 10000 ms gives 2166 frames, 1083
  // units, plus 1 makes 1084. The added unit makes up for the rounding down and keeps a short time
  // from becoming 0.
  RtkStartTimer(id, Rtk06_3DetermineTaskNumber(PROCESS_FAX), (vl_Ms * 1000u / 4615u) / 2u + 1u, RTK_TIMER_ONE_SHOT, 0);
  // t is not null here: without a record this timer has already returned through the error branch.
  if (vp_Timer == FAX_FTM_TIMER) t->v_Launch = true;
}

void fax11_07StopTimer(t_OperationType vp_Timer) {
  t_fax_Timer* t = TimerRecord(vp_Timer);
  if (t == nullptr && vp_Timer != FAX_MTC_CONNECT_TIMER) {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_STOP_TIMER);
    return;
  }
  RtkStopTimer(rtk_TimerIdentity(0, PROCESS_FAX, vp_Timer));
  // The two flags are cleared along with the timer, so a stopped timer no longer looks expired or
  // launched. t can be null only for FAX_MTC_CONNECT_TIMER, which matches neither test.
  if (vp_Timer == FAX_RND_TRIP_TIMER) t->v_Flag = false;
  if (vp_Timer == FAX_FTM_TIMER) t->v_Flag = t->v_Launch = false;
}

// Tells whether a command's parameter fits the current radio rate. 7200 has no radio rate of its
// own but runs on FAX_9600_BPS, where v_7200UserRate decides between 72 and 96.
bool fax11_05CheckDataCarrier(u8 vp_Param) {
  const t_fax& c = *p_fax;
  switch (c.v_RadioRate) {
    case FAX_2400_BPS: return vp_Param == 24;
    case FAX_4800_BPS: return vp_Param == 48;
    case FAX_9600_BPS: return vp_Param == (c.v_7200UserRate ? 72 : 96);
    default: return false;
  }
}

// ---------------------------------------------------------------- queues

t_fax_UpMsg* fax2_01NewMsg(u8 vp_Type, u8 vp_Flag, u16 vp_Length) {
  auto* m = static_cast<t_fax_UpMsg*>(RtkGetMemory(sizeof(t_fax_UpMsg)));
  if (m == nullptr) return nullptr;
  // Leaves p_Data and the link null, so a message without data can be released as it is.
  std::memset(static_cast<void*>(m), 0, sizeof *m);
  m->v_Type = vp_Type;
  m->v_Flag = vp_Flag;
  m->v_Length = vp_Length;
  return m;
}

void fax2_05LinkUpList(t_fax_UpMsg* m) {
  t_fax* c = p_fax;
  if (m == nullptr) return;
  if (c == nullptr) {
    if (m->p_Data) RtkReleaseMemory(m->p_Data);
    RtkReleaseMemory(m);
    return;
  }
  m->p_UpMsgNext = nullptr;
  // Other types carry no block of their own; the null pointer keeps fax9_11NextMsg from releasing
  // one.
  if (m->v_Type != FAX_UP_STATUS) m->p_Data = nullptr;
  // Head and tail must change together, since the uplink interrupt works on the same queue.
  const u32 s = mc_rtk_save_disable_int();
  if (c->p_UpMsgRd == nullptr) {
    // A message that joins a waiting queue gets its position reset later, when fax9_11NextMsg
    // makes it the head.
    m->v_BytePosition = 0;
    c->p_UpMsgRd = c->p_UpMsgWr = m;
  } else {
    c->p_UpMsgWr->p_UpMsgNext = m;
    c->p_UpMsgWr = m;
  }
  mc_rtk_restore_int(s);
}

// Unlinks the head with interrupts masked and releases it afterwards, when nothing in the queue
// points to it and the masked stretch is over. An empty queue is left alone.
void fax9_11NextMsg() {
  t_fax* c = p_fax;
  if (c == nullptr) return;
  const u32 s = mc_rtk_save_disable_int();
  t_fax_UpMsg* m = c->p_UpMsgRd;
  if (m != nullptr) {
    c->p_UpMsgRd = m->p_UpMsgNext;
    if (c->p_UpMsgRd != nullptr)
      c->p_UpMsgRd->v_BytePosition = 0;
    else
      c->p_UpMsgWr = nullptr;
  }
  mc_rtk_restore_int(s);
  if (m == nullptr) return;
  if (m->p_Data) RtkReleaseMemory(m->p_Data);
  RtkReleaseMemory(m);
}

void fax2_06FlushDnStatus() {
  t_fax* c = p_fax;
  if (c == nullptr) return;
  while (t_fax_DnStatusStore* d = c->p_DnStatusMsgRd) {
    // The link is read before the entry that holds it is released.
    c->p_DnStatusMsgRd = d->p_DnStatusMsgNext;
    if (d->p_HdlcFrame) RtkReleaseMemory(d->p_HdlcFrame);
    RtkReleaseMemory(d);
  }
  // The tail would otherwise still point to a released entry.
  c->p_DnStatusMsgWr = nullptr;
}

void fax2_07FlushUp() {
  while (p_fax != nullptr && p_fax->p_UpMsgRd != nullptr) fax9_11NextMsg();
}
