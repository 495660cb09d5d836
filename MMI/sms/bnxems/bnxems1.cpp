// The SMS application's hooks the messaging engine calls, in the engine's
// form: the file store's copy in the file system, posting, the clock, and
// the display hooks handed to the device layer (bnx9bridge.cpp). The
// engine's start on the MMI task.
#include <cstring>

#include "bnxems.h"
#include "emsdevice.h"
#include "emsdisp.h"
#include "emsdraw.h"
#include "emsedit.h"
#include "emsnav.h"
#include "tfsapp.h"

const char kBnxEmsStoreFile[] = "/app/ems.dat";

namespace {

enum : u32 { HEAP_SIZE = 65536, STORE_SIZE = 65536 };
alignas(16) MByte ga_Heap[HEAP_SIZE];
alignas(16) MByte ga_Store[STORE_SIZE];
const char k_StoreNew[] = "/app/ems.new";

// Store operations started and not yet completed: they complete once the
// engine's call that started them has returned.
enum class Op : u8 { Read, Persist, Erase };
struct Pending {
  Op op;
  MByte* base;
  u32 size;
};
enum : u8 { PENDING_MAX = 4 };
Pending ga_Pending[PENDING_MAX];
u8 gv_PendingCount;
bool gv_Settling, gv_Started;
// The last chain the engine built (freed by its destroy).
BUILDMSG gs_Built;
// The engine's list of the viewed message's objects (their data is the
// message's).
MEDIAOBJECTS gs_All;
// The device layer's record of a built chain (bnx.h's t_BnxBuilt).
struct BnxBuilt {
  void* p_Chain;
  u8 v_Total;
};

bool ReadCopy(MByte* pp_Base, u32 vp_Size) {
  s32 vl_Size = 0;
  if (TFFS_FGetSize(kBnxEmsStoreFile, &vl_Size) != 0 || vl_Size < 0 || static_cast<u32>(vl_Size) != vp_Size)
    return false;
  t_gfl_FILE* f = nullptr;
  if (TFFS_Fopen(&f, kBnxEmsStoreFile, "rb") != 0) return false;
  s32 n = 0;
  const s32 e = TFFS_Fread(&f, pp_Base, static_cast<s32>(vp_Size), &n);
  TFFS_Fclose(&f);
  return e == 0 && n == static_cast<s32>(vp_Size);
}

// Whole, through a new file put in the old one's place.
bool WriteCopy(const MByte* pp_Base, u32 vp_Size) {
  t_gfl_FILE* f = nullptr;
  if (TFFS_Fopen(&f, k_StoreNew, "wb") != 0) return false;
  s32 n = 0;
  s32 e = TFFS_Fwrite(&f, pp_Base, static_cast<s32>(vp_Size), &n);
  if (TFFS_Fclose(&f) != 0 || n != static_cast<s32>(vp_Size)) e = -1;
  if (e != 0) {
    TFFS_FRemove(k_StoreNew);
    return false;
  }
  TFFS_FRemove(kBnxEmsStoreFile);
  return TFFS_FRename(k_StoreNew, kBnxEmsStoreFile) == 0;
}

bool Run(const Pending& p) {
  switch (p.op) {
    case Op::Read:
      return ReadCopy(p.base, p.size);
    case Op::Persist:
      return WriteCopy(p.base, p.size);
    case Op::Erase: {
      s32 vl_Size = 0;
      return TFFS_FGetSize(kBnxEmsStoreFile, &vl_Size) != 0 || TFFS_FRemove(kBnxEmsStoreFile) == 0;
    }
  }
  return false;
}

u32 Start(Op vp_Op, MByte* pp_Base, u32 vp_Size) {
  if (gv_PendingCount >= PENDING_MAX) return 1;
  ga_Pending[gv_PendingCount++] = {vp_Op, pp_Base, vp_Size};
  return 0;
}

// Completes the operations started, each handed to the engine as its own
// event (which may start the next).
void Settle() {
  if (gv_Settling) return;
  gv_Settling = true;
  while (gv_PendingCount != 0) {
    const Pending p = ga_Pending[0];
    std::memmove(ga_Pending, ga_Pending + 1, sizeof(Pending) * (gv_PendingCount - 1u));
    --gv_PendingCount;
    ClientProcessMessage(Run(p) ? EBNX_OpCompleteSuccess : EBNX_OpCompleteFail, 0, 0);
  }
  gv_Settling = false;
}

ESTATUS Call(u32 vp_Event, u32 vp_Type, MPARAM vp_Param) {
  const ESTATUS r = ClientProcessMessage(vp_Event, vp_Type, vp_Param);
  Settle();
  return r;
}

}  // namespace

