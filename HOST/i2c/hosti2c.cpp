// I2C controller, its DMA unit and bus devices; see hosti2c.h.
#include "hosti2c.h"

#include <cstring>

#include "hostbus.h"
#include "hostcpu.h"

namespace {

enum : u8 { CR_ENA = 0x40, CR_STA = 0x20, CR_STO = 0x10, CR_SI = 0x08, CR_AA = 0x04 };
enum : u16 { DMA_DONE = 0x0001, DMA_ERROR = 0x0004, DMA_TX_END = 0x0008, DMA_RUN = 0x0200, DMA_TX = 0x0400 };

// Where the bus stands between steps.
enum class Phase : u8 { Free, Started, Transmit, Receive, Refused };

struct Controller {
  u8 cr = 0, sr = 0xF8, dat = 0;
  Phase phase = Phase::Free;
  // Set only in the Transmit and Receive phases: AddressDone sets it after an acknowledge, and a
  // stop or a new start clears it.
  hosti2c_Slave* slave = nullptr;  // addressed device
  // Zero means no step is pending. Each step function clears it first, because GoOn begins nothing
  // while it is set.
  u32 event = 0;                   // step in flight
  bool silent = false;
  u16 dmcon = 0, dmcount = 0, adrh = 0, adrl = 0;
  u16 done = 0;  // bytes the DMA has moved
  u32 addresses = 0;
  u8 lastAddress = 0;
  hosti2c_Slave* slaves[128] = {};
};
Controller g;

// The shift drops the direction bit, so 0xA0 and 0xA1 both find entry 0x50.
hosti2c_Slave* SlaveAt(u8 vp_Address) { return g.slaves[vp_Address >> 1]; }

void Cancel() {
  if (g.event) hostcpu_Cancel(g.event);
  g.event = 0;
}

// Stop comes before the pointer is dropped, since that call is where an EEPROM commits its page.
void ReleaseBus() {
  if (g.slave) g.slave->Stop();
  g.slave = nullptr;
  g.phase = Phase::Free;
}

// Status and flag are stored before the line is raised, so a handler finds the finished step. With
// the flag set, GoOn stays idle until a control write clears it.
void Flag(u8 vp_Status) {
  g.sr = vp_Status;
  g.cr = static_cast<u8>(g.cr | CR_SI);
  hostcpu_RaiseLine(HOSTI2C_LINE_STATUS);
}

u8* DmaByte() {
  // The offset is added to the joined address so that it carries into the high half: 0x0040/0xFFFE
  // with 3 bytes done gives 0x00410001.
  const u32 a = (static_cast<u32>(g.adrh) << 16 | g.adrl) + g.done;
  return rtk_U32ToPtr<u8>(a);
}

// The direction must match as well, so a unit set to receive leaves a transmit phase to ByteSent.
bool DmaRunning(bool vp_Transmit) {
  return (g.dmcon & DMA_RUN) && ((g.dmcon & DMA_TX) != 0) == vp_Transmit;
}

// The last byte moved: the controller ends the transfer with a stop.
void DmaFinish() {
  ReleaseBus();
  g.sr = 0xF8;
  // The run bit drops while the direction stays: a transmit ends as 0x0409, a receive as 0x0001.
  g.dmcon = static_cast<u16>((g.dmcon & DMA_TX) | DMA_DONE | ((g.dmcon & DMA_TX) ? DMA_TX_END : 0));
  hostcpu_RaiseLine(HOSTI2C_LINE_DMA);
}

// A byte step at the bus speed, or a given time.
void Schedule(void (*pp_Fn)(void*), u64 vp_Ns = 0) {
  // Nothing is queued and event stays 0, so ending the silence does not by itself resume the step.
  if (g.silent) return;
  if (vp_Ns == 0) vp_Ns = (g.cr & 0x80) ? HOSTI2C_FAST_STEP_NS : HOSTI2C_STEP_NS;
  g.event = hostcpu_ScheduleIn(vp_Ns, pp_Fn, nullptr);
}

// ---- Steps that end one step time after they begin ----

void StartDone(void*) {
  g.event = 0;
  // On a repeated start the earlier device still has to see the end of its transfer before it is
  // forgotten.
  if (g.slave) g.slave->Stop();
  g.slave = nullptr;
  g.phase = Phase::Started;
  Flag(0x08);
}

// The address byte is whatever the data register holds when the step ends. It is counted even if
// nobody answers; 0xA1 asks entry 0x50 for a read and gives 0x40 or 0x48.
void AddressDone(void*) {
  g.event = 0;
  const bool vl_Read = g.dat & 1;
  ++g.addresses;
  g.lastAddress = g.dat;
  hosti2c_Slave* pl_Slave = SlaveAt(g.dat);
  if (pl_Slave && pl_Slave->Address(vl_Read)) {
    g.slave = pl_Slave;
    g.phase = vl_Read ? Phase::Receive : Phase::Transmit;
    Flag(vl_Read ? 0x40 : 0x18);
  } else {
    // GoOn has no step for this phase, so only a start, a stop or disabling the controller leads
    // out of it, and the bus counts as busy until then.
    g.phase = Phase::Refused;
    Flag(vl_Read ? 0x48 : 0x20);
  }
}

void ByteSent(void*) {
  g.event = 0;
  Flag(g.slave->Write(g.dat) ? 0x28 : 0x30);
}

void ByteReceived(void*) {
  g.event = 0;
  // The acknowledge bit is sampled when the byte completes, not when the step was scheduled.
  const bool vl_Ack = g.cr & CR_AA;
  g.dat = g.slave->Read(vl_Ack);
  Flag(vl_Ack ? 0x50 : 0x58);
}

void DmaSendStep(void*) {
  g.event = 0;
  // The driver may have stopped or turned the unit around since the step was queued; the step then
  // ends without an interrupt.
  if (!DmaRunning(true)) return;
  // Reached with a count of zero: the transfer finishes without touching memory.
  if (g.done >= g.dmcount) {
    DmaFinish();
    return;
  }
  const u8 vl_Byte = *DmaByte();
  // A refused byte is not counted in done, and the bus stays held until the driver sends a stop or
  // a start.
  if (!g.slave->Write(vl_Byte)) {
    g.dmcon = static_cast<u16>(g.dmcon & ~DMA_RUN);
    Flag(0x30);
    return;
  }
  ++g.done;
  g.sr = 0x28;
  if (g.done >= g.dmcount) {
    DmaFinish();
  } else {
    Schedule(DmaSendStep);
  }
}

void DmaReceiveStep(void*) {
  g.event = 0;
  if (!DmaRunning(false)) return;
  if (g.done >= g.dmcount) {
    DmaFinish();
    return;
  }
  // With a count of 3, bytes 0 and 1 are always acknowledged to keep the device sending; byte 2
  // follows the acknowledge bit and ends with 0x50 or 0x58.
  const bool vl_Last = g.done + 1u >= g.dmcount;
  const bool vl_Ack = !vl_Last || (g.cr & CR_AA);
  *DmaByte() = g.slave->Read(vl_Ack);
  ++g.done;
  g.sr = vl_Ack ? 0x50 : 0x58;
  if (vl_Last) {
    DmaFinish();
  } else {
    Schedule(DmaReceiveStep);
  }
}

// The controller goes on after a control write with the flag clear.
void GoOn(bool vp_FlagCleared) {
  // A step begins only with the controller enabled, the flag clear and no other step pending;
  // otherwise two steps could overlap.
  if (!(g.cr & CR_ENA) || (g.cr & CR_SI) || g.event) return;
  // The stop bit clears itself. There is no return here, so stop and start written together give a
  // stop followed by a new start.
  if (g.cr & CR_STO) {
    g.cr = static_cast<u8>(g.cr & ~CR_STO);
    ReleaseBus();
    g.sr = 0xF8;
  }
  // Start is tested before the phase, so a driver that clears the flag but leaves this bit set
  // gets a repeated start instead of its address byte.
  if (g.cr & CR_STA) {
    Schedule(StartDone, HOSTI2C_START_NS);
    return;
  }
  // Without this check, a control write that only changes another bit would move one more byte.
  if (!vp_FlagCleared) return;
  switch (g.phase) {
    case Phase::Started: Schedule(AddressDone); break;
    case Phase::Transmit:
      if (DmaRunning(true)) {
        Schedule(DmaSendStep);
      } else {
        Schedule(ByteSent);
      }
      break;
    case Phase::Receive:
      if (DmaRunning(false)) {
        Schedule(DmaReceiveStep);
      } else {
        Schedule(ByteReceived);
      }
      break;
    default: break;
  }
}

void WriteControl(u8 vp_Value) {
  // Must be worked out before cr is overwritten, as it compares the old flag with the new one.
  const bool vl_Cleared = (g.cr & CR_SI) && !(vp_Value & CR_SI);
  g.cr = vp_Value;
  if (!(vp_Value & CR_ENA)) {
    // The pending step goes first, so that it cannot run later on a released bus.
    Cancel();
    ReleaseBus();
    g.sr = 0xF8;
    return;
  }
  GoOn(vl_Cleared);
}

void WriteDmaControl(u16 vp_Value) {
  // Only a change from stopped to running restarts the count; writing the run bit again keeps the
  // position in the buffer.
  const bool vl_Start = (vp_Value & DMA_RUN) && !(g.dmcon & DMA_RUN);
  g.dmcon = vp_Value;
  if (vl_Start) g.done = 0;
}

}  // namespace

