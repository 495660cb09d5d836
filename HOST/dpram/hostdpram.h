// Stand-in for the 8 KB dual-port RAM and the master processor behind it.
//
// The area: 8192 bytes on the register bus at HOSTDPRAM_BASE, byte access
// (the bus derives words, high byte at the even address). Writing the high
// byte of set_intr (offset 8188, the slave writes it last) hands the word to
// the master. The master raises the slave's interrupt by writing get_intr
// (8190) and calling the raise hook: by default bit 7 of the external-line
// word 0xFFFF8402 (external interrupt 3) and processor line 0.
//
// The master model speaks the link as the slave expects it (framing with a
// sequence byte and checksum, 0x7D/0x7E escapes, the raw rings with their
// six index copies): it prepares the area (magic, access enable, every
// queue header cleared), answers the init request with command 2 and alive
// requests with command 4, drains the slave's raw ring and acknowledges
// (0x84), writes its own frames (sequence from 1) and raises 0x81 (0x91
// while bytes wait for room), reads and writes shared fields. On demand:
// a corrupted byte, a skipped sequence number, withheld acknowledgements,
// silence, no magic, command 9 with a cause. It reacts HOSTDPRAM_LATENCY_NS
// after each word of the slave, on the processor's virtual clock.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rtkgener.h"

enum : u32 { HOSTDPRAM_BASE = 0x04000000u, HOSTDPRAM_SIZE = 8192, HOSTDPRAM_LATENCY_NS = 10000 };
enum : u32 { HOSTDPRAM_EXT_LINES = 0xFFFF8402u };
enum : u8 { HOSTDPRAM_LINE = 0 };
enum : u16 { HOSTDPRAM_EXT3_PENDING = 0x0080 };

// Power-on: the area zeroed, the master reset (not booted).
void hostdpram_Reset();
bool hostdpram_AttachBus();
u8 hostdpram_Read8(u32 vp_Address);
void hostdpram_Write8(u32 vp_Address, u8 vp_Value);

// Direct view of the area (offsets 0..8191), for tests and the master.
u8 hostdpram_Peek(u16 vp_Offset);
void hostdpram_Poke(u16 vp_Offset, u8 vp_Value);
u16 hostdpram_Peek16(u16 vp_Offset);  // big-endian
void hostdpram_Poke16(u16 vp_Offset, u16 vp_Value);

// How the master's word reaches the slave (default above).
typedef void (*t_hostdpram_Raise)();
void hostdpram_SetRaise(t_hostdpram_Raise pp_Raise);

namespace hostdpram {

// A link message the slave sent (its bytes from Len on, as on the wire).
struct Message {
  u8 seq;
  std::vector<u8> bytes;
  u16 Len() const { return bytes.size() >= 2 ? static_cast<u16>(bytes[0] << 8 | bytes[1]) : 0; }
  u8 MainCmd() const { return bytes.size() > 2 ? bytes[2] : 0; }
  u8 SubCmd() const { return bytes.size() > 3 ? bytes[3] : 0; }
  // IPC operation code of an MMI message (0 when too short).
  u16 IpcCode() const { return bytes.size() >= 12 ? static_cast<u16>(bytes[10] << 8 | bytes[11]) : 0; }
};

class Master {
 public:
  // Prepares the area (magic and access enable unless NoMagic, headers
  // cleared) and starts listening to the slave.
  void Boot();
  bool Booted() const { return booted_; }
  // The init handshake was answered (command 2 sent).
  bool Initialised() const { return initialised_; }

  // The master's fields of the shared security record (share 228-231:
  // phone-lock status, PIN1 status, PUK1 status, check-end sent), written
  // at each boot. By default a master without codes to ask: its check is
  // over (0, 0, 0, 1).
  void SetSecurityRecord(u8 phone_lock, u8 pin1, u8 puk1, u8 check_end) {
    security_[0] = phone_lock, security_[1] = pin1, security_[2] = puk1, security_[3] = check_end;
  }

  // The start type the master chose (share 314, read by the slave at its
  // start), written now: 0 after a power-on; 0x41 when the power chip's
  // alarm switched the handset on.
  void SetStartType(u8 type);

  // Behaviour.
  void SetNoMagic(bool on) { no_magic_ = on; }
  void SetSilent(bool on) { silent_ = on; }                 // answers nothing, drains nothing
  void SetWithholdAcks(bool on) { withhold_acks_ = on; }    // leaves the slave's ring full
  void SetAnswerAlive(bool on) { answer_alive_ = on; }