// ---- the engine's entry as the device layer calls it ----

s8 BnxEms_Client(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  if (!gv_Started) return -1;
  switch (vp_Event) {
    case MU_ClientActive: {
      // The engine answers active or not; which screen is the SMS module's.
      MBool vl_Active = 0;
      if (Call(MU_ClientActive, 0, reinterpret_cast<MPARAM>(&vl_Active)) != ENoError) return -1;
      if (pp_Data != nullptr) *static_cast<u32*>(pp_Data) = vl_Active ? (BnxEms_EditMode() == 2 ? 2u : 1u) : 0u;
      return 0;
    }
    case MU_PlayMessage:
    case MU_ModifyMsg: {
      // The device layer's converted packets and their count.
      if (pp_Data == nullptr || vp_Param == 0) return -1;
      PLAYMSG m{static_cast<SMS_PACKET**>(pp_Data), vp_Param};
      return Call(vp_Event, 0, reinterpret_cast<MPARAM>(&m)) == ENoError ? 0 : -1;
    }
    case MU_Scrollbar: {
      // The device layer's three u16: first row shown, rows shown, rows.
      if (pp_Data == nullptr) return -1;
      SCROLLBAR sb{};
      if (Call(MU_Scrollbar, 0, reinterpret_cast<MPARAM>(&sb)) != ENoError) return -1;
      u16* v = static_cast<u16*>(pp_Data);
      const auto Cut = [](u32 n) { return static_cast<u16>(n > 0xFFFF ? 0xFFFF : n); };
      v[0] = Cut(sb.viewtop);
      v[1] = Cut(sb.viewbottom > sb.viewtop ? sb.viewbottom - sb.viewtop : 0);
      v[2] = Cut(sb.max);
      return 0;
    }
    case MU_InsertText: {
      // The device layer's text (ended by 0) and its inverse flag.
      if (pp_Data == nullptr) return -1;
      const INSERTTEXT t{static_cast<const UCS2*>(pp_Data), static_cast<MBool>(vp_Param != 0)};
      return Call(MU_InsertText, 0, reinterpret_cast<MPARAM>(&t)) == ENoError ? 0 : -1;
    }
    case MU_PackedSize: {
      // Three bytes: parts, bytes used in the last, DCS code.
      if (pp_Data == nullptr) return -1;
      PACKEDSIZE z{};
      if (Call(MU_PackedSize, 0, reinterpret_cast<MPARAM>(&z)) != ENoError) return -1;
      u8* v = static_cast<u8*>(pp_Data);
      v[0] = static_cast<u8>(z.num_tpdu > 0xFF ? 0xFF : z.num_tpdu);
      v[1] = static_cast<u8>(z.num_bytes > 0xFF ? 0xFF : z.num_bytes);
      v[2] = z.iDCS;
      return 0;
    }
    case MU_BuildMessage: {
      // The device layer's record: the chain and its count. The engine's
      // record is kept for the destroy that frees the chain.
      if (pp_Data == nullptr) return -1;
      BnxBuilt* b = static_cast<BnxBuilt*>(pp_Data);
      if (gs_Built.pTpdu != nullptr) Call(MU_DestroyMessage, 0, reinterpret_cast<MPARAM>(&gs_Built));
      gs_Built = {};
      if (Call(MU_BuildMessage, 0, reinterpret_cast<MPARAM>(&gs_Built)) != ENoError) return -1;
      b->p_Chain = gs_Built.pTpdu;
      b->v_Total = static_cast<u8>(gs_Built.Total > 0xFF ? 0xFF : gs_Built.Total);
      return 0;
    }
    case MU_GetParagraphCount:
    case MU_GetContextStored: {
      // The device layer reads a u32; the engine writes a u16 count or a flag.
      if (pp_Data == nullptr) return -1;
      u16 vl_Count = 0;
      MBool vl_Stored = 0;
      const MPARAM a = vp_Event == MU_GetParagraphCount ? reinterpret_cast<MPARAM>(&vl_Count)
                                                         : reinterpret_cast<MPARAM>(&vl_Stored);
      if (Call(vp_Event, 0, a) != ENoError) return -1;
      *static_cast<u32*>(pp_Data) = vp_Event == MU_GetParagraphCount ? vl_Count : vl_Stored;
      return 0;
    }
    case MU_InsertObject: {
      // The device layer's object in the engine's form (the two records
      // differ in layout and type numbers).
      t_BnxEmsObject o{};
      if (pp_Data == nullptr || !BnxEms_Object(pp_Data, &o)) return -1;
      if (o.v_Width > 0xFF || o.v_Height > 0xFF) return -1;
      MEDIAOBJECT m{};
      m.type = o.v_Kind;
      m.index = o.v_Index;
      const MByte w = static_cast<MByte>(o.v_Width), h = static_cast<MByte>(o.v_Height);
      if (o.v_Kind == BT_PREDEFSOUND || o.v_Kind == BT_USERSOUND)
        m.data.sound = MUSOUND{o.v_Format, o.v_Length, o.p_Data};
      else if (o.v_Kind == BT_PICTURE)
        m.data.picture = MUPICTURE{o.v_Bpp, w, h, o.p_Data};
      else
        m.data.anim = MUANIM{o.v_Frames, o.v_Bpp, w, h, o.v_Duration, o.p_Data};
      return Call(MU_InsertObject, 0, reinterpret_cast<MPARAM>(&m)) == ENoError ? 0 : -1;
    }
    case MU_DestroyMessage:
      if (gs_Built.pTpdu == nullptr) return 0;
      return Call(MU_DestroyMessage, 0, reinterpret_cast<MPARAM>(&gs_Built)) == ENoError ? 0 : -1;
    default:
      return Call(vp_Event, 0, pp_Data != nullptr ? reinterpret_cast<MPARAM>(pp_Data) : vp_Param) == ENoError ? 0 : -1;
  }
}

