// Dual-port RAM stand-in and the master-processor model.
#include "hostdpram.h"

#include <algorithm>

#include <cstring>

#include "hostbus.h"
#include "hostcpu.h"
#include "hostkeypad.h"

namespace {

// Map (byte offsets).
// The master's fields of the shared security record.
constexpr u16 SEC_MASTER = 208 + 20;
// The start type of the shared L1 record.
constexpr u16 SH_START_TYPE = 288 + 26;
// The regions lie end to end: each format queue is 32 + 480 = 512 bytes (4 to 516, 3584 to 4096),
// each raw queue 4 + 3064 = 3068 (516 to 3584, 4096 to 7164). The master writes the RXQ pair and
// reads the TXQ pair, so moving one offset shifts everything behind it.
constexpr u16 MAGIC = 0, ACCESS = 2, FMT_RXQ = 4, RAW_RXQ = 516, FMT_TXQ = 3584, RAW_TXQ = 4096, SHARE = 7164,
              SET_INTR = 8188, GET_INTR = 8190;
// FQ_A_IN and FQ_A_OUT each start six 16-bit index copies (8 to 19 and 20 to 31), which is why the
// format buffer begins at 32.
constexpr u16 FQ_IN = 0, FQ_OUT = 2, FQ_A_IN = 8, FQ_A_OUT = 20, FQ_BUF = 32, RQ_IN = 0, RQ_OUT = 2, RQ_BUF = 4;
constexpr u16 RAW_RING = 3064, FMT_RING = 480;
constexpr u8 FLAG = 0x7E, ESC = 0x7D;

u8 g_Area[HOSTDPRAM_SIZE];

void DefaultRaise() {
  hostkeypad_RaiseLines(HOSTDPRAM_EXT3_PENDING);
  hostcpu_RaiseLine(HOSTDPRAM_LINE);
}
t_hostdpram_Raise g_Raise = DefaultRaise;

const t_hostbus_Device kDevice = {"dpram", hostdpram_Read8, hostdpram_Write8, nullptr, nullptr,
                                  hostdpram_Reset, nullptr, nullptr};

// get_intr holds a single word, so replies wait here and go out one at a time; written together,
// the later would overwrite the earlier.
std::vector<u16> g_Outbox;  // the master's words, one per latency
bool g_OutboxScheduled = false;

void OutboxEvent(void*) {
  g_OutboxScheduled = false;
  // An event that fires after a reset has emptied the outbox finds nothing and ends here.
  if (g_Outbox.empty()) return;
  const u16 w = g_Outbox.front();
  g_Outbox.erase(g_Outbox.begin());
  hostdpram_Poke16(GET_INTR, w);
  g_Raise();
  if (!g_Outbox.empty()) {
    g_OutboxScheduled = true;
    hostcpu_ScheduleIn(HOSTDPRAM_LATENCY_NS, OutboxEvent, nullptr);
  }
}

// Only the first word schedules an event; OutboxEvent then reschedules itself until the outbox is
// empty.
void Queue(u16 w) {
  g_Outbox.push_back(w);
  if (!g_OutboxScheduled) {
    g_OutboxScheduled = true;
    hostcpu_ScheduleIn(HOSTDPRAM_LATENCY_NS, OutboxEvent, nullptr);
  }
}

void ReactEvent(void*) { hostdpram::TheMaster().React(); }

}  // namespace

// The outbox lives outside the Master object, so it has to be cleared here beside the master's own
// reset.
void hostdpram_Reset() {
  std::memset(g_Area, 0, sizeof g_Area);
  g_Outbox.clear();
  g_OutboxScheduled = false;
  hostdpram::TheMaster().Reset();
}

bool hostdpram_AttachBus() { return hostbus_Attach(&kDevice, HOSTDPRAM_BASE, HOSTDPRAM_BASE + HOSTDPRAM_SIZE - 1); }

