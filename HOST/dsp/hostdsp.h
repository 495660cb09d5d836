// DSP stand-in: the host port with a scripted peer, and the audio side: it takes the
// serial-control blocks and memory-write jobs that layer 1 hands over each
// frame, records them, and answers read-back blocks with converter values.
//
// Serial-control block: {0x0200 + n + 4, job word, 3 x (n / 2), n / 2, n
// half-words of words, high half first}; read-back block: {0x0208, tag, 6,
// 0x8002, read word, 0x0EA00009} (the fourth half-word tells a
// read-back from a two-word write block). Memory-write job: {0x0100 + length, job
// word, 0x00BC, address, 0, count, count values}. The serial words of the
// write blocks and of serial-word messages are also kept per chip, by bits
// 23-20 of the chip's word: 6 the transceiver, 0xA the codec.
//
// Violations are answered as the program does: the list or message is not
// taken at all, the fault is counted, and the fatal message {0xFF03, job
// word or 0, code} waits at the port (the firmware reports it as General
// Defense 0x19000400 | code). Codes:
//   1 job list: a job running past the list, no end-of-list word, words behind it
//   2 job list longer than 235 words
//   3 a job that does not fit its family's layout (in a list or immediate)
//   4 ramp slot: the ramp job {0x3106, ., 0x8004} not at the list's head
//     (or behind an allocation 0x8010, or the factory test's 0x801C), or
//     the packet control job {0x3104, ., 0x8008} not right behind it
//   5 SCI list longer than 47 words
//   6 an SCI block that does not follow its form
//   7 a host-port message the program does not take
//   8 an LLC job whose parameter area or frame lies outside the program's
//     memory, or whose lengths do not fit the frame
// Boot-time faults are only counted and logged.
//
// Host port (register bus):
//   0xFFFF8303 status (8 bits): bit 0 the port takes a word (always),
//              bit 1 a word from the DSP waits; bits 2-7 keep what was
//              written.
//   0xFFFF8306 next word from the DSP (16 bits, read; 0 when none).
//   0xFFFF830A next word to the DSP (16 bits, write).
// A message to the DSP starts with its length in words (itself included).
// The buffer message {5, 6, count << 3 | kind, address high, address low}
// hands over count half-words at that 32-bit address: kind 1 a serial-
// control list, 0 a job list. A job list is a run of jobs {code << 8 |
// length, job word, ...} closed by the end-of-list word 0x2101; each job
// is checked against its family's layout, recorded, and acknowledged
// ({0x8103, job word, word 2}) when its job word asks (bits 7-5 = 5); the
// boot job 0x00A8 is acknowledged with the program's version as a fourth
// word, and the version routine {0x4108, job word, 0xB443, 2, 0xF158, ...}
// is answered with {0xC005, 2, 0x1004, 0xF158, version}. Also taken: the serial-word message {4, 4, high, low}, the sleep
// message {2, 2} and an immediate job {n + 1, the job's n words}. Anything
// else is a violation (code 7). The answer of a read-back block waits at the port as the
// read-back message {0x8204, tag, a, b}: (a << 16 | b) is the value read
// << 8, the read word's field (bits 15-12) << 4, and 9. The data-word
// write message {4, 3, DSP address, value} is recorded.
//
// Boot: after hostdsp_Reset the program runs. Its reset line (bit 11 of
// the chip's register 0xFFFF840A, which the chip reports through
// hostdsp_GpioWritten) restarts the boot ROM and drops the radio jobs and
// results of the run before (hostdsp_RadioReset): status query 11 (answer
// 0x26), block write {1, address, count, words} of the 77-word loader at
// 0xDC00, execute {3, 0xDC00} (answer 0, 0xFFFF); the loader then takes
// 0x00FA, 0x0602 and the 3076 firmware words (answer 0, 0xFFFF) and halts.
// The next reset starts the firmware: the 954 ASI words, the status query,
// execute {3, 0}; the program runs and sends its reset message {0xFF03, 0,
// 1}. A running program also takes patches {0, 0, count, address, words}.
// Words out of this order are faults, named in the boot log.
//
// Scripted peer: tests queue the DSP's words (hostdsp_Queue), read every
// word written (hostdsp_Written), hold the port (bit 0 clear) or fall
// silent (bit 1 clear while words wait) for a number of status reads.
// Whenever words start to wait the DSP-result interrupt (source 13) is
// raised.
#pragma once

#include <string>
#include <vector>

#include "rtkgener.h"

struct t_hostdsp_Block {
  u16 v_JobWord;  // job word, or the tag of a read-back block
  bool v_ReadBack;
  std::vector<u32> a_Words;  // the read word and trailer of a read-back
};
struct t_hostdsp_Job {
  u16 v_JobWord;
  u16 v_Address;
  std::vector<u16> a_Values;
};
struct t_hostdsp_Result {
  u16 v_Tag;
  u16 v_Value;
};

