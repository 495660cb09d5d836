// Register bus; see hostbus.h for the model.
#include "hostbus.h"

#include <cstring>

#include "hostcpu.h"

namespace {

enum : u32 {
  REGIONS = 4096,        // 1 MiB each: address >> 20
  PAGES = 4096,          // 256 bytes each: (address >> 8) & 0xFFF
  MAX_REGIONS = 16,      // regions in use at once
  MAX_SHARED = 64,       // pages owned by several devices
  // Slots stop at 32 and shared tables at 64, so neither reaches this bit and one u16 entry can
  // hold either kind.
  SHARED_FLAG = 0x8000,  // page entry: index of a byte-owner table
};

// Device slot 0 is "none"; slots 1.. in attach order.
const t_hostbus_Device* ga_Devices[HOSTBUS_MAX_DEVICES + 1];
u32 gv_Devices;

u8 ga_Region[REGIONS];                // 0 none, else 1 + index into ga_Pages
u16 ga_Pages[MAX_REGIONS][PAGES];     // slot, or SHARED_FLAG | shared table
u8 ga_Shared[MAX_SHARED][256];        // slot of each byte
u32 gv_Regions, gv_Shared;

t_hostbus_Fault ga_Faults[HOSTBUS_FAULT_LOG];
u32 gv_Faults;

// Splits the address: 0x00412345 is region 0x004, page 0x123, byte 0x45. An unset region, a free
// page and a free byte all give slot 0, whose null entry makes DeviceAt return null.
inline u8 SlotOf(u32 a) {
  const u8 r = ga_Region[a >> 20];
  if (!r) return 0;
  const u16 e = ga_Pages[r - 1][(a >> 8) & 0xFFF];
  return (e & SHARED_FLAG) ? ga_Shared[e & ~SHARED_FLAG][a & 0xFF] : static_cast<u8>(e);
}

inline const t_hostbus_Device* DeviceAt(u32 a) { return ga_Devices[SlotOf(a)]; }

void Fault(u32 a, u8 width, bool write, u16 value) {
  ga_Faults[gv_Faults % HOSTBUS_FAULT_LOG] = {a, value, width, write};
  ++gv_Faults;
}

u8 SlotFor(const t_hostbus_Device* d) {
  for (u32 i = 1; i <= gv_Devices; ++i)
    if (ga_Devices[i] == d) return static_cast<u8>(i);
  return 0;
}

// Gives a known device its existing slot even when the table is full, and 0 when a new one does
// not fit. Slots are handed out in sequence, which fixes the order of the power hooks.
u8 AddDevice(const t_hostbus_Device* d) {
  const u8 s = SlotFor(d);
  if (s || gv_Devices == HOSTBUS_MAX_DEVICES) return s;
  ga_Devices[++gv_Devices] = d;
  return static_cast<u8>(gv_Devices);
}

// Bytes [lo, hi] of one page (lo and hi in the same page).
struct t_Span {
  u32 lo, hi;
  bool whole() const { return (lo & 0xFF) == 0 && (hi & 0xFF) == 0xFF; }
};

// Page entry of an address; 0 when its region is not set up.
u16 EntryOf(u32 a) {
  const u8 r = ga_Region[a >> 20];
  return r ? ga_Pages[r - 1][(a >> 8) & 0xFFF] : 0;
}

// Cuts an inclusive range at page borders: 0x1F0 to 0x310 gives 0x1F0-0x1FF, 0x200-0x2FF and
// 0x300-0x310. Needs lo <= hi. The exit test comes before the step, so a range ending at
// 0xFFFFFFFF stops instead of wrapping to 0.
template <typename F>
void EachSpan(u32 lo, u32 hi, F f) {
  for (u32 a = lo;;) {
    const u32 end = (a | 0xFF) < hi ? (a | 0xFF) : hi;
    f(t_Span{a, end});
    if (end == hi) break;
    a = end + 1;
  }
}

// Whether the span is free or the slot's, and what claiming it needs.
bool Check(t_Span s, u8 slot, u32* regions, u32* shared, bool* any_free, u32* seen_regions) {
  const u8 r = ga_Region[s.lo >> 20];
  if (!r) {
    // A region is counted once, at its first span.
    const u32 region = s.lo >> 20;
    bool counted = false;
    for (u32 i = 0; i < *regions; ++i) counted = counted || seen_regions[i] == region;
    if (!counted && *regions < MAX_REGIONS) seen_regions[*regions] = region;
    if (!counted) ++*regions;
    *any_free = true;
    // Part of a page cannot be named by a direct entry, so Claim will take a byte-owner table for
    // it.
    if (!s.whole()) ++*shared;
    return true;
  }
  const u16 e = EntryOf(s.lo);
  if (e & SHARED_FLAG) {
    for (u32 a = s.lo; a <= s.hi; ++a) {
      const u8 o = ga_Shared[e & ~SHARED_FLAG][a & 0xFF];
      if (o && o != slot) return false;
      if (!o) *any_free = true;
    }
    return true;
  }
  // A directly named page belongs wholly to one device, so even a partial span of it is refused to
  // another.
  if (e && e != slot) return false;
  if (!e) {
    *any_free = true;
    if (!s.whole()) ++*shared;
  }
  return true;
}

// Relies on Check having passed for the whole range and on hostbus_Attach having compared the
// counts with the limits: it neither looks for other owners nor tests for a full table.
void Claim(t_Span s, u8 slot) {
  u8& r = ga_Region[s.lo >> 20];
  if (!r) {
    r = static_cast<u8>(++gv_Regions);
    // hostbus_Reset leaves old page entries behind, so a region is cleared when it is taken into
    // use.
    std::memset(ga_Pages[r - 1], 0, sizeof ga_Pages[r - 1]);
  }
  u16& e = ga_Pages[r - 1][(s.lo >> 8) & 0xFFF];
  if (e == slot) return;
  if (e == 0 && s.whole()) {
    e = slot;
    return;
  }
  // Turns a direct entry into a table whose bytes all start with the old slot; after Check that is
  // 0, so bytes outside the span stay free.
  if (!(e & SHARED_FLAG)) {
    u8* t = ga_Shared[gv_Shared];
    std::memset(t, static_cast<u8>(e), 256);
    e = static_cast<u16>(SHARED_FLAG | gv_Shared++);
  }
  u8* t = ga_Shared[e & ~SHARED_FLAG];
  for (u32 a = s.lo; a <= s.hi; ++a) t[a & 0xFF] = slot;
}

}  // namespace