u8 hostdpram_Read8(u32 vp_Address) { return g_Area[(vp_Address - HOSTDPRAM_BASE) % HOSTDPRAM_SIZE]; }

void hostdpram_Write8(u32 vp_Address, u8 vp_Value) {
  const u16 vl_Offset = static_cast<u16>((vp_Address - HOSTDPRAM_BASE) % HOSTDPRAM_SIZE);
  g_Area[vl_Offset] = vp_Value;
  // Only the high byte triggers the master, and the whole word is read at that moment, so the low
  // byte at 8189 must already be in place.
  if (vl_Offset == SET_INTR) hostdpram::TheMaster().OnSlaveWord(hostdpram_Peek16(SET_INTR));
}

u8 hostdpram_Peek(u16 vp_Offset) { return g_Area[vp_Offset % HOSTDPRAM_SIZE]; }
void hostdpram_Poke(u16 vp_Offset, u8 vp_Value) { g_Area[vp_Offset % HOSTDPRAM_SIZE] = vp_Value; }
u16 hostdpram_Peek16(u16 vp_Offset) {
  return static_cast<u16>(hostdpram_Peek(vp_Offset) << 8 | hostdpram_Peek(static_cast<u16>(vp_Offset + 1)));
}
// Pokes go straight to the area and bypass hostdpram_Write8, so poking set_intr does not wake the
// master.
void hostdpram_Poke16(u16 vp_Offset, u16 vp_Value) {
  hostdpram_Poke(static_cast<u16>(vp_Offset + 1), static_cast<u8>(vp_Value));
  hostdpram_Poke(vp_Offset, static_cast<u8>(vp_Value >> 8));
}

// A null hook restores the default raise.
void hostdpram_SetRaise(t_hostdpram_Raise pp_Raise) { g_Raise = pp_Raise ? pp_Raise : DefaultRaise; }