bool Bnx_EngineStart() {
  if (gv_Started) return true;
  gv_PendingCount = 0;
  if (ClientInitApplication(0, 0, 0, 0, HEAP_SIZE, ga_Heap) != ENoError) return false;
  if (Navigator_Push(1, 0, 0) != ENoError) return false;
  PortalStart s{ga_Heap, HEAP_SIZE, ga_Store, STORE_SIZE, 0};
  if (ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Initialise, reinterpret_cast<MPARAM>(&s)) != EAsyncPending) {
    Navigator_Pop(100);
    gv_PendingCount = 0;
    return false;
  }
  Settle();
  if (Navigator_Foreground() == nullptr || Navigator_Foreground()->kind != NK_PROXY) {
    Navigator_Pop(100);
    return false;
  }
  gv_Started = true;
  gs_Built = {};
  BnxEms_Install(true);
  return true;
}

u8 BnxEms_AllObjects(t_BnxEmsObject* pp_Out, u8 vp_Max) {
  if (!gv_Started) return 0;
  if (gs_All.pMedia != nullptr) Call(MU_DestroyAllObjects, 0, reinterpret_cast<MPARAM>(&gs_All));
  gs_All = {};
  if (Call(MU_GetAllObjects, 0, reinterpret_cast<MPARAM>(&gs_All)) != ENoError) {
    gs_All = {};
    return 0;
  }
  u8 n = 0;
  for (u16 i = 0; i < gs_All.mediaCount && n < vp_Max; ++i) {
    const MEDIAOBJECT* m = gs_All.pMedia[i].object;
    if (m == nullptr) continue;
    t_BnxEmsObject r{};
    r.v_Kind = m->type;
    r.v_Index = m->index;
    switch (m->type) {
      case BT_PICTURE: {
        const MUPICTURE& p = m->data.picture;
        r.v_Frames = 1, r.v_Bpp = p.bitsPerPixel, r.v_Width = p.width, r.v_Height = p.height;
        r.v_Length = (u32{p.bitsPerPixel} * p.width * p.height + 7) / 8;
        r.p_Data = p.data;
        break;
      }
      case BT_ANIMATION: {
        const MUANIM& a = m->data.anim;
        r.v_Frames = a.frames, r.v_Bpp = a.bitsPerPixel, r.v_Width = a.width, r.v_Height = a.height;
        r.v_Duration = a.duration;
        r.v_Length = u32{a.frames} * ((u32{a.bitsPerPixel} * a.width * a.height + 7) / 8);
        r.p_Data = a.data;
        break;
      }
      case BT_USERSOUND:
        r.v_Format = m->data.sound.format;
        r.v_Length = m->data.sound.length;
        r.p_Data = m->data.sound.data;
        break;
      case BT_VCARD:
      case BT_VCALENDAR:
        r.v_Length = m->data.bytes.length;
        r.p_Data = m->data.bytes.data;
        break;
      default: break;
    }
    pp_Out[n++] = r;
  }
  return n;
}