enum : u32 { HOSTDSP_STATUS = 0xFFFF8303, HOSTDSP_READ = 0xFFFF8306, HOSTDSP_WRITE = 0xFFFF830A };
enum : u8 { HOSTDSP_TAKES = 0x01, HOSTDSP_WAITING = 0x02 };
enum : u16 { HOSTDSP_BUFFER_MSG = 6, HOSTDSP_DATA_MSG = 3, HOSTDSP_SERIAL_MSG = 4, HOSTDSP_SLEEP_MSG = 2,
             HOSTDSP_READBACK_MSG = 0x8204 };
enum : u16 { HOSTDSP_VERSION = 0x0C05, HOSTDSP_VERSION_JOB = 0x00A8, HOSTDSP_FATAL_MSG = 0xFF03 };
enum : u16 { HOSTDSP_FATAL_LIST = 1, HOSTDSP_FATAL_LIST_LENGTH, HOSTDSP_FATAL_LAYOUT, HOSTDSP_FATAL_RAMP,
             HOSTDSP_FATAL_SCI_LENGTH, HOSTDSP_FATAL_SCI, HOSTDSP_FATAL_MESSAGE, HOSTDSP_FATAL_LLC };
enum t_hostdsp_Chip : u8 { HOSTDSP_TRANSCEIVER, HOSTDSP_CODEC, HOSTDSP_CHIPS };
enum : u8 { HOSTDSP_RESULT_SOURCE = 13 };

void hostdsp_Reset();
// The host port (0xFFFF8300..0xFFFF830F) on the register bus; power-on
// and warm reset are hostdsp_Reset.
bool hostdsp_AttachBus();
u8 hostdsp_Read8(u32 vp_Address);
void hostdsp_Write8(u32 vp_Address, u8 vp_Value);
u16 hostdsp_Read16(u32 vp_Address);
void hostdsp_Write16(u32 vp_Address, u16 vp_Value);
// One frame's buffers, by their used length in half-words.
void hostdsp_TakeSerialControl(const u16* pp_Buffer, u32 vp_HalfWords);
void hostdsp_TakeCommands(const u16* pp_Buffer, u32 vp_HalfWords);

const std::vector<t_hostdsp_Block>& hostdsp_Blocks();
// Words of the write blocks, in order.
std::vector<u32> hostdsp_Words();
const std::vector<t_hostdsp_Job>& hostdsp_Jobs();  // memory-write jobs
// Every job of the job lists and immediate-job messages, in order; the
// number of job lists taken.
const std::vector<std::vector<u16>>& hostdsp_JobList();
u32 hostdsp_Lists();
const std::vector<u32>& hostdsp_SerialWords();  // serial-word messages
// Serial words sent to one chip (SCI write blocks and serial-word messages), in order.
const std::vector<u32>& hostdsp_ChipWords(t_hostdsp_Chip vp_Chip);
u32 hostdsp_Sleeps();
// The version the boot job's acknowledgement carries (0x0C05 at reset).
void hostdsp_SetVersion(u16 vp_Version);
void hostdsp_ClearRecords();
u32 hostdsp_Faults();
u16 hostdsp_LastFatal();  // code of the last fatal message (0: none)

// Value read back for converter channel 0..7 (read word field (channel + 6) & 0xF).
void hostdsp_SetConverter(u8 vp_Channel, u16 vp_Value);
u16 hostdsp_Converter(u8 vp_Channel);
// The battery behind the converter: channels 0 and 4 read its voltage, 2 its
// temperature (the thermistor between -20 and 60 degrees), as raw values of
// the calibration that the battery section holds by default; channels 1
// and 3 keep what was set (0 at reset). At reset: 3.9 V and 25 degrees.
void hostdsp_SetBattery(s32 vp_Microvolts, s32 vp_MicroDegrees);
u16 hostdsp_BatteryRaw(s32 vp_Microvolts);
u16 hostdsp_TemperatureRaw(s32 vp_MicroDegrees);
// The DSP's words, in order, behind those already waiting.
void hostdsp_Queue(const std::vector<u16>& pp_Words);
u32 hostdsp_Waiting();
// Every word written to the port since the last call, in order.
std::vector<u16> hostdsp_Written();
// Data-word writes {address, value}, in order.
struct t_hostdsp_DataWrite {
  u16 v_Address;
  u16 v_Value;
};
const std::vector<t_hostdsp_DataWrite>& hostdsp_DataWrites();
// The next vp_Reads status reads show the port busy (bit 0 clear) /
// no word waiting (bit 1 clear).
void hostdsp_HoldPort(u32 vp_Reads);
void hostdsp_FallSilent(u32 vp_Reads);
u32 hostdsp_StatusReads();

