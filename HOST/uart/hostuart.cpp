// UART, DMA and UART-clock stand-in; see hostuart.h for the model.
#include "hostuart.h"

#include "hostbus.h"
#include "hostcpu.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

namespace {
// Held output: written at once from this many bytes, or after a PPP frame's flag.
constexpr size_t kOutBurst = 512;
constexpr u8 kFrameFlag = 0x7E;

enum : u8 {
  kUscon2 = 0x02, kUscon1 = 0x03, kUscon4 = 0x06, kUscon3 = 0x07, kUbcon = 0x0B,
  kUbregh = 0x0E, kUbregl = 0x0F, kUsbuf = 0x13, kUrm = 0x17, kUrma = 0x1B,
};
enum : u8 { kDmcon = 0x02, kDmcount = 0x06, kDmadrHi = 0x08, kDmadrLo = 0x0A };
enum : u16 {
  kDmDone = 0x0001, kDmHalf = 0x0002, kDmError = 0x0004, kDmTxDone = 0x0008,
  // These four bits are set by the model; a firmware write can clear them but not set them (see
  // write_dma).
  kDmStatus = 0x000F, kDmRing = 0x0010, kDmRun = 0x0200,
};
enum class Backend { Test, Pty, Tcp, File };

struct Dma {
  u16 dmcon = 0, dmcount = 0, adrh = 0, adrl = 0;
  // Taken over by dma_start from the address and control registers; the ring's half and wrap
  // points are measured from them while the address moves on.
  u32 base = 0, size = 0;
  bool running() const { return (dmcon & kDmRun) != 0; }
  u32 address() const { return static_cast<u32>(adrh) << 16 | adrl; }
  void set_address(u32 a) {
    adrh = static_cast<u16>(a >> 16);
    adrl = static_cast<u16>(a);
  }
};

// One channel: the chip's registers, the characters moving on the line, and the host end that
// plays the peer. tx_done_at, rx_at and flush_at are its pending events, with HOSTUART_NEVER for
// none.
struct Uart {
  u8 reg[0x20] = {};
  // transmitter: a byte on the line, and one waiting behind it
  bool tx_on_line = false, tx_from_dma = false, tx_waiting = false, tx_next_dma = false;
  u8 tx_byte = 0, tx_next = 0;
  u64 tx_done_at = HOSTUART_NEVER;
  // receiver: bytes from the peer (low 8 bits data, bits 13-15 line errors)
  std::deque<u16> rx_queue;
  bool rx_on_line = false;
  u16 rx_entry = 0;
  u64 rx_at = HOSTUART_NEVER;
  // dtr is the resulting level: what the peer asks for in peer_dtr, masked by dtr_held_off.
  bool cts_stop = false, dtr = false, dtr_held_off = false;
  bool peer_dtr = false;  // what the peer asks for
  bool rx_dma_mode = false;  // receive DMA used since the receiver came on
  bool tx_dma_mode = false;  // transmit DMA used since the speed was set
  Backend backend = Backend::Test;
  bool plug = false;  // loop-back plug: what is sent comes back, the back end gets nothing
  std::vector<u8> captured, out;
  // What was sent goes to the peer once the line has been quiet for two
  // characters (a whole answer in one write), at a frame's flag, or when
  // kOutBurst bytes wait.
  u64 flush_at = HOSTUART_NEVER;
  int fd = -1, listen_fd = -1, slave_fd = -1;
  // pty: the terminal side's opens by others, watched (DTR follows them)
  int watch_fd = -1, watch = -1, peers = 0;
  std::string slave_name;
  FILE* file = nullptr;
};

struct Model {
  Uart uart[HOSTUART_COUNT];
  Dma dma[HOSTUART_DMA_UNITS];
  u16 cguc = 0;
  t_hostuart_Platform platform;
  std::function<void(u8, bool)> dtr_listener;
  // The clock used when the platform supplies none; hostuart_RunUntil moves it.
  u64 own_now = 0;
  u64 event_now = HOSTUART_NEVER;  // time of the event being handled
  // The time last given to wake_at, kept so that an unchanged time is not announced again.
  u64 notified = HOSTUART_NEVER;
};

Model& M() {
  static Model m;
  return m;
}

u64 now() {
  Model& m = M();
  // While an event is handled, time is the event's own, even if the host gets to it late. If a
  // character ended at 1000 and is handled at 1500, the next one is timed from 1000 and the line
  // keeps its speed.
  if (m.event_now != HOSTUART_NEVER) return m.event_now;
  return m.platform.now ? m.platform.now() : m.own_now;
}

void raise(u8 source) {
  if (M().platform.raise) M().platform.raise(source);
}

// Units 0 and 2 transmit and units 1 and 3 receive, for UART 0 and 1 in turn. Units from 4 up
// serve no UART.
Dma& tx_dma(u8 n) { return M().dma[2 * n]; }
Dma& rx_dma(u8 n) { return M().dma[2 * n + 1]; }

bool uart_address(u32 a, u8* n, u8* off) {
  if (a >= HOSTUART_UART0_BASE && a < HOSTUART_UART0_BASE + 0x20) {
    *n = 0;
  } else if (a >= HOSTUART_UART1_BASE && a < HOSTUART_UART1_BASE + 0x20) {
    *n = 1;
  } else {
    return false;
  }
  *off = static_cast<u8>(a & 0x1F);
  return true;
}

// Each unit takes 16 bytes: base + 0x26 is unit 2, offset 6, its count register. The outputs are
// set only when the result is true.
bool dma_address(u32 a, u8* unit, u8* off) {
  if (a < HOSTUART_DMA_BASE || a >= HOSTUART_DMA_BASE + 0x10 * HOSTUART_DMA_UNITS) return false;
  *unit = static_cast<u8>((a - HOSTUART_DMA_BASE) / 0x10);
  *off = static_cast<u8>((a - HOSTUART_DMA_BASE) % 0x10);
  return true;
}

// Bits 0-1 of cguc choose the base clock, bits 2-3 UART 0's prescaler and bits 4-5 UART 1's. The
// table gives right shifts: cguc 0x0006 means 13 MHz, shifted by 2 for UART 0 (3.25 MHz) and by 0
// for UART 1.
u32 uart_clock(u8 n) {
  const u16 c = M().cguc;
  static const u32 kBase[4] = {26000000, 26000000, 13000000, 6500000};
  static const u8 kTable[2][4] = {{1, 2, 3, 4}, {0, 0, 1, 4}};
  const u8 prescaler = static_cast<u8>(n == 0 ? (c >> 2) & 3 : (c >> 4) & 3);
  return kBase[c & 3] >> kTable[n][prescaler];
}

// Length of one character in nanoseconds, or 0 while the baud generator is off, which keeps kick
// from starting anything. With a 13 MHz clock, reload 0xFFF9 and fraction 1, the divisor is 7 x 16
// + 1 = 113 sixteenths, and 10 bits take 10 x 113 x 10^9 / 13000000 = 86923 ns.
u64 char_time(u8 n) {
  const Uart& u = M().uart[n];
  if (!(u.reg[kUbcon] & 0x02)) return 0;
  const u32 reload = static_cast<u32>(u.reg[kUbregh]) << 8 | u.reg[kUbregl];
  // divisor in sixteenths
  const u64 div16 = static_cast<u64>(65536 - reload) * 16 + (u.reg[kUbcon] >> 4);
  // One start bit, 9 data bits when both top bits of kUscon1 are set and 8 otherwise, then one or
  // two stop bits.
  const u32 bits = 1 + ((u.reg[kUscon1] & 0xC0) == 0xC0 ? 9 : 8) + ((u.reg[kUscon3] & 1) ? 2 : 1);
  // bits x 16 x (div16 / 16) / clock seconds
  return bits * div16 * 1000000000ull / uart_clock(n);
}

void notify_platform(bool force = false) {
  Model& m = M();
  // Nothing is announced from inside an event, since hostuart_RunUntil does it once after its
  // loop. Announcing there would give times that the next event may change.
  if (!m.platform.wake_at || m.event_now != HOSTUART_NEVER) return;
  const u64 next = hostuart_NextEventTime();
  if (force || next != m.notified) {
    m.notified = next;
    m.platform.wake_at(next);
  }
}

// Tells whether receive flow control keeps the peer from sending. In automatic mode (0x40) that is
// while a received byte is untaken and no DMA runs; otherwise bit 3 of kUbcon decides.
bool rx_held(u8 n) {
  const Uart& u = M().uart[n];
  if (!(u.reg[kUscon3] & 0x20)) return false;
  if (u.reg[kUscon3] & 0x40) return (u.reg[kUscon1] & 0x01) && !rx_dma(n).running();
  return (u.reg[kUbcon] & 0x08) != 0;
}

// Starts the next character in each direction if that side of the line is free and nothing blocks
// it. It does nothing otherwise, so it is called after any change that may have removed a block.
void kick(u8 n) {
  Uart& u = M().uart[n];
  const u64 ct = char_time(n);
  // CTS holds back a character only before it starts, and only with both flow-control bits set;
  // one already on the line runs to its end.
  if (!u.tx_on_line && u.tx_waiting && ct && !((u.reg[kUscon3] & 0x60) == 0x60 && u.cts_stop)) {
    u.tx_on_line = true;
    u.tx_waiting = false;
    u.tx_byte = u.tx_next;
    u.tx_from_dma = u.tx_next_dma;
    u.tx_done_at = now() + ct;
  }
  // Once the firmware has received by DMA, bytes arriving between two transfers stay in rx_queue.
  // Without this they would land in kUsbuf, and the second one would be an overrun.
  const bool dma_idle = u.rx_dma_mode && !rx_dma(n).running();
  if (!u.rx_on_line && !u.rx_queue.empty() && (u.reg[kUscon1] & 0x10) && ct && !rx_held(n) && !dma_idle) {
    u.rx_on_line = true;
    u.rx_entry = u.rx_queue.front();
    u.rx_queue.pop_front();
    u.rx_at = now() + ct;
  }
}

// The transmit DMA hands the transmitter its next byte.
void dma_feed(u8 n) {
  Uart& u = M().uart[n];
  Dma& d = tx_dma(n);
  // A byte is fetched only when the line and the holding register are both empty, so the DMA never
  // runs ahead of the character being sent.
  if (!d.running() || u.tx_waiting || u.tx_on_line || d.dmcount == 0) return;
  const u32 a = d.address();
  if (a == 0) {
    d.dmcon = static_cast<u16>((d.dmcon | kDmError) & ~kDmRun);
    raise(hostuart_Source(n, 3));
    return;
  }
  u.tx_next = *rtk_U32ToPtr<u8>(a);
  u.tx_waiting = true;
  u.tx_next_dma = true;
  d.set_address(a + 1);
  // The count drops when the byte is handed over, so 0 means that the last byte is still to
  // finish. tx_done reports the completion, not this function.
  d.dmcount = static_cast<u16>(d.dmcount - 1);
  kick(n);
}

void dma_start(u8 unit) {
  Dma& d = M().dma[unit];
  d.base = d.address();
  // Bits 5-6 choose a ring of 16, 64, 256 or 1024 bytes; 0x0040 is code 2, so 16 << 4 = 256.
  d.size = 16u << (2 * ((d.dmcon >> 5) & 3));
  if (unit >= 4) return;
  const u8 n = unit / 2;
  if (unit % 2 == 0) {
    M().uart[n].tx_dma_mode = true;
    // With no bytes to send tx_done would never run for this transfer, so it completes here at
    // once.
    if (d.dmcount == 0) {
      d.dmcon = static_cast<u16>((d.dmcon | kDmDone | kDmTxDone) & ~kDmRun);
      raise(hostuart_Source(n, 3));
      return;
    }
    dma_feed(n);
  } else if (!(d.dmcon & kDmRing) && d.dmcount == 0) {
    d.dmcon = static_cast<u16>((d.dmcon | kDmDone) & ~kDmRun);
    raise(hostuart_Source(n, 4));
  } else {
    // Set only when a transfer really starts. kick may then take bytes that were queued while no
    // DMA was running.
    M().uart[n].rx_dma_mode = true;
    kick(n);
  }
}

void tx_done(u8 n) {
  Uart& u = M().uart[n];
  Dma& d = tx_dma(n);
  u.tx_on_line = false;
  u.tx_done_at = HOSTUART_NEVER;
  if (u.plug) {
    u.rx_queue.push_back(u.tx_byte);
  } else if (u.backend == Backend::Test) {
    u.captured.push_back(u.tx_byte);
  } else {
    u.out.push_back(u.tx_byte);
    // Each byte moves the deadline on, so a run of bytes without gaps collects in out and leaves
    // in one write.
    u.flush_at = now() + 2 * char_time(n);
  }
  u.reg[kUscon1] |= 0x02;
  const bool from_dma = u.tx_from_dma;
  u.tx_from_dma = false;
  if (!from_dma) {
    // After transmit DMA has been used, single bytes raise no interrupt of their own until the
    // speed registers are written again.
    if (!u.tx_dma_mode) raise(hostuart_Source(n, 1));
  } else if (d.running() && d.dmcount == 0) {
    d.dmcon = static_cast<u16>((d.dmcon | kDmDone | kDmTxDone) & ~kDmRun);
    raise(hostuart_Source(n, 3));
  }
  // kick goes first, so a byte the firmware put in the holding register precedes the DMA's next
  // one; dma_feed then finds the line busy and waits for the next tx_done.
  kick(n);
  dma_feed(n);
}

void rx_arrive(u8 n) {
  Uart& u = M().uart[n];
  u.rx_on_line = false;
  u.rx_at = HOSTUART_NEVER;
  // The conditions are checked again because the firmware may have changed them while the
  // character was on the line. Putting the byte back at the front keeps the order.
  if (!(u.reg[kUscon1] & 0x10) || (u.rx_dma_mode && !rx_dma(n).running())) {
    u.rx_queue.push_front(u.rx_entry);  // receiver off or DMA stopped: the byte waits
    return;
  }
  const u8 b = static_cast<u8>(u.rx_entry);
  // Entry bits 13-15 become bits 5-7, where kUscon2 keeps its error status: entry 0x2041 is byte
  // 0x41 with error 0x20.
  const u8 errors = static_cast<u8>((u.rx_entry >> 8) & 0xE0);
  bool status = false;
  // Two match characters, each with its own enable and hit bit. A matching byte is still delivered
  // below like any other.
  if ((u.reg[kUscon4] & 0x02) && b == u.reg[kUrm]) {
    u.reg[kUscon4] |= 0x04;
    status = true;
  }
  if ((u.reg[kUscon4] & 0x20) && b == u.reg[kUrma]) {
    u.reg[kUscon4] |= 0x40;
    status = true;
  }
  u8 flags = errors;
  Dma& d = rx_dma(n);
  if (d.running()) {
    const u32 a = d.address();
    if (a == 0) {
      d.dmcon = static_cast<u16>((d.dmcon | kDmError) & ~kDmRun);
      raise(hostuart_Source(n, 4));
    } else {
      *rtk_U32ToPtr<u8>(a) = b;
      if (d.dmcon & kDmRing) {
        u32 next = a + 1;
        // For base 0x1000 and size 256, the half interrupt comes when the address reaches 0x1080
        // and the full one at 0x1100, where it goes back to 0x1000. The run bit stays set, so the
        // ring goes on.
        if (next == d.base + d.size / 2) {
          d.dmcon |= kDmHalf;
          raise(hostuart_Source(n, 4));
        } else if (next == d.base + d.size) {
          next = d.base;
          d.dmcon |= kDmDone;
          raise(hostuart_Source(n, 4));
        }
        d.set_address(next);
      } else {
        d.set_address(a + 1);
        d.dmcount = static_cast<u16>(d.dmcount - 1);
        // The run bit is dropped with the last byte, so further input waits in rx_queue until the
        // firmware starts a new transfer.
        if (d.dmcount == 0) {
          d.dmcon = static_cast<u16>((d.dmcon | kDmDone) & ~kDmRun);
          raise(hostuart_Source(n, 4));
        }
      }
    }
  } else if (u.reg[kUscon1] & 0x01) {
    flags |= 0x40;  // overrun: the byte not taken stays, this one is lost
  } else {
    u.reg[kUsbuf] = b;
    u.reg[kUscon1] |= 0x01;
    raise(hostuart_Source(n, 2));
  }
  if (flags) {
    // Errors add up until the firmware writes the bits as 0. Bits 0x20 and 0x40 need their enable
    // bits to interrupt; 0x80 interrupts without one.
    u.reg[kUscon2] |= flags;
    if (((flags & 0x20) && (u.reg[kUscon2] & 0x10)) || ((flags & 0x40) && (u.reg[kUscon2] & 0x08)) ||
        (flags & 0x80))
      status = true;
  }
  // Matches and errors share one source and are raised at most once per byte.
  if (status) raise(hostuart_Source(n, 0));
  kick(n);
}

void flush_output(u8 n) {
  Uart& u = M().uart[n];
  // Cleared before anything else, even if there is nothing to write; otherwise hostuart_RunUntil
  // would find the same event again and never get past it.
  u.flush_at = HOSTUART_NEVER;
  if (u.out.empty()) return;
  if (u.backend == Backend::Tcp && u.fd < 0) {
    // Kept for the next peer, as a pty keeps it.
    if (u.out.size() > HOSTUART_TCP_HELD) u.out.erase(u.out.begin(), u.out.end() - HOSTUART_TCP_HELD);
    return;
  }
  if (u.backend == Backend::File && u.file) {
    fwrite(u.out.data(), 1, u.out.size(), u.file);
    fflush(u.file);
  } else if (u.fd >= 0) {
    // A peer that does not read loses what does not fit.
    size_t off = 0;
    while (off < u.out.size()) {
      // MSG_NOSIGNAL makes a vanished peer an error return instead of a SIGPIPE that would end the
      // process.
      const ssize_t w = u.backend == Backend::Tcp
                            ? send(u.fd, u.out.data() + off, u.out.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT)
                            : write(u.fd, u.out.data() + off, u.out.size() - off);
      if (w <= 0) break;
      off += static_cast<size_t>(w);
    }
  }
  u.out.clear();
}

// Puts the UART back on the test back end, writing held output while the descriptors are still
// open. The attach functions call this first, so one that fails later leaves the UART on Test.
// Queued input is kept.
void close_backend(u8 n) {
  Uart& u = M().uart[n];
  flush_output(n);
  if (u.fd >= 0) close(u.fd);
  if (u.listen_fd >= 0) close(u.listen_fd);
  if (u.slave_fd >= 0) close(u.slave_fd);
  if (u.watch_fd >= 0) close(u.watch_fd);
  if (u.file) fclose(u.file);
  u.out.clear();
  u.fd = u.listen_fd = u.slave_fd = u.watch_fd = u.watch = -1;
  u.peers = 0;
  u.slave_name.clear();
  u.file = nullptr;
  u.backend = Backend::Test;
}

void set_dtr(u8 n, bool on) {
  Uart& u = M().uart[n];
  // The peer's wish is stored before the hold is applied, so hostuart_HoldDtrOff can restore it
  // when the hold ends.
  u.peer_dtr = on;
  on = on && !u.dtr_held_off;
  if (u.dtr == on) return;
  u.dtr = on;
  // The listener runs only on a real change, after dtr already has the new level.
  if (M().dtr_listener) M().dtr_listener(n, on);
}

// The terminal side of a pty is watched for others' opens and closes; our
// own descriptor is opened outside the watch.
void watch_terminal(u8 n, bool on) {
  Uart& u = M().uart[n];
  if (u.watch_fd < 0) return;
  if (u.watch >= 0) inotify_rm_watch(u.watch_fd, u.watch);
  u.watch = on ? inotify_add_watch(u.watch_fd, u.slave_name.c_str(), IN_OPEN | IN_CLOSE) : -1;
}

// A program on the PC raises DTR when it opens the port and drops it when
// it closes it: DTR is on while a peer has the terminal side open.
void read_terminal_opens(u8 n) {
  Uart& u = M().uart[n];
  if (u.watch_fd < 0) return;
  alignas(inotify_event) char buf[1024];
  for (;;) {
    const ssize_t r = read(u.watch_fd, buf, sizeof buf);
    if (r <= 0) break;
    for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= r;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + off);
      // Events vary in length: a name of len bytes may follow the fixed part.
      off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->wd != u.watch) continue;  // of a watch since removed
      if (e->mask & IN_OPEN) ++u.peers;
      // A close can belong to an open from before the watch, so the count stops at 0.
      if ((e->mask & IN_CLOSE) && u.peers > 0) --u.peers;
    }
  }
  set_dtr(n, u.peers > 0);
}