  // Sends a link message on the normal pass (its bytes from Len on).
  void Send(const std::vector<u8>& msg);
  // A test message (250 bytes, sub-command, text) on the normal pass.
  void SendTest(u8 sub, const std::string& text = "");
  // A test message into the emergency ring (format queue), without an
  // interrupt: the slave reads the emergency pass only on its own event.
  void SendEmergencyTest(u8 sub);
  // The emergency frames the slave wrote, taken now.
  std::vector<Message> DrainEmergency();
  // Sends raw bytes into the normal ring as they stand (no framing).
  void SendRaw(const std::vector<u8>& bytes);
  // The next frame: byte vp_Index of its escaped body (after the opening
  // flag) XORed with vp_Mask.
  void CorruptNext(u16 index, u8 mask) {
    corrupt_index_ = index;
    corrupt_mask_ = mask;
    corrupt_ = true;
  }
  // The next frame's sequence number jumps by n more.
  void SkipSequence(u8 n) { skip_ = n; }
  // Command 9: the cause at share 308, then the word.
  void SendCause(u32 cause);
  // Reads the slave's ring now and acknowledges (0x84) what it took.
  void Poll();
  // Any word in get_intr, raised.
  void RaiseWord(u16 word);

  // What the slave sent.
  const std::vector<Message>& Received() const { return received_; }
  std::vector<Message> TakeReceived();
  // The slave's interrupt words, in order.
  const std::vector<u16>& Words() const { return words_; }
  // Causes the slave reported with command 9.
  const std::vector<u32>& Causes() const { return causes_; }
  u32 AliveRequests() const { return alive_requests_; }
  // Frames of the slave the master found damaged (escape, checksum, sequence).
  u32 BadFrames() const { return bad_frames_; }

  // Shared record (offsets from the start of the share area).
  u8 Shared8(u16 offset) const;
  u16 Shared16(u16 offset) const;
  u32 Shared32(u16 offset) const;
  std::vector<u8> SharedBytes(u16 offset, u16 len) const;
  std::string SharedText(u16 offset, u16 len) const;
  void SetShared8(u16 offset, u8 value);
  void SetShared16(u16 offset, u16 value);
  void SetShared32(u16 offset, u32 value);

  // Blocks (IPC codes 7001-7009, 2048-byte frames, identity and size at
  // share 356 and 360). Sending: the start 7004, frame 0 on the slave's
  // 7005, the next frame on each 7008, all again on 7009; done on 7003.
  // Receiving, when on: 7005 to the slave's 7004, 7008 to each frame but
  // the last, 7003 once the announced size is in (the block is kept).
  struct Block {
    u32 id;
    std::vector<u8> data;
  };
  void SendBlock(u32 id, std::vector<u8> data);
  bool BlockSent() const { return sent_done_; }
  void SetBlockReceiver(bool on) { block_receiver_ = on; }
  const std::vector<Block>& Blocks() const { return blocks_; }
  // Blocked numbers of the SMS filter: entry index (0-9), flag, name and
  // number, sent (3081) after each handshake (set them between the power-on
  // and the handshake).
  void SetBlocked(u8 index, bool flag, const std::string& name, const std::string& number);

  // Every message the slave sends, one line each (IPC code, link command,
  // length, hex), and the command words of both sides.
  void SetLog(FILE* file) { log_ = file; }

  // Called by the area on the slave's word; the reaction follows later.
  void OnSlaveWord(u16 word);
  void React();
  void Reset();

 private:
  bool Drain();
  void Pump();
  void Publish(u16 in);
  u16 SlaveConsumer() const;
  void Frame(const std::vector<u8>& msg, std::vector<u8>* out);
  void LogCommand(const char* who, u16 word);
  void ParseStream(std::vector<u8>* stream, std::vector<Message>* into, u8* expected);
  void OnMessage(const Message& m);
  void SendIpc(u16 code, const std::vector<u8>& body);
  void SendFrame();
  void StartBlock();
  void Flush();

  u8 security_[4] = {0, 0, 0, 1};
  bool booted_ = false, initialised_ = false, no_magic_ = false, silent_ = false, withhold_acks_ = false;
  bool answer_alive_ = true, corrupt_ = false;
  u16 corrupt_index_ = 0;
  u8 corrupt_mask_ = 0, skip_ = 0, seq_ = 0, em_seq_ = 0, expected_ = 1, em_expected_ = 1;
  u16 in_ = 0, out_ = 0, em_in_ = 0, em_out_ = 0;
  std::vector<u8> pending_, stream_, em_stream_;
  std::vector<u16> queue_;  // slave words not yet handled
  std::vector<Message> received_;
  std::vector<u16> words_;
  std::vector<u32> causes_;
  u32 alive_requests_ = 0, bad_frames_ = 0;
  bool reaction_scheduled_ = false;
  FILE* log_ = nullptr;
  // Blocks.
  std::vector<u8> send_data_;
  u32 send_id_ = 0, send_at_ = 0;
  u16 send_frame_ = 0;
  bool sending_ = false, sent_done_ = false, block_receiver_ = false, receiving_ = false;
  Block recv_{};
  u32 recv_size_ = 0;
  std::vector<Block> blocks_;
  std::vector<std::vector<u8>> blocked_;  // 3081 bodies
};

// The one master of the area.
Master& TheMaster();

// The length on the link of an IPC code of the SMS, network, system,
// bulk-transfer and services families (0: not one the master knows).
u16 LinkLength(u16 code);

}  // namespace hostdpram