void hosti2c_Reset() { g = Controller{}; }

// The device table is carried across the assignment that clears everything else, the address
// counters included.
void hosti2c_ResetController() {
  hosti2c_Slave* al_Slaves[128];
  for (int i = 0; i < 128; ++i) al_Slaves[i] = g.slaves[i];
  g = Controller{};
  for (int i = 0; i < 128; ++i) g.slaves[i] = al_Slaves[i];
}

void hosti2c_Attach(u8 vp_Address, hosti2c_Slave* pp_Slave) { g.slaves[vp_Address >> 1] = pp_Slave; }

void hosti2c_Detach(u8 vp_Address) {
  if (g.slave == g.slaves[vp_Address >> 1]) g.slave = nullptr;
  g.slaves[vp_Address >> 1] = nullptr;
}

namespace {
const t_hostbus_Device kDevice{"i2c",           hosti2c_Read8, hosti2c_Write8, hosti2c_Read16,
                               hosti2c_Write16, hosti2c_Reset, nullptr,        hosti2c_ResetController};
}  // namespace

bool hosti2c_AttachBus() {
  return hostbus_Attach(&kDevice, 0xFFFF8500, 0xFFFF850F) && hostbus_Attach(&kDevice, 0xFFFF8250, 0xFFFF825F);
}