// Firmware that spins on the status register must see time pass, or the bit it waits for would
// never change. With a platform clock the platform does this; on the model's own clock each status
// read moves time by HOSTUART_POLL_NS.
void poll() {
  Model& m = M();
  if (m.event_now != HOSTUART_NEVER) return;
  if (m.platform.poll) {
    m.platform.poll();
  } else if (!m.platform.now) {
    hostuart_RunUntil(m.own_now + HOSTUART_POLL_NS);
  }
}

void write_uart(u8 n, u8 off, u8 v) {
  Uart& u = M().uart[n];
  u8& r = u.reg[off];
  switch (off) {
    case kUscon1:
      // The two status bits can be cleared but not set by a write: with 0x02 stored, writing 0x33
      // gives 0x32 and writing 0x30 gives 0x30.
      r = static_cast<u8>((v & ~0x03) | (r & v & 0x03));
      // Turning the receiver off ends DMA reception, so later bytes go to kUsbuf again.
      if (!(v & 0x10)) u.rx_dma_mode = false;
      break;
    case kUscon2: r = static_cast<u8>((v & 0x1F) | (r & v & 0xE0)); break;
    case kUscon4: r = static_cast<u8>((v & ~0x44) | (r & v & 0x44)); break;
    // Bit 2 shows the CTS level that hostuart_SetCts put there; firmware writes leave it alone.
    case kUbcon: r = static_cast<u8>((v & ~0x04) | (r & 0x04)); break;
    case kUbregh:
    case kUbregl:
      r = v;
      u.tx_dma_mode = false;
      break;
    case kUsbuf:
      if (u.tx_waiting) return;  // holding register full: the byte is lost
      u.tx_next = v;
      u.tx_waiting = true;
      u.tx_next_dma = false;
      break;
    default: r = v; break;
  }
  kick(n);
}