namespace hostdpram {

Master& TheMaster() {
  static Master s_Master;
  return s_Master;
}

// Everything but the log returns to its initial value, including behaviour switches, the security
// record and blocked numbers, so set those after a reset.
void Master::Reset() {
  FILE* log = log_;
  *this = Master();
  log_ = log;
}

// Clears the queue headers in the area but not in_, out_ and the emergency indices; both sides
// agree only if those are still 0, as after Reset. Ring contents and the rest of the share area
// stay as they are.
void Master::Boot() {
  for (u16 o = FMT_RXQ; o < FMT_RXQ + FQ_BUF; ++o) hostdpram_Poke(o, 0);
  for (u16 o = FMT_TXQ; o < FMT_TXQ + FQ_BUF; ++o) hostdpram_Poke(o, 0);
  hostdpram_Poke16(RAW_RXQ + RQ_IN, 0);
  hostdpram_Poke16(RAW_RXQ + RQ_OUT, 0);
  hostdpram_Poke16(RAW_TXQ + RQ_IN, 0);
  hostdpram_Poke16(RAW_TXQ + RQ_OUT, 0);
  hostdpram_Poke16(MAGIC, no_magic_ ? 0 : 0x55AA);
  hostdpram_Poke16(ACCESS, no_magic_ ? 0 : 1);
  for (u16 i = 0; i < sizeof security_; ++i) hostdpram_Poke(static_cast<u16>(SHARE + SEC_MASTER + i), security_[i]);
  booted_ = true;
}

namespace {
const char* CommandName(u16 code) {
  static const char* const k_Names[16] = {"", "init request", "init done", "alive request", "alive response",
                                          "SIM number ready", "", "", "", "fatal cause", "", "", "", "", "", ""};
  return k_Names[code & 0x0F];
}
}  // namespace

void Master::LogCommand(const char* who, u16 word) {
  // A command word has both bits 7 and 6 set; data words such as 0x84 or 0x91 are not logged.
  if (log_ == nullptr || (word & 0xC0) != 0xC0) return;
  std::fprintf(log_, "%s command %u %s (0x%02X)\n", who, word & 0x0Fu, CommandName(word), word);
  std::fflush(log_);
}

// Words that arrive before Boot are recorded in words_ but never handled. Later ones collect in
// queue_, and one scheduled reaction takes all that have gathered by then.
void Master::OnSlaveWord(u16 word) {
  words_.push_back(word);
  LogCommand("slave", word);
  if (!booted_) return;
  // The mask ignores bits 4 and 5, so 0xD3 counts as an alive request just like 0xC3. The count
  // rises even while the master is silent.
  if ((word & 0xCF) == 0xC3) ++alive_requests_;
  queue_.push_back(word);
  if (!reaction_scheduled_) {
    reaction_scheduled_ = true;
    hostcpu_ScheduleIn(HOSTDPRAM_LATENCY_NS, ReactEvent, nullptr);
  }
}

// Handles commands first, then drains the slave's ring, then pumps its own bytes. Command replies
// therefore enter the outbox ahead of the data word, and the blocked-number frames queued by the
// handshake leave in the same reaction.
void Master::React() {
  reaction_scheduled_ = false;
  std::vector<u16> words;
  // Taking the whole queue first leaves words that arrive from now on to the next reaction. A
  // silent master still discards what it took.
  words.swap(queue_);
  if (silent_) return;
  bool ack = false;
  for (u16 w : words) {
    if ((w & 0x80) == 0) continue;
    if (w & 0x40) {
      switch (w & 0x0F) {
        case 1:
          initialised_ = true;
          Queue(0xC2);
          LogCommand("master", 0xC2);
          for (const std::vector<u8>& b : blocked_) SendIpc(3081, b);
          break;
        case 3:
          if (answer_alive_) {
            Queue(0xC4);
            LogCommand("master", 0xC4);
          }
          break;
        case 9:
          // The cause is read from the share area when the reaction runs, not when the word
          // arrived.
          causes_.push_back(Shared32(308));
          break;
        default:
          break;
      }
      continue;
    }
  }
  // The master reads its ring whenever the slave wakes it.
  if (!withhold_acks_ && Drain()) ack = true;
  u16 bits = ack ? 0x04 : 0;
  // Measured after Drain, whose message handling may itself add replies to pending_; from here
  // only Pump changes the size, so a difference means bytes entered the ring.
  const size_t before = pending_.size();
  Pump();
  if (pending_.size() != before) bits |= pending_.empty() ? 0x01 : 0x11;
  // Acknowledgement and data share one word: 0x84 for an acknowledgement alone, 0x85 when all
  // pending bytes also went out, 0x95 when some still wait.
  if (bits) Queue(static_cast<u16>(0x80 | bits));
}

u16 Master::SlaveConsumer() const { return hostdpram_Peek16(RAW_RXQ + RQ_OUT); }

// Must run after the bytes are in the ring, since the new index is what tells the slave they are
// there.
void Master::Publish(u16 in) {
  for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(FMT_RXQ + FQ_A_IN + 2 * i), in);
  hostdpram_Poke16(FMT_RXQ + FQ_IN, in);
  hostdpram_Poke16(RAW_RXQ + RQ_IN, in);
}

// Moves as many pending bytes as fit, without regard to frame borders, so a long frame may cross
// in several pumps. Before Boot the bytes simply stay pending.
void Master::Pump() {
  if (pending_.empty() || !booted_) return;
  const u16 c = SlaveConsumer() % RAW_RING;
  // One slot stays free so that a full ring differs from an empty one. With c = 0 and in_ = 0 the
  // room is 3063; with c = 10 and in_ = 9 it is 3064 % 3064 = 0.
  u16 room = static_cast<u16>((c + RAW_RING - in_ - 1) % RAW_RING);
  size_t n = 0;
  while (n < pending_.size() && room > 0) {
    hostdpram_Poke(static_cast<u16>(RAW_RXQ + RQ_BUF + in_), pending_[n++]);
    in_ = static_cast<u16>((in_ + 1) % RAW_RING);
    --room;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(n));
  if (n) Publish(in_);
}