bool hostbus_Attach(const t_hostbus_Device* pp_Device, u32 vp_Low, u32 vp_High) {
  if (!pp_Device || vp_Low > vp_High) return false;
  u8 slot = SlotFor(pp_Device);
  const u8 check_slot = slot ? slot : 0xFF;  // a new device owns nothing yet
  u32 regions = 0, shared = 0;
  u32 seen[MAX_REGIONS];
  bool any_free = false, ok = true;
  EachSpan(vp_Low, vp_High, [&](t_Span s) {
    if (ok) ok = Check(s, check_slot, &regions, &shared, &any_free, seen);
  });
  if (!ok) return false;
  if (!any_free) return true;
  // Both limits are tested before a new device gets a slot, so a refusal here does not leave it in
  // the table with hooks but no addresses.
  if (gv_Regions + regions > MAX_REGIONS || gv_Shared + shared > MAX_SHARED) return false;
  if (!slot) slot = AddDevice(pp_Device);
  if (!slot) return false;
  EachSpan(vp_Low, vp_High, [&](t_Span s) { Claim(s, slot); });
  return true;
}

bool hostbus_Join(const t_hostbus_Device* pp_Device) { return pp_Device && AddDevice(pp_Device) != 0; }

const t_hostbus_Device* hostbus_Owner(u32 vp_Address) { return DeviceAt(vp_Address); }

bool hostbus_Mapped(u32 vp_Low, u32 vp_High) {
  if (vp_Low > vp_High) return false;
  for (u32 a = vp_Low;; ++a) {
    if (DeviceAt(a) == nullptr) return false;
    if (a == vp_High) return true;
  }
}

bool hostbus_Has(const t_hostbus_Device* pp_Device) { return SlotFor(pp_Device) != 0; }

void hostbus_Reset() {
  std::memset(ga_Devices, 0, sizeof ga_Devices);
  std::memset(ga_Region, 0, sizeof ga_Region);
  gv_Devices = gv_Regions = gv_Shared = 0;
  hostbus_ClearFaults();
}

void hostbus_PowerOn() {
  for (u32 i = 1; i <= gv_Devices; ++i)
    if (ga_Devices[i]->p_PowerOn) ga_Devices[i]->p_PowerOn();
}

void hostbus_WarmReset(void (*pp_ProcessorReset)()) {
  // Two passes, not one: the p_PreReset hooks have all run before the processor's reset, and no
  // p_WarmReset runs until that is done.
  for (u32 i = 1; i <= gv_Devices; ++i)
    if (ga_Devices[i]->p_PreReset) ga_Devices[i]->p_PreReset();
  if (pp_ProcessorReset) pp_ProcessorReset();
  for (u32 i = 1; i <= gv_Devices; ++i)
    if (ga_Devices[i]->p_WarmReset) ga_Devices[i]->p_WarmReset();
}