u8 read_uart(u8 n, u8 off) {
  Uart& u = M().uart[n];
  switch (off) {
    case kUscon1: poll(); break;
    case kUsbuf: {
      const u8 b = u.reg[kUsbuf];
      // Taking the byte frees the buffer and may end the automatic flow-control hold, hence the
      // kick.
      u.reg[kUscon1] &= static_cast<u8>(~0x01);
      kick(n);
      return b;
    }
    default: break;
  }
  return u.reg[off];
}

void write_dma(u8 unit, u8 off, u16 v) {
  Dma& d = M().dma[unit];
  switch (off) {
    case kDmcon: {
      const bool was = d.running();
      // Status bits survive only if written as 1. With 0x0009 stored, writing 0x0200 clears both
      // done bits and starts the unit.
      d.dmcon = static_cast<u16>((v & ~kDmStatus) | (d.dmcon & v & kDmStatus));
      // Only the run bit going from 0 to 1 starts a transfer, so address and count have to be
      // written beforehand. Writing control again while it runs does not move the ring's base.
      if (!was && d.running()) dma_start(unit);
      break;
    }
    case kDmcount: d.dmcount = v; break;
    case kDmadrHi: d.adrh = v; break;
    case kDmadrLo: d.adrl = v; break;
    default: break;
  }
}