// Acts at once rather than through the outbox, and does not look at the silent or withhold
// switches. The flush sends replies that the drained messages produced.
void Master::Poll() {
  if (!Drain()) return;
  RaiseWord(0x84);
  Flush();
}

void Master::Flush() {
  const size_t before = pending_.size();
  Pump();
  if (pending_.size() != before) RaiseWord(pending_.empty() ? 0x81 : 0x91);
}

// ---- Blocks and blocked numbers ---------------------------------------------

namespace {
// A block frame body is a 2-byte frame number, 2048 data bytes and a 2-byte count of those in use:
// 2052 in all.
constexpr u16 k_Frame = 2048, k_FrameBody = 2052;
u16 Be16At(const std::vector<u8>& b, size_t at) { return static_cast<u16>(b[at] << 8 | b[at + 1]); }
}  // namespace

// An IPC message after the 12-byte header, framed for the next pump.
void Master::SendIpc(u16 code, const std::vector<u8>& body) {
  std::vector<u8> ipc(12, 0);
  ipc.insert(ipc.end(), body.begin(), body.end());
  if (ipc.size() < 16) ipc.resize(16);
  ipc[6] = static_cast<u8>(code >> 8), ipc[7] = static_cast<u8>(code);
  const u16 len = static_cast<u16>(ipc.size() + 4);
  std::vector<u8> msg = {static_cast<u8>(len >> 8), static_cast<u8>(len), 2, 0};
  msg.insert(msg.end(), ipc.begin(), ipc.end());
  Frame(msg, &pending_);
}

// The body keeps its full size and the count tells how much is data: 5000 bytes go as frames of
// 2048, 2048 and 904. send_at_ must not exceed the data size.
void Master::SendFrame() {
  const u32 n = std::min<u32>(k_Frame, static_cast<u32>(send_data_.size()) - send_at_);
  std::vector<u8> body(k_FrameBody, 0);
  body[0] = static_cast<u8>(send_frame_ >> 8), body[1] = static_cast<u8>(send_frame_);
  std::copy(send_data_.begin() + send_at_, send_data_.begin() + send_at_ + n, body.begin() + 2);
  body[2050] = static_cast<u8>(n >> 8), body[2051] = static_cast<u8>(n);
  send_at_ += n;
  ++send_frame_;
  SendIpc(7007, body);
}

// Identity and size go into the share area before the message that makes the slave look for them.
void Master::StartBlock() {
  send_at_ = 0, send_frame_ = 0;
  SetShared32(356, send_id_);
  SetShared32(360, static_cast<u32>(send_data_.size()));
  SendIpc(7004, std::vector<u8>(12, 0));
}

// A transfer still under way is replaced, and its remaining data is dropped.
void Master::SendBlock(u32 id, std::vector<u8> data) {
  send_data_ = std::move(data);
  send_id_ = id;
  sending_ = true;
  sent_done_ = false;
  StartBlock();
  Flush();
}

void Master::SetBlocked(u8 index, bool flag, const std::string& name, const std::string& number) {
  // The copy limits keep a zero after each text: the name fills at most bytes 2 to 43 and the
  // number 45 to 66, leaving 44 and 67 clear. Calling twice with one index adds two entries, both
  // sent in order.
  std::vector<u8> b(68, 0);
  b[0] = flag ? 1 : 0;
  b[1] = index;
  std::copy_n(name.begin(), std::min<size_t>(name.size(), 42), b.begin() + 2);
  std::copy_n(number.begin(), std::min<size_t>(number.size(), 22), b.begin() + 45);
  blocked_.push_back(b);
}