u8 hosti2c_Read8(u32 a) {
  switch (a) {
    case HOSTI2C_CONTROL: return g.cr;
    case HOSTI2C_STATUS: return g.sr;
    case HOSTI2C_DATA: return g.dat;
    default: break;
  }
  // DMA registers are words with the high byte at the even address: 0xFFFF8252 reads the upper
  // half of the control word, 0xFFFF8253 the lower.
  if (a >= 0xFFFF8250 && a <= 0xFFFF825F) {
    const u16 v = hosti2c_Read16(a & ~1u);
    return static_cast<u8>((a & 1) ? v : v >> 8);
  }
  return 0;
}

// Status is read only, and byte writes to the DMA registers are ignored.
void hosti2c_Write8(u32 a, u8 v) {
  switch (a) {
    case HOSTI2C_CONTROL: WriteControl(v); break;
    case HOSTI2C_DATA: g.dat = v; break;
    default: break;
  }
}

u16 hosti2c_Read16(u32 a) {
  switch (a) {
    case HOSTI2C_DMA_CONTROL: return g.dmcon;
    case HOSTI2C_DMA_COUNT: return g.dmcount;
    case HOSTI2C_DMA_ADDR_HIGH: return g.adrh;
    case HOSTI2C_DMA_ADDR_LOW: return g.adrl;
    default: break;
  }
  if (a >= 0xFFFF8500 && a <= 0xFFFF850F) return static_cast<u16>(hosti2c_Read8(a) << 8 | hosti2c_Read8(a + 1));
  return 0;
}

void hosti2c_Write16(u32 a, u16 v) {
  switch (a) {
    case HOSTI2C_DMA_CONTROL: WriteDmaControl(v); break;
    case HOSTI2C_DMA_COUNT: g.dmcount = v; break;
    case HOSTI2C_DMA_ADDR_HIGH: g.adrh = v; break;
    case HOSTI2C_DMA_ADDR_LOW: g.adrl = v; break;
    default:
      // The high byte goes first, to the lower address: 0x0048 written to 0xFFFF8502 puts 0x48 in
      // the control register.
      if (a >= 0xFFFF8500 && a <= 0xFFFF850F) {
        hosti2c_Write8(a, static_cast<u8>(v >> 8));
        hosti2c_Write8(a + 1, static_cast<u8>(v));
      }
      break;
  }
}