u32 hostbus_FaultCount() { return gv_Faults; }

t_hostbus_Fault hostbus_Fault(u32 vp_Index) {
  // After 20 faults with a log of 16, first is 4: index 0 reads entry 4, and index 12 wraps to
  // entry 0, which holds fault 16.
  const u32 first = gv_Faults > HOSTBUS_FAULT_LOG ? gv_Faults - HOSTBUS_FAULT_LOG : 0;
  if (first + vp_Index >= gv_Faults) return {};
  return ga_Faults[(first + vp_Index) % HOSTBUS_FAULT_LOG];
}

void hostbus_ClearFaults() {
  gv_Faults = 0;
  std::memset(ga_Faults, 0, sizeof ga_Faults);
}

// ---- Accesses ---------------------------------------------------------------

u8 hostbus_Read8(u32 a) {
  const t_hostbus_Device* d = DeviceAt(a);
  if (!d) {
    Fault(a, 8, false, 0);
    return static_cast<u8>(HOSTBUS_OPEN);
  }
  if (d->p_Read8) return d->p_Read8(a);
  // A word 0x1234 gives 0x12 at its even address and 0x34 at the odd one.
  if (d->p_Read16) return static_cast<u8>(d->p_Read16(a & ~1u) >> ((a & 1) ? 0 : 8));
  return static_cast<u8>(HOSTBUS_OPEN);
}

void hostbus_Write8(u32 a, u8 v) {
  const t_hostbus_Device* d = DeviceAt(a);
  if (!d) {
    Fault(a, 8, true, v);
    return;
  }
  if (d->p_Write8) {
    d->p_Write8(a, v);
  } else if (d->p_Write16) {
    const u32 w = a & ~1u;
    // The read is a real handler call, made to keep the other half: over an old 0x1234, writing
    // 0x56 gives 0x5634 at the even address and 0x1256 at the odd one.
    const u16 old = d->p_Read16 ? d->p_Read16(w) : u16{HOSTBUS_OPEN};
    d->p_Write16(w, (a & 1) ? static_cast<u16>((old & 0xFF00) | v) : static_cast<u16>((old & 0x00FF) | v << 8));
  }
}

u16 hostbus_Read16(u32 a) {
  const t_hostbus_Device* d = (a & 1) ? nullptr : DeviceAt(a);
  if (!d) {
    Fault(a, 16, false, 0);
    return HOSTBUS_OPEN;
  }
  if (d->p_Read16) return d->p_Read16(a);
  if (d->p_Read8) {
    // A statement of its own fixes the order; the operands of | in one expression may be evaluated
    // either way round.
    const u8 hi = d->p_Read8(a);
    return static_cast<u16>(hi << 8 | d->p_Read8(a + 1));
  }
  return HOSTBUS_OPEN;
}

void hostbus_Write16(u32 a, u16 v) {
  const t_hostbus_Device* d = (a & 1) ? nullptr : DeviceAt(a);
  if (!d) {
    Fault(a, 16, true, v);
    return;
  }
  if (d->p_Write16) {
    d->p_Write16(a, v);
  } else if (d->p_Write8) {
    d->p_Write8(a, static_cast<u8>(v >> 8));
    d->p_Write8(a + 1, static_cast<u8>(v));
  }
}

void hostbus_Write16Block(u32 a, const u16* p, u32 n) {
  const t_hostbus_Device* d = (a & 1) ? nullptr : DeviceAt(a);
  if (!d) {
    // Each word is recorded with the same address, since a block write does not advance.
    for (u32 i = 0; i < n; ++i) Fault(a, 16, true, p[i]);
    return;
  }
  if (d->p_Write16Block) {
    d->p_Write16Block(a, p, n);
  } else if (d->p_Write16) {
    for (u32 i = 0; i < n; ++i) d->p_Write16(a, p[i]);
  } else if (d->p_Write8) {
    for (u32 i = 0; i < n; ++i) {
      d->p_Write8(a, static_cast<u8>(p[i] >> 8));
      d->p_Write8(a + 1, static_cast<u8>(p[i]));
    }
  }
}

void hostbus_BusyPoll() { hostcpu_BusyPoll(); }
u32 hostbus_BusyPolls(u32 vp_Most) { return hostcpu_BusyPolls(vp_Most); }