void Bnx_EngineStop() {
  if (!gv_Started) return;
  if (gs_All.pMedia != nullptr) Call(MU_DestroyAllObjects, 0, reinterpret_cast<MPARAM>(&gs_All));
  gs_All = {};
  BnxEms_Install(false);
  Call(EBNX_ExitApplication, 0, 0);
  gv_Started = false;
}

// ---- the SMS application's hooks ----

u32 DeviceReadMemoryAsync(void* base, u32 size) { return Start(Op::Read, static_cast<MByte*>(base), size); }
u32 DevicePersistMemoryAsync(const void* base, u32 size) {
  return Start(Op::Persist, static_cast<MByte*>(const_cast<void*>(base)), size);
}
u32 DeviceEraseMemoryAsync() { return Start(Op::Erase, nullptr, 0); }
ESTATUS DevicePostMessage(u32 eventId, u32 eventType, u32 param) {
  return ClientProcessMessage(eventId, eventType, param);
}
u32 DeviceGetTime() { return BnxEms_Seconds(); }

// ---- display hooks: the device layer draws ----

void DeviceGetClientRect(MRect* rect) {
  s16 c[4];
  BnxEms_ClientRect(c);
  *rect = MRect{{(u16)c[0], (u16)c[1]}, {(u16)c[2], (u16)c[3]}};
}
void DeviceClearRegion(const MRegion* g, MByte style) {
  BnxEms_Clear((s16)g->pTopLeft.uX, (s16)g->pTopLeft.uY, (s16)(g->pTopLeft.uX + g->uWidth - 1),
               (s16)(g->pTopLeft.uY + g->uHeight - 1), style);
}
void DeviceInvertRegion(const MRegion* g) {
  BnxEms_Invert((s16)g->pTopLeft.uX, (s16)g->pTopLeft.uY, (s16)(g->pTopLeft.uX + g->uWidth - 1),
                (s16)(g->pTopLeft.uY + g->uHeight - 1));
}
void DeviceTextMeasure(const UCS2* text, MUint n, u16 font, MUint* width, MUint* height) {
  u16 w = 0, h = 0;
  BnxEms_Measure(text, (u16)(n > 0xFFFF ? 0xFFFF : n), font, &w, &h);
  *width = w;
  *height = h;
}
void DeviceDrawText(const MPoint* p, const UCS2* text, MUint n, u16 font) {
  BnxEms_Text((s16)p->uX, (s16)p->uY, text, (u16)(n > 0xFFFF ? 0xFFFF : n), font);
}
void DeviceDrawLine(const MPoint* a, const MPoint* b) { BnxEms_Line((s16)a->uX, (s16)a->uY, (s16)b->uX, (s16)b->uY); }
void DeviceDrawFocusLine(const MPoint* a, const MPoint* b) {
  BnxEms_Focus((s16)a->uX, (s16)a->uY, (s16)b->uX, (s16)b->uY);
}
void DeviceDrawRawBits(const MPoint* p, const MBitStruct* bits) {
  if (bits == nullptr) return;
  // One bit a pixel, rows padded to bytes.
  const u32 len = (u32)((bits->uSize.uWidth + 7u) / 8u) * bits->uSize.uHeight;
  BnxEms_Bits((s16)p->uX, (s16)p->uY, bits->uBitsPerPixel, bits->uSize.uWidth, bits->uSize.uHeight, bits->pBytes, len);
}
void DeviceConvertToGSM7(UCS2* text, MUint n) { BnxEms_ToGsm7(text, (u16)(n > 0xFFFF ? 0xFFFF : n)); }