void hosti2c_Poll() { hostcpu_BusyPoll(); }

void hosti2c_SetSilent(bool vp_On) {
  g.silent = vp_On;
  if (vp_On) Cancel();
}

void hosti2c_DmaError() {
  // With the run bit gone, a DMA step already queued ends without moving a byte.
  g.dmcon = static_cast<u16>((g.dmcon & ~DMA_RUN) | DMA_ERROR);
  hostcpu_RaiseLine(HOSTI2C_LINE_DMA);
}

u32 hosti2c_AddressCount() { return g.addresses; }
u8 hosti2c_LastAddress() { return g.lastAddress; }
bool hosti2c_BusBusy() { return g.phase != Phase::Free; }

// ---- Serial EEPROM ----------------------------------------------------------

hosti2c_Eeprom::hosti2c_Eeprom(u32 vp_Size) : p_Data(new u8[vp_Size]), v_Size(vp_Size) {
  std::memset(p_Data, 0xFF, vp_Size);
}

hosti2c_Eeprom::~hosti2c_Eeprom() { delete[] p_Data; }

bool hosti2c_Eeprom::Address(bool vp_Read) {
  // A busy device refuses before any transfer state changes, and the refusal does not use up a
  // requested write failure.
  if (hostcpu_Now() < v_BusyUntil) return false;
  v_Writing = !vp_Read;
  v_AddressBytes = 0;
  v_PageCount = 0;
  v_Refusing = false;
  if (!vp_Read && v_FailWrites) {
    --v_FailWrites;
    // Stop then finds no address bytes, so nothing is stored and no write cycle begins.
    v_Refusing = true;
    return false;
  }
  return true;
}

bool hosti2c_Eeprom::Write(u8 vp_Byte) {
  if (v_Refusing) return false;
  if (v_AddressBytes < 2) {
    v_Pointer = static_cast<u16>(v_AddressBytes == 0 ? vp_Byte << 8 : (v_Pointer | vp_Byte));
    if (++v_AddressBytes == 2) {
      // Addresses past the end wrap: with 1024 bytes, 0x0510 becomes 0x0110.
      v_Pointer = static_cast<u16>(v_Pointer % v_Size);
      v_PageStart = v_Pointer;
      v_Dirty = 0;
    }
    return true;
  }
  // The page buffer wraps within the page.
  const u32 vl_Offset = (v_PageStart % PAGE + v_PageCount) % PAGE;
  a_Page[vl_Offset] = vp_Byte;
  // One bit per page slot lets Stop store only the bytes sent. A 33rd byte lands on the first slot
  // again and replaces it.
  v_Dirty |= 1u << vl_Offset;
  v_PageCount = static_cast<u8>((v_PageCount + 1u) % PAGE);
  return true;
}

// The pointer outlives Stop, so a write of just the address followed by a read start reads from
// there. After the last byte it returns to 0.
u8 hosti2c_Eeprom::Read(bool) {
  const u8 v = p_Data[v_Pointer];
  v_Pointer = static_cast<u16>((v_Pointer + 1u) % v_Size);
  return v;
}

void hosti2c_Eeprom::Stop() {
  // Reads and address-only writes end here without a write cycle.
  if (v_Writing && v_AddressBytes == 2 && v_Dirty) {
    // The page base is the start address rounded down, 0x3E to 0x20. The size check below matters
    // when the memory ends inside a page.
    const u32 vl_Page = v_PageStart / PAGE * PAGE;
    for (u32 i = 0; i < PAGE; ++i)
      if ((v_Dirty >> i & 1) && vl_Page + i < v_Size) p_Data[vl_Page + i] = a_Page[i];
    ++v_PageWrites;
    v_BusyUntil = hostcpu_Now() + WRITE_CYCLE_NS;
  }
  v_Writing = false;
  v_Dirty = 0;
  v_PageCount = 0;
  v_AddressBytes = 0;
}