u16 read_dma(u8 unit, u8 off) {
  const Dma& d = M().dma[unit];
  switch (off) {
    case kDmcon: return d.dmcon;
    case kDmcount: return d.dmcount;
    case kDmadrHi: return d.adrh;
    case kDmadrLo: return d.adrl;
    default: return 0;
  }
}

void queue_rx(u8 n, u16 entry) {
  M().uart[n].rx_queue.push_back(entry);
  kick(n);
  notify_platform();
}

}  // namespace

namespace {
void reader_stop();
void reader_refresh();
}  // namespace

void hostuart_Reset() {
  // The reader thread polls descriptors that are about to be closed, so it has to be gone first.
  reader_stop();
  Model& m = M();
  for (u8 n = 0; n < HOSTUART_COUNT; ++n) close_backend(n);
  m.~Model();
  // Rebuilt in the same place, so the object behind M() keeps its address. Platform, listener and
  // queues are all dropped.
  new (&m) Model();
}

void hostuart_SetPlatform(t_hostuart_Platform vp_Platform) {
  M().platform = std::move(vp_Platform);
  // Forced, because a new platform has not yet heard any wake time, even if it is the same as
  // before.
  notify_platform(true);
}

namespace {

// With the processor stand-in, a reader thread watches the pty and TCP
// descriptors and has hostuart_PollInput run on the firmware thread when
// one has input (this also wakes a real-time wait).
struct Reader {
  std::thread thread;
  // Guards fds, stop and drain_pending, which the reader thread shares with the firmware thread.
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<int> fds;
  int wake[2] = {-1, -1};
  bool stop = false;
  // True from the post until drain has run. The reader waits for that, as the descriptor stays
  // readable meanwhile and would make it post over and over.
  bool drain_pending = false;
  bool attached = false;
};
Reader& R() {
  static Reader* r = new Reader;  // lives until exit; its thread is never joined there
  return *r;
}

void drain(void*) {
  // Runs without the lock, because it ends in reader_refresh, which takes the same mutex.
  hostuart_PollInput();
  {
    std::lock_guard<std::mutex> l(R().mutex);
    R().drain_pending = false;
  }
  R().cv.notify_all();
}

void reader_loop() {
  Reader& r = R();
  for (;;) {
    std::vector<pollfd> p;
    {
      std::lock_guard<std::mutex> l(r.mutex);
      if (r.stop) return;
      for (int fd : r.fds) p.push_back({fd, POLLIN, 0});
    }
    // The wake pipe goes last, so p.back() finds it whatever the number of descriptors.
    p.push_back({r.wake[0], POLLIN, 0});
    if (poll(p.data(), p.size(), -1) <= 0) continue;
    if (p.back().revents) {
      char b[64];
      // The pipe is non-blocking, so this ends when it is empty. Going round the loop then picks
      // up a new descriptor list or the stop request.
      while (read(r.wake[0], b, sizeof b) > 0) {
      }
      continue;
    }
    bool ready = false;
    for (size_t i = 0; i + 1 < p.size(); ++i) ready = ready || p[i].revents;
    if (!ready) continue;
    std::unique_lock<std::mutex> l(r.mutex);
    if (r.stop) return;
    // Set before posting and under the lock, so drain cannot clear it before the wait below has
    // begun.
    r.drain_pending = true;
    hostcpu_Post(drain, nullptr);
    r.cv.wait(l, [&] { return !r.drain_pending || r.stop; });
  }
}

void reader_refresh() {
  Reader& r = R();
  if (!r.attached) return;
  std::vector<int> fds;
  hostuart_InputFds(&fds);
  {
    std::lock_guard<std::mutex> l(r.mutex);
    // Called after each input poll, so the usual case of an unchanged set must not wake the
    // thread.
    if (fds == r.fds && r.thread.joinable()) return;
    r.fds = fds;
  }
  if (!r.thread.joinable()) {
    if (fds.empty()) return;
    if (pipe2(r.wake, O_NONBLOCK | O_CLOEXEC) != 0) return;
    r.stop = false;
    r.thread = std::thread(reader_loop);
  } else {
    // The thread may be blocked in poll with the old list; this byte makes it return and copy the
    // new one.
    const char c = 0;
    (void)!write(r.wake[1], &c, 1);
  }
}

void reader_stop() {
  Reader& r = R();
  r.attached = false;
  if (!r.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> l(r.mutex);
    r.stop = true;
  }
  // The thread may be waiting on the condition or in poll, so both are woken.
  r.cv.notify_all();
  const char c = 0;
  (void)!write(r.wake[1], &c, 1);
  r.thread.join();
  close(r.wake[0]);
  close(r.wake[1]);
  r.wake[0] = r.wake[1] = -1;
  r.fds.clear();
  r.drain_pending = false;
}

u32 g_CpuEvent;
void cpu_event(void*) {
  // The event has fired. hostuart_RunUntil ends by calling wake_at, which would otherwise cancel a
  // used id.
  g_CpuEvent = 0;
  hostuart_RunUntil(hostcpu_Now());
}
}  // namespace