void Master::OnMessage(const Message& m) {
  if (m.MainCmd() != 2 || m.bytes.size() < 16) return;
  switch (m.IpcCode()) {
    case 7005:  // the slave takes our block
      if (sending_) {
        send_at_ = 0, send_frame_ = 0;
        SendFrame();
      }
      break;
    case 7008:
      // Once all data is out a further 7008 sends nothing; the transfer ends on 7003.
      if (sending_ && send_at_ < send_data_.size()) SendFrame();
      break;
    case 7009:
      if (sending_) StartBlock();
      break;
    case 7003:
      if (sending_) sending_ = false, sent_done_ = true;
      break;
    case 7004:  // the slave's block
      if (!block_receiver_) break;
      receiving_ = true;
      // A new start discards whatever was collected of an unfinished block.
      recv_ = {Shared32(356), {}};
      recv_size_ = Shared32(360);
      SendIpc(7005, {});
      break;
    case 7007: {
      // 4 link bytes, a 12-byte header and the 2052-byte body make 2068. The count therefore lies
      // at 4 + 12 + 2050 and the data at 4 + 12 + 2; the count is capped at 2048 so the copy stays
      // inside the message.
      if (!receiving_ || m.bytes.size() < 4 + 2064) break;
      const u16 n = std::min<u16>(Be16At(m.bytes, 4 + 2062), k_Frame);
      recv_.data.insert(recv_.data.end(), m.bytes.begin() + 4 + 14, m.bytes.begin() + 4 + 14 + n);
      if (recv_.data.size() < recv_size_) {
        SendIpc(7008, {});
      } else {
        receiving_ = false;
        blocks_.push_back(recv_);
        SendIpc(7003, {});
      }
      break;
    }
    default:
      break;
  }
}

// Empties the slave's ring into stream_, hands the space back through the out indices, then
// parses. Returns true if bytes were taken, even when they do not yet complete a frame.
bool Master::Drain() {
  const u16 p = hostdpram_Peek16(RAW_TXQ + RQ_IN) % RAW_RING;
  if (out_ == p) return false;
  while (out_ != p) {
    stream_.push_back(hostdpram_Peek(static_cast<u16>(RAW_TXQ + RQ_BUF + out_)));
    out_ = static_cast<u16>((out_ + 1) % RAW_RING);
  }
  for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(FMT_TXQ + FQ_A_OUT + 2 * i), out_);
  hostdpram_Poke16(FMT_TXQ + FQ_OUT, out_);
  hostdpram_Poke16(RAW_TXQ + RQ_OUT, out_);
  ParseStream(&stream_, &received_, &expected_);
  return true;
}

