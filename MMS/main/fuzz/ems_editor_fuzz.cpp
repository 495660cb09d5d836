// Received segments played (view mode) or opened for editing through the
// client entry into the editor node, then a sequence of keys, characters,
// clipboard pastes and client commands from the input; the node is popped
// and the heap must end as it started.
#include <cstring>
#include <string>
#include <vector>

#include "emsedit.h"
#include "emshost.h"
#include "fuzzkit.h"

// The fuzz target's own answer to this device hook: a nonzero second argument gives the key
// itself, zero gives the next code, so '2' yields '2' or '3'.
UCS2 DeviceGetNextChar(UCS2 key, u32 first) { return (UCS2)(first ? key : key + 1); }

namespace {

// Fixes the event type at 0; a request that needs a type, such as the format one in Command, calls
// ClientProcessMessage directly.
ESTATUS Send(u32 id, MPARAM p = 0) { return ClientProcessMessage(id, 0, p); }

// Runs one step: a byte picks the operation and further bytes supply its operands, so an input
// replays identically. Statuses are mostly dropped because a refusal is a legal outcome; they are
// tested where a success hands over data to release or must agree with another answer.
void Command(fuzzkit::Input& in) {
  const MByte op = in.Byte();
  switch (op % 24) {
    case 0:
      (void)Send(EBNX_Character, in.Word());
      break;
    case 1:
      (void)Send(EBNX_KeyPressed, '0' + in.Byte() % 10);
      break;
    case 2: {
      const std::vector<u8> b = in.Chunk();
      // Two bytes make one character and an odd last byte is dropped, so a 5-byte chunk pastes 2
      // characters.
      emshost::Rec().clipboard.assign(reinterpret_cast<const char16_t*>(b.data()), b.size() / 2);
      (void)Send(EBNX_Paste);
      break;
    }
    case 3:
      (void)Send(EBNX_BeginCut + (in.Byte() & 1));
      break;
    case 4:
      (void)Send(EBNX_EndAction);
      break;
    case 5: {
      static const u8 moves[] = {MU_ScrollLeft,       MU_ScrollRight,     MU_ScrollLeftWord, MU_ScrollRightWord,
                                 MU_ScrollUp,         MU_ScrollDown,      MU_NavigFocusLeft, MU_NavigFocusRight,
                                 MU_PageUp,           MU_PageDown,        EBNX_ScrollUpLong, EBNX_ScrollDownLong,
                                 EBNX_ScrollLeftLong, EBNX_ScrollRightLong, EBNX_Cancel};
      (void)Send(moves[in.Byte() % sizeof moves]);
      break;
    }
    case 6:
      (void)Send(MU_Backspace, in.Byte() % 8);
      break;
    case 7: {
      std::u16string s;
      // Codes run from 0 to 0x1FF, so the text can hold terminators, control characters and
      // characters outside the GSM alphabet.
      for (MByte n = in.Byte() % 12; n > 0; n--) s += (char16_t)(in.Byte() | (in.Byte() & 1) << 8);
      INSERTTEXT t{reinterpret_cast<const UCS2*>(s.c_str()), (MBool)(in.Byte() & 1)};
      (void)Send(MU_InsertText, reinterpret_cast<MPARAM>(&t));
      break;
    }
    case 8: {
      FORMATREQ f{(MByte)(1u << (in.Byte() % 8)), in.Byte()};
      // Alignment is a two-bit field (FMT_ALIGN_MASK), so a mask with just one of its bits is
      // widened to both; a shift of 4 stays 0x10, bold alone.
      if (f.mask == 1 || f.mask == 2) f.mask = 3;
      (void)ClientProcessMessage(EBNX_ClientEvent, EBNX_Type_Format, reinterpret_cast<MPARAM>(&f));
      break;
    }
    case 9: {
      PACKEDSIZE ps{};
      (void)Send(MU_PackedSize, reinterpret_cast<MPARAM>(&ps));
      break;
    }
    case 10: {
      UCS2 buf[64];
      // The capacity offered is 0 to 64 characters, never more than buf holds; x.len is read again
      // after the call as the extracted length.
      EXTRACTTEXT x{buf, (u16)(in.Byte() % 65)};
      (void)Send(MU_ExtractText, reinterpret_cast<MPARAM>(&x));
      FUZZ_CHECK(x.len <= 64, "extracted past the buffer");
      break;
    }
    case 11: {
      MEDIAOBJECTS all{};
      if (Send(MU_GetAllObjects, reinterpret_cast<MPARAM>(&all)) == ENoError)
        (void)Send(MU_DestroyAllObjects, reinterpret_cast<MPARAM>(&all));
      break;
    }
    case 12: {
      // 256 bytes cover both uses: a 32 x 32 picture at one bit per pixel takes 128, and the byte
      // and sound lengths below reach 255.
      static const MByte bits[2 * 32 * 32 / 8] = {0x5A};
      MEDIAOBJECT o{(MByte)(in.Byte() % 12), in.Byte(), {}};
      o.data.picture = MUPICTURE{1, (MByte)(in.Byte() % 33), (MByte)(in.Byte() % 33), bits};
      if (o.type == BT_VCARD || o.type == BT_VCALENDAR) o.data.bytes = MUBYTES{in.Byte(), bits};
      if (o.type == BT_USERSOUND) o.data.sound = MUSOUND{(MELODY_FORMAT)(in.Byte() % 4), in.Byte(), bits};
      (void)Send(MU_InsertObject, reinterpret_cast<MPARAM>(&o));
      break;
    }
    case 13: {
      BUILDMSG b{};
      if (Send(MU_BuildMessage, reinterpret_cast<MPARAM>(&b)) == ENoError)
        (void)Send(MU_DestroyMessage, reinterpret_cast<MPARAM>(&b));
      break;
    }
    case 14:
      (void)Send(EBNX_TimerComplete, 25);
      break;
    case 15:
      (void)Send(EBNX_CancelLong);
      break;
    case 16: {
      FOCUSOBJECT fo{};
      // The object data is released only after a successful query, since a failed one hands
      // nothing over.
      if (Send(MU_GetFocusObject, reinterpret_cast<MPARAM>(&fo)) == ENoError)
        (void)Send(MU_DestroyObjectData, reinterpret_cast<MPARAM>(fo.pObjectFocus));
      break;
    }
    case 17:
      (void)Send(EBNX_MelodyTermination, 2);
      break;
    case 18: {
      MBool b = 0;
      (void)Send(MU_IsSMSMessage, reinterpret_cast<MPARAM>(&b));
      (void)Send(MU_NewSentence, reinterpret_cast<MPARAM>(&b));
      (void)Send(MU_IsMessageContentForwardable, reinterpret_cast<MPARAM>(&b));
      break;
    }
    case 19: {
      SCROLLBAR sb{};
      (void)Send(MU_Scrollbar, reinterpret_cast<MPARAM>(&sb));
      break;
    }
    case 20:
      (void)Send(EBNX_Softkey, in.Byte() % 4);
      break;
    case 21: {
      // One to three items in the host's form with parameters from the input.
      static const MByte bits[4 * 2 * 32 * 32 / 8] = {0x5A};  // the largest animation made below
      static const UCS2 chars[40] = {'a', 10, 'b', 13, '.'};
      // Declared outside the loop because each item keeps a pointer to its entry until the list is
      // sent.
      TagParams params[3] = {};
      MEDIAITEM items[3] = {};
      const MByte n = (MByte)(1 + in.Byte() % 3);
      for (MByte k = 0; k < n; k++) {
        TagParams& p = params[k];
        // The limits keep the data inside bits: 4 frames x 2 bits x 32 x 32 / 8 = 1024 bytes.
        p.Anim = ANIM{in.Byte(), (MByte)(in.Byte() % 5), (MByte)(in.Byte() % 3), (MByte)(in.Byte() % 33),
                      (MByte)(in.Byte() % 33), 0, 500, bits, 0, 0};
        const MByte type = (MByte)(in.Byte() % 14);
        // Sound and Anim share the union's storage; the SOUND temporary is built first, so AnimNo
        // is read before it is overwritten.
        if (type == NT_PREDEFSOUND) p.Sound = SOUND{p.Anim.AnimNo, nullptr, nullptr, 0, 0, nullptr};
        if (type == NT_MELODY) p.Sound = SOUND{255, nullptr, bits, (u16)(in.Byte() % 3), in.Byte(), bits};
        if (type >= NT_PHONENUMBER && type <= NT_URL) p.FText = FTEXT{0, (u16)(in.Byte() % 41), in.Byte(), const_cast<UCS2*>(chars)};
        if (type >= NT_VCARD) p.Bin = BINDATA{const_cast<MByte*>(bits), (u16)in.Byte()};
        items[k] = MEDIAITEM{type, in.Byte(), 0, &p};
      }
      MEDIAITEMS list{n, items};
      (void)Send(EBNX_InsertEmbeddedObjectData, reinterpret_cast<MPARAM>(&list));
      break;
    }
    case 22: {
      NATIVEOBJECT o{};
      MBool count = 0;
      (void)Send(EBNX_GetEmbeddedObjectCount, reinterpret_cast<MPARAM>(&count));
      const ESTATUS r = Send(EBNX_GetEmbeddedObjectData, reinterpret_cast<MPARAM>(&o));
      FUZZ_CHECK((r == ENoError) == (count == 1), "object data without a count");
      break;
    }
    default:
      (void)Send(EBNX_Character, 'a' + op % 26);
      // Reached when op % 24 is 23, for example op 23 types 'x' and op 47 types 'v'.
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()) == ENoError, "heap");
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  ResetEMSTagOps(&gHeadTOp);
  // Taken after initialisation, so blocks the client holds from its start do not count as kept by
  // the editor.
  const u32 start = MemMgr_BytesInBlocks();
  fuzzkit::Input in(data, size);
  const MByte how = in.Byte() % 3;
  std::vector<SMS_PACKET> segs;
  for (MByte n = in.Byte() % 4; n > 0 && !in.Empty(); n--) {
    SMS_PACKET p;
    std::memset(&p, 0, sizeof p);
    p.TPDUData.iHeaderByte1 = in.Byte();
    p.TPDUData.iDCS = in.Byte();
    p.TPDUData.iUserDataLength = in.Byte();
    const std::vector<u8> ud = in.Chunk();
    // The copy stops at 140 bytes, while iUserDataLength came from the input separately and may
    // disagree with the bytes present. An empty chunk is skipped because its data pointer may be
    // null.
    if (!ud.empty()) std::memcpy(p.TPDUData.iUserData, ud.data(), ud.size() < SMS_USER_DATA ? ud.size() : SMS_USER_DATA);
    segs.push_back(p);
  }
  std::vector<SMS_PACKET*> ptrs;
  // Addresses are collected only once segs is complete, since push_back can move its elements.
  for (auto& s : segs) ptrs.push_back(&s);
  PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
  const u32 event = how == 0 ? MU_PlayMessage : how == 1 ? MU_ModifyMsg : MU_Create;
  // A refusal must undo everything: no node in the foreground and the heap back at its starting
  // figure.
  if (ClientProcessMessage(event, 0, reinterpret_cast<MPARAM>(&m)) != ENoError) {
    FUZZ_CHECK(Navigator_Foreground() == nullptr, "a refused message kept a node");
    FUZZ_CHECK(MemMgr_BytesInBlocks() == start, "a refused message kept memory");
    return 0;
  }
  // A command may close the editor itself, so the foreground node is checked before each step.
  for (int k = 0; k < 200 && !in.Empty() && Navigator_Foreground() != nullptr; k++) Command(in);
  // The loop can also stop with a node still open, so the nodes are popped before the heap is
  // compared.
  Navigator_Pop(100);
  FUZZ_CHECK(MemMgr_BytesInBlocks() == start, "the editor kept memory");
  return 0;
}