void hostuart_AttachCpu() {
  g_CpuEvent = 0;
  t_hostuart_Platform p;
  p.now = hostcpu_Now;
  // At most one processor event is kept: a new time replaces the old one, and HOSTUART_NEVER
  // leaves none.
  p.wake_at = [](u64 t) {
    if (g_CpuEvent) hostcpu_Cancel(g_CpuEvent);
    g_CpuEvent = t == HOSTUART_NEVER ? 0 : hostcpu_ScheduleAt(t, cpu_event, nullptr);
  };
  p.raise = hostcpu_RaiseLine;
  p.poll = hostcpu_BusyPoll;
  hostuart_SetPlatform(std::move(p));
  {
    std::lock_guard<std::mutex> l(R().mutex);
    // Otherwise the reader thread would go on waiting for a drain that no longer comes.
    R().drain_pending = false;  // a reset processor dropped what was posted
  }
  R().cv.notify_all();
  R().attached = true;
  reader_refresh();
}

namespace {
const t_hostbus_Device kDevice{"uart",           hostuart_Read8, hostuart_Write8, hostuart_Read16,
                               hostuart_Write16, hostuart_PowerOn, nullptr,       hostuart_PowerOn};
}  // namespace

bool hostuart_AttachBus() {
  return hostbus_Attach(&kDevice, HOSTUART_UART0_BASE, HOSTUART_UART0_BASE + 0x1F) &&
         hostbus_Attach(&kDevice, HOSTUART_UART1_BASE, HOSTUART_UART1_BASE + 0x1F) &&
         hostbus_Attach(&kDevice, HOSTUART_DMA_BASE, HOSTUART_DMA_BASE + 0x10 * HOSTUART_DMA_UNITS - 1) &&
         hostbus_Attach(&kDevice, HOSTUART_CGUC, HOSTUART_CGUC + 1);
}