// Boot: the reset line's writes, the reset message the program sends,
// what happened (loader, firmware, reset, asi, running, faults), patches.
void hostdsp_GpioWritten(u16 vp_Old, u16 vp_New);
void hostdsp_SetResetMessage(const std::vector<u16>& pp_Words);
const std::vector<std::string>& hostdsp_BootLog();
u32 hostdsp_Patches();
bool hostdsp_Running();

// Answers of read-back blocks not yet read from the port, oldest first;
// false when none is left.
bool hostdsp_TakeResult(t_hostdsp_Result* pp_Result);

// Tone generator. The start job {0x4108, job word, 0xB43F, 8, 0xFFF6,
// count, address high, address low} plays the ring of count 16-word note
// descriptors at that address (ARM memory) in virtual time: each slot is
// read when it begins and sounds ack_tone (word 15, bits 14-0) x 20 ms;
// after a slot with bit 15 set the indication {0xC004, 7, 0x1002, 0}
// waits at the port; a slot of ack_tone 0 ends the tone with {0xC004, 7,
// 0x1001, 0}, as does the stop job {0x4104, job word, 0xB43F, 2}. Each
// slot's partial k (0..2) is cos and sin coefficients at words 3 + 4k and
// 4 + 4k, amplitude at word 6 + 4k; the audio is their sum at 8 kHz,
// rendered as virtual time passes (a stop cuts the sounding slot).
struct t_hostdsp_ToneSlot {
  u16 a_Words[16];
  u8 v_Slot;
};
bool hostdsp_TonePlaying();
u64 hostdsp_ToneStarts();
const std::vector<t_hostdsp_ToneSlot>& hostdsp_ToneSlots();  // as played
const std::vector<s16>& hostdsp_ToneAudio();
// Writes the tone audio from sample vp_From on as an 8 kHz mono 16-bit WAV
// file, after vp_Silence samples of silence; false when it cannot be written.
bool hostdsp_WriteToneWav(const std::string& vp_Path, size_t vp_From, size_t vp_Silence = 0);

// Audio loop. The start job {0x4105, job word, 0xB43F, 16, 0xFFF6} closes
// the loop, the stop job {0x4104, job word, 0xB43F, 4} opens it. The
// output runs at 8 kHz in virtual time from the moment the microphone
// input was set: while the loop is closed each sample is the input's at
// the codec's receive volume (register 4 of control 0xB9), or at its
// side-tone gain (register 6) while the receive path is muted (bit 15 of
// the muting write {0x01xx, job word, 0x00BC, 0xB44B, 8, 1, bits}); gain
// code 0x20 is unity, 0x20 when the codec got none. Silence otherwise,
// and past the input's end.
void hostdsp_SetMicInput(const std::vector<s16>& pp_Samples);
// An 8 kHz mono 16-bit PCM WAV file as the input; false (nothing changed)
// when it cannot be read or is of another format.
bool hostdsp_LoadMicWav(const std::string& vp_Path);
bool hostdsp_TakeMicWav(const u8* pp_Bytes, size_t vp_Size);  // the file's bytes
bool hostdsp_LoopOn();
u64 hostdsp_LoopStarts();
const std::vector<s16>& hostdsp_LoopAudio();  // rendered up to now
bool hostdsp_WriteLoopWav(const std::string& vp_Path, size_t vp_From);

// LLC service. The parameter-area job {0x4109, job word, 0xB445, 0x0040,
// address high, address low, 0, 0, 50} names the 13-word parameter area
// (request number, frame address high and low, frame length, bytes under
// the check sequence, cipher start, direction | cipher << 1, input low and
// high, Kc in four words); the start job {0x4106, job word, 0xB445, 0x0020,
// 1, 0} treats the frame in place and answers {0xC004, 7, 0x100C, 0}. The
// 24-bit check sequence of GSM 04.64 covers the first FcsBytes octets and
// takes the frame's last three octets (low octet first). Uplink frames
// (direction 0) get it written, then are ciphered from the cipher start to
// the frame's end; downlink frames are deciphered, then checked: the three
// octets are left as received XOR computed, so 0, 0, 0 for a good frame,
// and the last octet (LLC's verdict) is made 0xFF for a bad frame where it
// would be 0.
// GEA is not modelled: the cipher is a keystream of the test set, seeded by
// Kc, input and direction. A parameter area or frame outside the program's
// static storage, or lengths that do not fit, is fault 8 (no answer).
struct t_hostdsp_Llc {
  u16 v_Counter;
  u32 v_Frame;
  u16 v_FrameBytes, v_FcsBytes, v_CipherStart;
  u8 v_Direction;
  bool v_Ciphered;
  u32 v_Input;
  u16 a_Kc[4];
  bool v_FcsOk;
};
const std::vector<t_hostdsp_Llc>& hostdsp_LlcRequests();
// The check sequence of vp_Bytes octets (its low octet is sent first).
u32 hostdsp_Fcs(const u8* pp_Bytes, u32 vp_Bytes);
// The keystream's start state (a 32-bit xorshift, one octet per step).
u32 hostdsp_LlcKeystreamSeed(const u16 pp_Kc[4], u32 vp_Input, u8 vp_Direction);
// A violation found outside the port: counted and answered with the fatal
// message.
void hostdsp_Fault(u16 vp_Code);