// ---- the host's side of the engine's own screens ----

namespace {
enum : u32 { CLIPBOARD_CHARS = 160 };
UCS2 ga_Clipboard[CLIPBOARD_CHARS];
u32 gv_ClipboardChars;
}  // namespace

// The clipboard of cut and copied text (n in bytes, as the engine counts).
u32 DeviceQueryClipboard() { return gv_ClipboardChars * 2u; }
u32 DeviceCopyFromClipboard(UCS2* out, u32 n) {
  if (out == nullptr) return 1;
  const u32 chars = n / 2u < gv_ClipboardChars ? n / 2u : gv_ClipboardChars;
  std::memcpy(out, ga_Clipboard, chars * sizeof(UCS2));
  return 0;
}
u32 DeviceCopyToClipboard(const UCS2* text, u32 n) {
  // Refused rather than cut: a paste gives back all that was copied.
  if (text == nullptr || n / 2u > CLIPBOARD_CHARS) return 1;
  gv_ClipboardChars = n / 2u;
  std::memcpy(ga_Clipboard, text, gv_ClipboardChars * sizeof(UCS2));
  return 0;
}
// Keys reach the engine through the device layer's input parser: the
// engine's own multi-tap is not used.
u32 DeviceGetKeyTimerInterval() { return 0; }
UCS2 DeviceGetNextChar(UCS2, u32) { return 0; }
// The SMS screens draw their soft keys themselves (the view and write frames).
void DeviceDrawSoftKey(const SoftkeyAttr*) {}
void DeviceSetSoftKeyState(const SoftkeyAttr*, MBool) {}
void DeviceFocusChange(MBool) {}
void DeviceNotify(const void*) {}
// The handset sends through the SMS module's own path (the built chain, its
// sending screen): the engine's progress node is not offered a TPDU.
MBool DeviceSubmitSmsTpdu(const MByte*, u32) { return 0; }
// Not joined yet: no phone-book entry, no logo or ring tone taken.
u32 DevicePhoneBook(u32, UCS2*, MByte*, u32) { return 5; }
void DeviceUpdateLogo(const MBitStruct*) {}
MBool DeviceUpdateRingToneMelody(MELODY_FORMAT, const MByte*, u32) { return 0; }