// Takes complete frames out of the stream and leaves an unfinished one for the next call. Repeated
// flags count as one opening flag, and bytes before the first flag are dropped.
void Master::ParseStream(std::vector<u8>* stream, std::vector<Message>* into, u8* expected) {
  std::vector<u8>& s = *stream;
  size_t pos = 0;
  for (;;) {
    while (pos < s.size() && s[pos] != FLAG) ++pos;
    while (pos + 1 < s.size() && s[pos + 1] == FLAG) ++pos;
    size_t end = pos + 1;
    while (end < s.size() && s[end] != FLAG) ++end;
    if (pos >= s.size() || end >= s.size()) break;
    std::vector<u8> dec;
    bool bad = false;
    for (size_t i = pos + 1; i < end; ++i) {
      u8 c = s[i];
      if (c == ESC) {
        // Only 0x5D and 0x5E may follow the escape, standing for 0x7D and 0x7E; anything else, or
        // an escape right before the closing flag, spoils the frame.
        if (i + 1 >= end || (s[i + 1] != 0x5D && s[i + 1] != 0x5E)) {
          bad = true;
          break;
        }
        c = static_cast<u8>(s[++i] ^ 0x20);
      }
      dec.push_back(c);
    }
    pos = end + 1;
    u8 sum = 0;
    // The last byte is the sum, modulo 256, of all bytes before it, sequence byte included.
    for (size_t i = 0; i + 1 < dec.size(); ++i) sum = static_cast<u8>(sum + dec[i]);
    if (bad || dec.size() < 2 || sum != dec.back()) {
      ++bad_frames_;
      continue;
    }
    // A wrong sequence number is counted but the message is still accepted and the expectation
    // follows it: expecting 5 and getting 7 adds one and then expects 8. A damaged frame does not
    // advance the expectation, so the next good one is counted too.
    if (dec[0] != *expected) ++bad_frames_;
    *expected = static_cast<u8>(dec[0] + 1);
    Message m{dec[0], std::vector<u8>(dec.begin() + 1, dec.end() - 1)};
    if (log_) {
      std::fprintf(log_, "IPC %u main %u len %zu:", m.MainCmd() == 2 ? m.IpcCode() : 0u, m.MainCmd(), m.bytes.size());
      for (u8 b : m.bytes) std::fprintf(log_, " %02X", b);
      std::fprintf(log_, "\n");
      std::fflush(log_);
    }
    // Only the normal pass drives the block protocol; emergency messages are just returned to the
    // caller.
    if (into == &received_) OnMessage(m);
    into->push_back(std::move(m));
  }
  s.erase(s.begin(), s.begin() + static_cast<long>(pos < s.size() ? pos : s.size()));
}

void Master::Frame(const std::vector<u8>& msg, std::vector<u8>* out) {
  // The number wraps at 256. From 0 the first frame is 1, or 3 when a skip of 2 is set; a skip
  // serves one frame.
  seq_ = static_cast<u8>(seq_ + 1 + skip_);
  skip_ = 0;
  std::vector<u8> body;
  body.push_back(seq_);
  body.insert(body.end(), msg.begin(), msg.end());
  u8 sum = 0;
  for (u8 b : body) sum = static_cast<u8>(sum + b);
  body.push_back(sum);
  std::vector<u8> esc;
  for (u8 b : body) {
    if (b == FLAG || b == ESC) {
      esc.push_back(ESC);
      esc.push_back(static_cast<u8>(b ^ 0x20));
    } else {
      esc.push_back(b);
    }
  }
  // The damage comes after checksum and escaping, so the receiver sees it as a line error. An
  // index past the end changes nothing, yet the request is used up either way.
  if (corrupt_ && corrupt_index_ < esc.size()) esc[corrupt_index_] ^= corrupt_mask_;
  corrupt_ = false;
  out->push_back(FLAG);
  out->insert(out->end(), esc.begin(), esc.end());
  out->push_back(FLAG);
}

void Master::Send(const std::vector<u8>& msg) {
  Frame(msg, &pending_);
  // Measured after framing, so a difference shows that Pump moved bytes; with a full ring or
  // before Boot no word is raised.
  const size_t before = pending_.size();
  Pump();
  if (pending_.size() != before) RaiseWord(pending_.empty() ? 0x81 : 0x91);
}

void Master::SendRaw(const std::vector<u8>& bytes) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  const size_t before = pending_.size();
  Pump();
  if (pending_.size() != before) RaiseWord(pending_.empty() ? 0x81 : 0x91);
}

namespace {
std::vector<u8> TestMessage(u8 sub, const std::string& text) {
  std::vector<u8> m(250, 0);
  m[0] = 0;
  m[1] = 250;
  m[2] = 1;
  m[3] = sub;
  // Text is cut at 246 bytes, the room left after the four link bytes; shorter text is followed by
  // zeros.
  std::memcpy(m.data() + 4, text.data(), text.size() < 246 ? text.size() : 246);
  return m;
}
}  // namespace

void Master::SendTest(u8 sub, const std::string& text) { Send(TestMessage(sub, text)); }