// Clears the chip's side only. Back ends, queued input, output not yet written and the DTR state
// belong to the outside world and stay.
void hostuart_PowerOn() {
  Model& m = M();
  for (Uart& u : m.uart) {
    // A byte not yet fully received is still the peer's.
    if (u.rx_on_line) u.rx_queue.push_front(u.rx_entry);
    std::fill(std::begin(u.reg), std::end(u.reg), u8{0});
    u.tx_on_line = u.tx_from_dma = u.tx_waiting = u.tx_next_dma = false;
    u.tx_byte = u.tx_next = 0;
    u.tx_done_at = u.rx_at = HOSTUART_NEVER;
    u.rx_on_line = false;
    u.rx_entry = 0;
    u.rx_dma_mode = u.tx_dma_mode = false;
  }
  for (Dma& d : m.dma) d = Dma{};
  m.cguc = 0;
  m.event_now = HOSTUART_NEVER;
  hostuart_AttachCpu();
}

u8 hostuart_Read8(u32 a) {
  u8 n, off;
  if (uart_address(a, &n, &off)) {
    const u8 v = read_uart(n, off);
    // Even a read can change the next event time, since taking a byte may let the next one start.
    notify_platform();
    return v;
  }
  return static_cast<u8>(hostuart_Read16(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hostuart_Write8(u32 a, u8 v) {
  u8 n, off;
  if (uart_address(a, &n, &off)) {
    write_uart(n, off, v);
    notify_platform();
  }
}

u16 hostuart_Read16(u32 a) {
  u8 unit, off;
  if (dma_address(a, &unit, &off)) return read_dma(unit, off);
  if (a == HOSTUART_CGUC) return M().cguc;
  return 0;
}

void hostuart_Write16(u32 a, u16 v) {
  u8 unit, off;
  if (dma_address(a, &unit, &off)) {
    write_dma(unit, off, v);
  } else if (a == HOSTUART_CGUC) {
    // A new clock counts for characters started from now on; one already on the line keeps its end
    // time.
    M().cguc = v;
  }
  notify_platform();
}

// Reads a UART register without the effects of hostuart_Read8: kUsbuf keeps its byte and kUscon1
// lets no time pass.
u8 hostuart_Peek8(u32 a) {
  u8 n, off;
  if (uart_address(a, &n, &off)) return M().uart[n].reg[off];
  return static_cast<u8>(hostuart_Peek16(a & ~1u) >> ((a & 1) ? 0 : 8));
}

u16 hostuart_Peek16(u32 a) { return hostuart_Read16(a); }

u64 hostuart_Now() { return now(); }

u64 hostuart_NextEventTime() {
  u64 t = HOSTUART_NEVER;
  for (const Uart& u : M().uart) {
    if (u.tx_done_at < t) t = u.tx_done_at;
    if (u.rx_at < t) t = u.rx_at;
    if (u.flush_at < t) t = u.flush_at;
  }
  return t;
}

// Handles the events due up to vp_Time one at a time in time order, as each may create the next.
// Afterwards it writes out bursts and finished frames and announces the next wake time.
void hostuart_RunUntil(u64 vp_Time) {
  Model& m = M();
  if (m.event_now != HOSTUART_NEVER) return;  // no re-entry from a hook
  if (!m.platform.now) hostuart_PollInput();
  for (;;) {
    u64 t = HOSTUART_NEVER;
    u8 which = 0;
    bool is_tx = false;
    bool is_flush = false;
    for (u8 n = 0; n < HOSTUART_COUNT; ++n) {
      // The strict comparison settles ties: the lower UART goes first, and within one UART
      // transmit comes before receive and receive before flush.
      if (m.uart[n].tx_done_at < t) t = m.uart[n].tx_done_at, which = n, is_tx = true, is_flush = false;
      if (m.uart[n].rx_at < t) t = m.uart[n].rx_at, which = n, is_tx = false, is_flush = false;
      if (m.uart[n].flush_at < t) t = m.uart[n].flush_at, which = n, is_flush = true;
    }
    if (t > vp_Time) break;
    // Makes now() return the event's time and turns away calls that come back in from a hook.
    m.event_now = t;
    if (!m.platform.now) m.own_now = t;
    if (is_flush) {
      flush_output(which);
    } else if (is_tx) {
      tx_done(which);
    } else {
      rx_arrive(which);
    }
    m.event_now = HOSTUART_NEVER;
  }
  if (!m.platform.now && vp_Time > m.own_now) m.own_now = vp_Time;
  for (u8 n = 0; n < HOSTUART_COUNT; ++n) {
    const Uart& u = m.uart[n];
    // A single flag byte is not sent yet, since it may be the one that opens a frame.
    if (u.out.size() >= kOutBurst || (u.out.size() > 1 && u.out.back() == kFrameFlag)) flush_output(n);
  }
  notify_platform();
}

u64 hostuart_CharTimeNs(u8 vp_Uart) { return char_time(vp_Uart); }

namespace {
std::string g_AttachError;

bool attachFailed(const std::string& what, int error) {
  g_AttachError = what + ": " + std::strerror(error);
  return false;
}
}  // namespace

const std::string& hostuart_AttachError() { return g_AttachError; }

bool hostuart_AttachTest(u8 n) {
  if (n >= HOSTUART_COUNT) return false;
  close_backend(n);
  reader_refresh();
  return true;
}

bool hostuart_AttachPty(u8 n, std::string* pp_Path) {
  if (n >= HOSTUART_COUNT) return false;
  close_backend(n);
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return attachFailed("cannot open a pseudo-terminal", errno);
  if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
    // close may change errno, so the cause is saved first.
    const int e = errno;
    close(fd);
    return attachFailed("cannot open a pseudo-terminal", e);
  }
  const char* name = ptsname(fd);
  const int slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    const int e = errno;
    close(fd);
    return attachFailed(std::string("cannot open ") + (name ? name : "the pseudo-terminal"), e);
  }
  termios tio{};
  tcgetattr(slave, &tio);
  // Without raw mode the terminal would echo the UART's output back as input and translate line
  // ends.
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  Uart& u = M().uart[n];
  u.backend = Backend::Pty;
  u.fd = fd;
  u.slave_fd = slave;  // kept open so the line stays up between peers
  u.slave_name = name;
  u.watch_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  watch_terminal(n, true);
  if (pp_Path) *pp_Path = name;
  // No program on the other side yet: DTR off until one opens it (a pty
  // that cannot be watched counts as always open).
  set_dtr(n, u.watch < 0);
  reader_refresh();
  return true;
}

bool hostuart_AttachTcp(u8 n, u16 vp_Port, u16* pp_Port) {
  if (n >= HOSTUART_COUNT) return false;
  close_backend(n);
  const std::string where = "cannot listen on 127.0.0.1:" + std::to_string(vp_Port);
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return attachFailed(where, errno);
  const int one = 1;
  setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(vp_Port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  // getsockname comes last to learn the real port, which the system chooses when vp_Port is 0.
  if (bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(s, 1) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
    const int e = errno;
    close(s);
    return attachFailed(where, e);
  }
  Uart& u = M().uart[n];
  u.backend = Backend::Tcp;
  u.listen_fd = s;
  if (pp_Port) *pp_Port = ntohs(sa.sin_port);
  reader_refresh();
  return true;
}

bool hostuart_AttachFile(u8 n, const char* pp_Output, const char* pp_Input) {
  if (n >= HOSTUART_COUNT) return false;
  close_backend(n);
  struct stat st;
  // A file nobody may write (root could open it all the same).
  if (pp_Output && stat(pp_Output, &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return attachFailed(pp_Output, EACCES);
  }
  FILE* out = pp_Output ? fopen(pp_Output, "ab") : nullptr;
  if (pp_Output && !out) return attachFailed(pp_Output, errno);
  std::vector<u8> input;
  if (pp_Input) {
    FILE* in = fopen(pp_Input, "rb");
    if (!in) {
      const int e = errno;
      if (out) fclose(out);
      return attachFailed(pp_Input, e);
    }
    u8 buf[4096];
    size_t r;
    while ((r = fread(buf, 1, sizeof buf, in)) > 0) input.insert(input.end(), buf, buf + r);
    fclose(in);
  }
  Uart& u = M().uart[n];
  u.backend = Backend::File;
  u.file = out;
  // The whole input is queued at once but still arrives at line speed, one character time per
  // byte.
  for (u8 b : input) u.rx_queue.push_back(b);
  reader_refresh();
  kick(n);
  notify_platform();
  return true;
}

bool hostuart_WaitPeer(u8 n, const std::atomic<bool>* pp_Stop) {
  if (n >= HOSTUART_COUNT) return false;
  Uart& u = M().uart[n];
  if (u.backend == Backend::Tcp) {
    while (u.fd < 0) {
      if (pp_Stop && *pp_Stop) return false;
      pollfd p{u.listen_fd, POLLIN, 0};
      // The 100 ms limit lets the stop flag be noticed; hostuart_PollInput does the accept that
      // sets fd.
      if (poll(&p, 1, 100) > 0) hostuart_PollInput();
    }
    return true;
  }
  if (u.backend != Backend::Pty) return false;
  // Without our own terminal side open, the master hangs up until a peer
  // opens it.
  const std::string name = ptsname(u.fd) ? ptsname(u.fd) : "";
  // The watch is off while our own side closes and reopens, so neither is taken for a peer.
  watch_terminal(n, false);
  if (u.slave_fd >= 0) close(u.slave_fd);
  u.slave_fd = -1;
  bool peer = false;
  while (!(pp_Stop && *pp_Stop)) {
    pollfd p{u.fd, POLLIN, 0};
    if (poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP)) {
      peer = true;
      break;
    }
    usleep(50'000);
  }
  u.slave_fd = name.empty() ? -1 : open(name.c_str(), O_RDWR | O_NOCTTY);
  if (u.slave_fd >= 0) {
    termios tio{};
    tcgetattr(u.slave_fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(u.slave_fd, TCSANOW, &tio);
  }
  watch_terminal(n, true);
  if (u.watch >= 0) {
    // The peer's open went unwatched, so it is counted by hand.
    u.peers = peer ? 1 : 0;
    set_dtr(n, peer);
  }
  return peer;
}

bool hostuart_PollInput() {
  bool any = false;
  for (u8 n = 0; n < HOSTUART_COUNT; ++n) {
    Uart& u = M().uart[n];
    // One peer at a time: another connection waits in the listen queue until the present one has
    // gone.
    if (u.backend == Backend::Tcp && u.fd < 0 && u.listen_fd >= 0) {
      const int c = accept4(u.listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c >= 0) {
        u.fd = c;
        set_dtr(n, true);
        // Sends what was held while nobody was connected.
        flush_output(n);
      }
    }
    read_terminal_opens(n);
    if (u.fd < 0) continue;
    u8 buf[4096];
    for (;;) {
      const ssize_t r = read(u.fd, buf, sizeof buf);
      if (r > 0) {
        for (ssize_t i = 0; i < r; ++i) u.rx_queue.push_back(buf[i]);
        any = true;
        continue;
      }
      // A read of 0 on TCP means the peer closed. With fd at -1 the next call can accept another
      // peer.
      if (r == 0 && u.backend == Backend::Tcp) {  // peer gone
        close(u.fd);
        u.fd = -1;
        set_dtr(n, false);
      }
      break;
    }
    kick(n);
  }
  // An accept or a lost peer changes the set of descriptors to watch.
  reader_refresh();
  notify_platform();
  return any;
}

void hostuart_InputFds(std::vector<int>* pp_Fds) {
  for (const Uart& u : M().uart) {
    if (u.fd >= 0) pp_Fds->push_back(u.fd);
    if (u.watch_fd >= 0) pp_Fds->push_back(u.watch_fd);
    // The listening socket is left out while a peer is connected, or the reader would keep waking
    // for a connection that is not being accepted.
    if (u.backend == Backend::Tcp && u.fd < 0 && u.listen_fd >= 0) pp_Fds->push_back(u.listen_fd);
  }
}

void hostuart_TestSend(u8 n, const u8* pp_Data, size_t vp_Len) {
  for (size_t i = 0; i < vp_Len; ++i) M().uart[n].rx_queue.push_back(pp_Data[i]);
  kick(n);
  notify_platform();
}

void hostuart_TestSend(u8 n, const std::string& vp_Data) {
  hostuart_TestSend(n, reinterpret_cast<const u8*>(vp_Data.data()), vp_Data.size());
}

void hostuart_TestSendWithError(u8 n, u8 vp_Byte, u8 vp_Flag) {
  // vp_Flag is the bit number in kUscon2, 5 to 7: flag 5 sets entry bit 13, which rx_arrive turns
  // back into 0x20.
  queue_rx(n, static_cast<u16>(vp_Byte | (1u << (vp_Flag + 8))));
}

std::vector<u8> hostuart_TestTake(u8 n) {
  std::vector<u8> r;
  r.swap(M().uart[n].captured);
  return r;
}

void hostuart_SetLoopPlug(u8 n, bool vp_In) {
  if (n < HOSTUART_COUNT) M().uart[n].plug = vp_In;
}
bool hostuart_LoopPlug(u8 n) { return n < HOSTUART_COUNT && M().uart[n].plug; }

// Does not count the character now on the line.
size_t hostuart_RxWaiting(u8 n) { return M().uart[n].rx_queue.size(); }

void hostuart_TestDmaError(u8 unit) {
  Dma& d = M().dma[unit];
  d.dmcon |= kDmError;
  if (unit < 4) raise(hostuart_Source(unit / 2, unit % 2 ? 4 : 3));
}

void hostuart_SetCts(u8 n, bool vp_Stop) {
  Uart& u = M().uart[n];
  u.cts_stop = vp_Stop;
  // The level is mirrored in the register for the firmware to read; kick then sends a byte that
  // CTS was holding back.
  u.reg[kUbcon] = static_cast<u8>(vp_Stop ? u.reg[kUbcon] | 0x04 : u.reg[kUbcon] & ~0x04);
  kick(n);
  notify_platform();
}

bool hostuart_RtsFlowOff(u8 n) { return rx_held(n); }

void hostuart_SetDtr(u8 n, bool vp_On) { set_dtr(n, vp_On); }
void hostuart_HoldDtrOff(u8 n, bool vp_Held) {
  if (n >= HOSTUART_COUNT) return;
  M().uart[n].dtr_held_off = vp_Held;
  // Applies the peer's last request again, so DTR returns by itself when the hold ends and the
  // peer still wants it.
  set_dtr(n, M().uart[n].peer_dtr);
}
bool hostuart_Dtr(u8 n) { return M().uart[n].dtr; }
void hostuart_OnDtrChange(std::function<void(u8, bool)> vp_Listener) { M().dtr_listener = std::move(vp_Listener); }
bool hostuart_Break(u8 n) { return (M().uart[n].reg[kUscon3] & 0x02) != 0; }