// Speech on a traffic channel: the microphone, the speech codec and the
// earpiece.
//
// WAV files are 8 kHz mono 16-bit PCM; hostdsp_ParseWav takes the file's
// bytes and gives the samples, or false with the reason ("not 8 kHz mono:
// 44100 Hz, 2 channels").
bool hostdsp_ParseWav(const u8* pp_Bytes, size_t vp_Size, std::vector<s16>* pp_Samples, std::string* pp_Why);
bool hostdsp_ReadWav(const std::string& vp_Path, std::vector<s16>* pp_Samples, std::string* pp_Why);
// What the microphone hears while a speech channel runs: silence (the
// default), the samples (played once from the first speech frame on, then
// silence), or a sine of vp_Hz (at a quarter of full scale); to the samples
// and the sine the microphone adds its own noise (+-4, about -80 dBFS).
void hostdsp_MicSilence();
void hostdsp_MicSamples(const std::vector<s16>& pp_Samples);
void hostdsp_MicTone(double vp_Hz);
// Every 20 ms speech frame of a full-rate channel (codec 0 of the start
// job's control word) carries the GSM 06.10 frame of the microphone's 160
// samples (33 octets, RFC 3551 layout); frames received are decoded to the
// earpiece. Other codecs (EFR, AMR, half rate) are not modelled: their
// channels carry no speech frames uplink and their received frames are
// dropped (HOSTDSP_SPEECH_CODEC), so the earpiece stays silent.
// The earpiece keeps what the handset plays during speech channels, on the
// run's clock (sample n at n / 8000 s of virtual time, silence outside the
// channels): from a channel's start 160 samples each speech frame, silence
// where no good frame came. At most 4 hours, and an hour past the start of
// the channel (the rest is counted, not kept). Tones are not in it. It is
// kept only from hostdsp_KeepEarpiece(true) on (off at start).
enum : u32 { HOSTDSP_SPEECH_SAMPLES = 160, HOSTDSP_FR_FRAME = 33 };
// A received speech frame: its codec as GSMTAP's voice types name them
// (0 HR, 1 FR, 2 EFR, 3 AMR), its octets and the network frame number of
// the block. Taken, or dropped and counted by reason: a frame of a length
// the codec does not have or without its signature (cut), of another codec
// than the channel's, no later than the last frame taken (out of order),
// while no speech channel runs (idle), or taken but pushed out unplayed by
// newer ones (late: at most 8 wait).
enum t_hostdsp_SpeechDrop : u8 { HOSTDSP_SPEECH_TAKEN, HOSTDSP_SPEECH_CUT, HOSTDSP_SPEECH_CODEC,
                                 HOSTDSP_SPEECH_ORDER, HOSTDSP_SPEECH_IDLE, HOSTDSP_SPEECH_LATE,
                                 HOSTDSP_SPEECH_DROPS };
enum : u8 { HOSTDSP_VOICE_HR = 0, HOSTDSP_VOICE_FR = 1, HOSTDSP_VOICE_EFR = 2, HOSTDSP_VOICE_AMR = 3 };
t_hostdsp_SpeechDrop hostdsp_TakeSpeechFrame(u8 vp_Type, const u8* pp_Data, size_t vp_Length, u32 vp_Fn);
u32 hostdsp_SpeechDropped(t_hostdsp_SpeechDrop vp_Why);
u32 hostdsp_SpeechFramesSent();
u32 hostdsp_SpeechFramesPlayed();  // good frames decoded to the earpiece
// The earpiece's samples so far, and the WAV of them; false when it cannot be written.
void hostdsp_KeepEarpiece(bool vp_Keep);
const std::vector<s16>& hostdsp_EarpieceAudio();
bool hostdsp_WriteEarpieceWav(const std::string& vp_Path);
// Forgets the earpiece's samples and the counts (the microphone stays).
void hostdsp_SpeechClear();
// The codec by itself: 160 samples to a 33-octet frame and back (false: not
// a frame of that codec). For tests and benchmarks.
void hostdsp_FrEncode(const s16* pp_Samples, u8* pp_Frame);
bool hostdsp_FrDecode(const u8* pp_Frame, s16* pp_Samples);