void Master::SendEmergencyTest(u8 sub) {
  std::vector<u8> frame;
  // Frame numbers with seq_, so the emergency pass lends it its own counter and restores the
  // normal one afterwards. Pending corruption or skip requests apply to this frame as well.
  const u8 keep = seq_;
  seq_ = em_seq_;
  Frame(TestMessage(sub, "Tx::I'm sending the single test msg to you"), &frame);
  em_seq_ = seq_;
  seq_ = keep;
  for (u8 b : frame) {
    hostdpram_Poke(static_cast<u16>(FMT_RXQ + FQ_BUF + em_in_), b);
    em_in_ = static_cast<u16>((em_in_ + 1) % FMT_RING);
  }
  // The emergency pass uses the primary header words as its indices.
  hostdpram_Poke16(FMT_RXQ + FQ_IN, em_in_);
  // Drain writes the normal pass's index into this same word, so the emergency index is put back
  // before the slave uses it.
  hostdpram_Poke16(FMT_TXQ + FQ_OUT, em_out_);
}

std::vector<Message> Master::DrainEmergency() {
  const u16 p = hostdpram_Peek16(FMT_TXQ + FQ_IN) % FMT_RING;
  while (em_out_ != p) {
    em_stream_.push_back(hostdpram_Peek(static_cast<u16>(FMT_TXQ + FQ_BUF + em_out_)));
    em_out_ = static_cast<u16>((em_out_ + 1) % FMT_RING);
  }
  hostdpram_Poke16(FMT_TXQ + FQ_OUT, em_out_);
  std::vector<Message> got;
  // Parsed with its own stream and expected number, so the two passes do not disturb each other's
  // sequence check.
  ParseStream(&em_stream_, &got, &em_expected_);
  return got;
}

void Master::SendCause(u32 cause) {
  // The cause must be in place before the word is raised, because the slave may read it at once.
  SetShared32(308, cause);
  RaiseWord(0xC9);
}

// Writes get_intr immediately, without the outbox or its latency, replacing any word still there.
void Master::RaiseWord(u16 word) {
  LogCommand("master", word);
  hostdpram_Poke16(GET_INTR, word);
  g_Raise();
}

std::vector<Message> Master::TakeReceived() {
  std::vector<Message> r;
  r.swap(received_);
  return r;
}

u8 Master::Shared8(u16 offset) const { return hostdpram_Peek(static_cast<u16>(SHARE + offset)); }
u16 Master::Shared16(u16 offset) const { return hostdpram_Peek16(static_cast<u16>(SHARE + offset)); }
u32 Master::Shared32(u16 offset) const {
  return static_cast<u32>(Shared16(offset)) << 16 | Shared16(static_cast<u16>(offset + 2));
}
std::vector<u8> Master::SharedBytes(u16 offset, u16 len) const {
  std::vector<u8> v;
  for (u16 i = 0; i < len; ++i) v.push_back(Shared8(static_cast<u16>(offset + i)));
  return v;
}
// Stops at the first zero byte or after len bytes, so unterminated text is also bounded.
std::string Master::SharedText(u16 offset, u16 len) const {
  std::string s;
  for (u16 i = 0; i < len && Shared8(static_cast<u16>(offset + i)); ++i)
    s.push_back(static_cast<char>(Shared8(static_cast<u16>(offset + i))));
  return s;
}
void Master::SetStartType(u8 type) { SetShared8(SH_START_TYPE, type); }

void Master::SetShared8(u16 offset, u8 value) { hostdpram_Poke(static_cast<u16>(SHARE + offset), value); }
void Master::SetShared16(u16 offset, u16 value) { hostdpram_Poke16(static_cast<u16>(SHARE + offset), value); }
void Master::SetShared32(u16 offset, u32 value) {
  SetShared16(offset, static_cast<u16>(value >> 16));
  SetShared16(static_cast<u16>(offset + 2), static_cast<u16>(value));
}

}  // namespace hostdpram
