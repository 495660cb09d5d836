// Gallery node: the pictures, animations and melodies of the file store or
// of the built-in sets, one at a time; the current one drawn frame by frame
// or played; saved, overwritten or deleted after a confirmation, or handed
// to the editor for insertion.
#include "ems0int.h"
#include "emsdevice.h"
#include "emsedit.h"
#include "emsnav.h"

namespace {

const u32 grGallerys[14] = {206, 207, 208, 209, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220};
enum : u32 { GLYPH_HEADER = 14, GLYPH_HEADER_PICK = 15, GLYPH_MELODY = 13, MELODY_NAME = 210, SOUND_NAME = 196 };
enum : u32 { REQUEST_BUFFER = 20 };
// Kept in node.phase while a confirmation or acknowledgement is in front of the gallery.
// Gallery_Activate reads it when the gallery becomes active again; 0 means nothing is pending.
enum : MByte { PH_OVERWRITE = 1, PH_TO_VIEWER = 2, PH_DELETE = 3, PH_TO_LIBRARY = 4, PH_TO_EDITOR = 5 };

u32 Row(const GalleryNode* g) { return g->node.id; }
// True for the rows whose items come from the file store. Such a row needs a request, because its
// fsType selects the files to list; Gallery_Initialise refuses the node without one.
bool Stored(const GalleryNode* g) {
  const u32 r = Row(g);
  return (r >= GALLERY_BROWSE_ROW && r < GALLERY_BROWSE_ROW + 3) || (r >= GALLERY_SAVE_ROW && r < GALLERY_BUILTIN_ROW);
}
bool BuiltIn(const GalleryNode* g) { return Row(g) >= GALLERY_BUILTIN_ROW && Row(g) < GALLERY_BUILTIN_ROW + 3; }
// onHeader alone is not enough: it is also set in galleries without a header text, where it has no
// effect and the item at index is shown. Test the header position through this function, not
// through the flag.
bool WithHeader(const GalleryNode* g) { return g->onHeader && g->request != nullptr && g->request->header != nullptr; }
bool IsMelody(const GalleryNode* g) {
  return Row(g) == GALLERY_BUILTIN_ROW + 2 || (g->request != nullptr && g->request->fsType == FS_TYPE_MELODY && Stored(g));
}

// The payload is freed only when the request owns it. A save request borrows the data of the
// message object, and freeing that here would break the message.
void DropRequest(GalleryNode* g) {
  if (g->request == nullptr) return;
  if (g->request->ownsData) MemMgr_Deallocate(g->request->data);
  MemMgr_Deallocate(g->request);
  g->request = nullptr;
}

// A new request with a fresh 20-byte buffer.
GalleryRequest* NewRequest(MByte mediaType, MByte fsType, const UCS2* header) {
  auto* r = static_cast<GalleryRequest*>(MemMgr_Allocate(sizeof(GalleryRequest)));
  void* buffer = MemMgr_Allocate(REQUEST_BUFFER);
  // Both blocks are requested before either is checked, so one exit covers both failures and gives
  // back whichever allocation succeeded.
  if (r == nullptr || buffer == nullptr) {
    MemMgr_Deallocate(r);
    MemMgr_Deallocate(buffer);
    return nullptr;
  }
  MEM_SET(r, 0, sizeof *r);
  MEM_SET(buffer, 0, REQUEST_BUFFER);
  r->data = buffer;
  r->mediaType = mediaType;
  r->fsType = fsType;
  r->header = header;
  r->ownsData = 1;
  return r;
}

// A gallery pushed with `request`; a refused push leaves the request with
// its pusher, which frees it here.
ESTATUS PushRequest(u32 row, GalleryRequest* request) {
  const ESTATUS r = Navigator_Push(row, reinterpret_cast<MPARAM>(request), 0);
  if (r != ENoError) {
    if (request->ownsData) MemMgr_Deallocate(request->data);
    MemMgr_Deallocate(request);
  }
  return r;
}

ESTATUS DeleteConfirm(MByte fsType, MByte* result) {
  switch (fsType) {
    case FS_TYPE_PICTURE:
      return DeletePictureConfirm(result);
    case FS_TYPE_ANIMATION:
      return DeleteAnimationConfirm(result);
    case FS_TYPE_MELODY:
      return DeleteMelodyConfirm(result);
    default:
      return EInvalidMediaType;
  }
}
ESTATUS OverwriteConfirm(MByte fsType, MByte* result) {
  switch (fsType) {
    case FS_TYPE_PICTURE:
      return OverwritePictureConfirm(result);
    case FS_TYPE_ANIMATION:
      return OverwriteAnimationConfirm(result);
    case FS_TYPE_MELODY:
      return OverwriteMelodyConfirm(result);
    default:
      return EInvalidMediaType;
  }
}
ESTATUS DeleteAcknowledge(MByte fsType) {
  switch (fsType) {
    case FS_TYPE_PICTURE:
      return DeletePictureAcknowledge();
    case FS_TYPE_ANIMATION:
      return DeleteAnimationAcknowledge();
    case FS_TYPE_MELODY:
      return DeleteMelodyAcknowledge();
    default:
      return EInvalidMediaType;
  }
}

}  // namespace

// Maps a media type to the file store's type; 6 and 11 both count as melodies. For other values
// *fsType is left unwritten, so check the result first.
ESTATUS FSType(MByte mediaType, MByte* fsType) {
  switch (mediaType) {
    case 4:
      *fsType = FS_TYPE_PICTURE;
      return ENoError;
    case 5:
      *fsType = FS_TYPE_ANIMATION;
      return ENoError;
    case 6:
    case 11:
      *fsType = FS_TYPE_MELODY;
      return ENoError;
    default:
      return EInvalidMediaType;
  }
}

ESTATUS SaveAcknowledge(MByte fsType) {
  switch (fsType) {
    case FS_TYPE_PICTURE:
      return SavePictureAcknowledge();
    case FS_TYPE_MELODY:
      return SaveMelodyAcknowledge();
    case FS_TYPE_ANIMATION:
      return SaveAnimationAcknowledge();
    default:
      return EInvalidMediaType;
  }
}

// Walks from the given node back through the previous links, the start node included, and returns
// the nearest match or null.
Node* FindByID(u32 id, Node* node) {
  for (; node != nullptr; node = node->previous)
    if (node->id == id) return node;
  return nullptr;
}

// ---- The node ---------------------------------------------------------------------

ESTATUS Gallery_New(Node** out) {
  auto* g = static_cast<GalleryNode*>(MemMgr_Allocate(sizeof(GalleryNode)));
  if (g == nullptr) return EOutOfMemory;
  MEM_SET(g, 0, sizeof *g);
  Node_Setup(&g->node, NK_GALLERY, 8, {Gallery_Delete, Gallery_Load, Gallery_Terminate, Gallery_Draw, Gallery_Procedure});
  *out = &g->node;
  return ENoError;
}

ESTATUS Gallery_Load(Node* node, u32 id) {
  // This cast, repeated in the other callbacks, relies on node being the first member of
  // GalleryNode.
  GalleryNode* g = reinterpret_cast<GalleryNode*>(node);
  const ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  node->Initialise = Gallery_Initialise;
  node->Terminate = Gallery_Terminate;
  // A subtype beyond the table falls back to the first title instead of reading past the end.
  g->title = GetResourceString(grGallerys[node->subtype < 14 ? node->subtype : 0]);
  g->result = 0;
  node->phase = 0;
  return ENoError;
}

// Zero stands for no timer, so repeated calls do nothing more. Clearing the id also makes
// Gallery_Procedure ignore a late event from the stopped timer.
void Gallery_StopTimer(GalleryNode* g) {
  if (g->frameTimer != 0) DeviceKillTimer(g->frameTimer);
  g->frameTimer = 0;
}

void Gallery_StopMelody(GalleryNode* g) {
  if (g->melody != 0) DeviceCancelMelody();
  g->melody = 0;
}

void Gallery_FreeMedia(GalleryNode* g) {
  // A stored item's data is its file entry's (freed with the entry).
  if (Stored(g) && g->list != nullptr && g->index < g->count) {
    MemMgr_Deallocate(g->list[g->index].pData);
    g->list[g->index].pData = nullptr;
  }
  MEM_SET(&g->media, 0, sizeof g->media);
  g->retrieved = 0;
}

void Gallery_FreeList(GalleryNode* g) {
  if (g->list != nullptr) FS_FreeFileInfo(g->list, g->count, 1);
  g->list = nullptr;
  g->count = 0;
}

// The order matters: timer and melody stop before the data they use goes away, and the media is
// freed while the list entry holding it still exists. The index is reset last because
// Gallery_FreeMedia needs it.
void Gallery_Reset(GalleryNode* g) {
  Gallery_StopTimer(g);
  Gallery_StopMelody(g);
  Gallery_FreeMedia(g);
  Gallery_FreeList(g);
  g->index = 0;
  g->frame = 0;
  g->started = 0;
}

ESTATUS Gallery_Initialise(Node* node, MPARAM request, MPARAM) {
  GalleryNode* g = reinterpret_cast<GalleryNode*>(node);
  g->request = reinterpret_cast<GalleryRequest*>(request);
  Gallery_Reset(g);
  const u32 row = Row(g);
  if (Stored(g)) {
    if (g->request == nullptr) return ENullsForbidden;
    u16 count = 0;
    FileInfo* list = nullptr;
    const ESTATUS r = FS_ListFiles(g->request->fsType, 3, &count, &list);
    // Count and list are stored before the result is checked, so that Gallery_Delete can free
    // whatever the call handed out even when it failed.
    g->count = count;
    g->list = list;
    if (r != ENoError) {
      // A refused push leaves the request with its pusher.
      g->request = nullptr;
      return r;
    }
  } else if (BuiltIn(g)) {
    static const u16 kCounts[3] = {BUILTIN_PICS, BUILTIN_ANIMS, BUILTIN_SOUNDS};
    g->count = kCounts[row - GALLERY_BUILTIN_ROW];
  } else {
    g->request = nullptr;
    return EBadArgument;
  }
  g->index = 0;
  // Starts on the header if the request has one. Otherwise WithHeader is false and item 0 is shown
  // first.
  g->onHeader = 1;
  return ENoError;
}

ESTATUS Gallery_Terminate(Node*) { return ENoError; }

void Gallery_Delete(Node* node) {
  GalleryNode* g = reinterpret_cast<GalleryNode*>(node);
  Gallery_Reset(g);
  DropRequest(g);
  MemMgr_Deallocate(g);
}

// ---- Drawing ---------------------------------------------------------------------------

ESTATUS Gallery_DrawTitle(GalleryNode* g) {
  DrawTextInfo title{};
  title.text = const_cast<UCS2*>(g->title);
  DrawItembarInfo bar{{0, 0, 0, 0}, g->title != nullptr ? &title : nullptr, 1};
  return DL_DrawTitleBar(&bar);
}

ESTATUS Gallery_DrawDefText(GalleryNode* g, const UCS2* text, u32 glyph) {
  DL_ClearDisplay();
  ESTATUS r = Gallery_DrawTitle(g);
  if (r != ENoError) return r;
  DrawTextInfo t{};
  t.text = const_cast<UCS2*>(text);
  t.flags = DT_ELLIPSIS;
  DrawItembarInfo bar{{(u32)GLYPH_PRESENT | glyph, 0, 0, 0}, &t, 1};
  const u16 h = DL_GetItemBarHeight(&t, 8);
  // The bottom edge is inclusive, hence the - 1: a bar of height 8 starting at row 10 ends at row
  // 17.
  const MRect rect{AvailableRect.topLeft, {AvailableRect.bottomRight.uX, (u16)(AvailableRect.topLeft.uY + h - 1)}};
  r = DL_DrawItemBar(&bar, &rect);
  DL_DrawScrollBar(9);
  DL_RefreshDisplay();
  return r;
}

// Loads the current item once and keeps it until Gallery_FreeMedia clears the retrieved flag, so
// redraws do not read the store again. The flag is set only on success, so a failed read is tried
// again at the next draw.
ESTATUS Gallery_GetMediaItem(GalleryNode* g) {
  if (g->retrieved) return ENoError;
  if (g->index >= g->count) return EFileNotFound;
  if (Stored(g)) {
    FileInfo& entry = g->list[g->index];
    // Data left from an earlier read is released first, since the retrieval works on the same
    // entry.
    MemMgr_Deallocate(entry.pData);
    entry.pData = nullptr;
    const ESTATUS r = FS_RetrieveMedia(&entry, &g->media);
    if (r != ENoError) return r;
  } else {
    MEM_SET(&g->media, 0, sizeof g->media);
    switch (Row(g) - GALLERY_BUILTIN_ROW) {
      case 0:
        // This copies the table entry, but its AnimData still points to the built-in data, which
        // must not be freed.
        g->media.Anim = UserDefPics[g->index];
        g->media.Anim.AnimNo = (MByte)g->index;
        break;
      case 1:
        g->media.Anim = Animations[g->index];
        g->media.Anim.AnimNo = (MByte)g->index;
        break;
      default:
        g->media.Sound.SoundNo = (MByte)g->index;
        g->media.Sound.pNoteMelody = Sounds[g->index].data();
        break;
    }
  }
  g->retrieved = 1;
  return ENoError;
}

ESTATUS Gallery_DrawFrame(GalleryNode* g) {
  const ANIM& a = g->media.Anim;
  // Size of one frame, rounded up to whole bytes: 10 x 5 pixels at 1 bit are 50 bits, so 7 bytes.
  // Frames lie one after another, so frame 2 starts at byte 14.
  const u32 bytes = ((u32)a.HSizePixels * a.VSizePixels * a.bitsPerPixel + 7) / 8;
  const u8 frames = a.frames > 0 ? a.frames : 1;
  // Checks that the whole frame lies inside the data before a pointer into it is formed. A frame
  // count larger than the data supports ends here with EBadArgument.
  if (a.AnimData == nullptr || (u32)(g->frame + 1) * bytes > a.DataLength) return EBadArgument;
  // Centres the picture between the edges: with edges 0 and 101 and a width of 16, x is 42. A
  // picture larger than the area gives a negative value, which is set to 0 below.
  const int x = ((int)AvailableRect.topLeft.uX + AvailableRect.bottomRight.uX - a.HSizePixels) / 2;
  const int y = ((int)AvailableRect.topLeft.uY + AvailableRect.bottomRight.uY - a.VSizePixels) / 2;
  g->position = {(u16)(x > 0 ? x : 0), (u16)(y > 0 ? y : 0)};
  MBitStruct bits{};
  bits.uSize.uHeight = a.VSizePixels;
  bits.uSize.uWidth = a.HSizePixels;
  bits.uBitsPerPixel = a.bitsPerPixel;
  bits.pBytes = const_cast<MByte*>(a.AnimData) + (u32)g->frame * bytes;
  const ESTATUS r = DL_DrawPicture(&g->position, &bits);
  if (r != ENoError) return r;
  if (frames == 1) return ENoError;  // a still picture
  // g->frame moves on right after drawing, so between calls it names the next frame to draw. The
  // timer is created only when none is held, which keeps a redraw from starting a second one.
  if (++g->frame < frames) {
    if (g->frameTimer == 0) g->frameTimer = DeviceCreateTimer(a.Duration, 0);
    return ENoError;
  }
  // A pass ended: repeat count 0 loops, n plays n passes and stays on the last frame.
  if (g->repeatsLeft > 0 && --g->repeatsLeft == 0) {
    g->frame = (u8)(frames - 1);
    Gallery_StopTimer(g);
    return ENoError;
  }
  g->frame = 0;
  if (g->frameTimer == 0) g->frameTimer = DeviceCreateTimer(a.Duration, 0);
  return ENoError;
}

ESTATUS Gallery_DrawMediaItem(GalleryNode* g) {
  DL_ClearDisplay();
  ESTATUS r = Gallery_DrawTitle(g);
  if (r != ENoError) return r;
  if (IsMelody(g)) {
    // Each draw of a melody starts it again from the beginning, so the one still playing is
    // cancelled first.
    Gallery_StopMelody(g);
    Gallery_StopTimer(g);
    UCS2* name = nullptr;
    if (BuiltIn(g)) {
      // This name belongs to the resources, while the one built below is a fresh allocation. That
      // is why only the latter is deallocated after the bar is drawn.
      name = const_cast<UCS2*>(GetResourceString(SOUND_NAME + g->index));
    } else {
      // Stored melodies are numbered from 1, so index 0 shows "(1)". AppendNumberInBrackets keeps
      // two digits, so index 99 shows "(0)".
      name = AppendNumberInBrackets(GetResourceString(MELODY_NAME), (u16)(g->index + 1));
      if (name == nullptr) return EOutOfMemory;
    }
    DrawTextInfo t{};
    t.text = name;
    t.flags = DT_ELLIPSIS;
    DrawItembarInfo bar{{(u32)GLYPH_PRESENT | (u32)GLYPH_MELODY, 0, 0, 0}, &t, 1};
    const u16 h = DL_GetItemBarHeight(&t, 8);
    const MRect rect{AvailableRect.topLeft, {AvailableRect.bottomRight.uX, (u16)(AvailableRect.topLeft.uY + h - 1)}};
    r = DL_DrawItemBar(&bar, &rect);
    if (!BuiltIn(g)) MemMgr_Deallocate(name);
    if (r != ENoError) return r;
    const SOUND& s = g->media.Sound;
    if (BuiltIn(g))
      g->melody = DevicePlayMelody(EMelodyNoteFormat, reinterpret_cast<const MByte*>(s.pNoteMelody), 0);
    else
      g->melody = DevicePlayMelody(EMelodyiMelody, s.iMelodyData, s.iMelodyLength);
    if (g->melody == 0) g->melody = 1;  // something plays: cancel it when leaving
  } else {
    // The started flag separates the first draw of an item from later ones. Without it each redraw
    // would go back to frame 0 and refill the repeat count; Leave clears it when the item changes.
    if (!g->started) {
      g->frame = 0;
      g->repeatsLeft = g->media.Anim.repeatCnt;
      g->started = 1;
    }
    if ((r = Gallery_DrawFrame(g)) != ENoError) return r;
  }
  DL_DrawScrollBar(9);
  DL_RefreshDisplay();
  return ENoError;
}

ESTATUS Gallery_Draw(Node* node) {
  GalleryNode* g = reinterpret_cast<GalleryNode*>(node);
  // The header comes before the count check, so a gallery with no items still shows its header and
  // can still be used to save or add.
  if (WithHeader(g)) {
    const u32 row = Row(g);
    return Gallery_DrawDefText(g, g->request->header, row >= GALLERY_PICK_ROW ? GLYPH_HEADER_PICK : GLYPH_HEADER);
  }
  if (g->count == 0) {
    DL_ClearDisplay();
    const ESTATUS r = Gallery_DrawTitle(g);
    DL_RefreshDisplay();
    return r;
  }
  const ESTATUS r = Gallery_GetMediaItem(g);
  if (r != ENoError) return r;
  return Gallery_DrawMediaItem(g);
}

// ---- Moves ------------------------------------------------------------------------------

namespace {

// Releases the current item. Call it before changing g->index, because Gallery_FreeMedia frees the
// data of the entry that the index names. The list itself stays, so references to its entries
// remain valid.
void Leave(GalleryNode* g) {
  Gallery_StopTimer(g);
  Gallery_StopMelody(g);
  Gallery_FreeMedia(g);
  g->started = 0;
  g->frame = 0;
}

}  // namespace

// Steps forward in a ring. With a header and three items the order is header, 0, 1, 2, header;
// without a header it is 0, 1, 2, 0.
ESTATUS Gallery_Down(GalleryNode* g) {
  if (g->count == 0) return ENoError;
  Leave(g);
  if (WithHeader(g)) {
    g->onHeader = 0;
    g->index = 0;
  } else if (g->index + 1 < g->count) {
    g->index++;
    g->onHeader = 0;
  } else {
    g->index = 0;
    g->onHeader = 1;  // the header, or item 0 when there is none
  }
  return Gallery_Draw(&g->node);
}

// The same ring backwards: from the header to the last item, and from item 0 to the header, or to
// the last item when there is no header.
ESTATUS Gallery_Up(GalleryNode* g) {
  if (g->count == 0) return ENoError;
  Leave(g);
  const bool header = g->request != nullptr && g->request->header != nullptr;
  if (WithHeader(g)) {
    g->onHeader = 0;
    g->index = (u16)(g->count - 1);
  } else if (g->index > 0) {
    g->index--;
  } else if (header) {
    g->onHeader = 1;
    g->index = (u16)(g->count - 1);
  } else {
    g->index = (u16)(g->count - 1);
    g->onHeader = 0;
  }
  return Gallery_Draw(&g->node);
}

// ---- Actions ---------------------------------------------------------------------------

ESTATUS ReturnMedia(GalleryNode* g, MByte type) {
  Node* editor = FindByID(NODE_EDITOR, g->node.previous);
  if (editor == nullptr) return ENoError;
  ESTATUS r = Gallery_GetMediaItem(g);
  if (r != ENoError) return r;
  MEDIAITEM item{EO_LookupMediaType(type, 0), (MByte)(g->request != nullptr ? g->request->reference : 0), 0, &g->media};
  MEDIAITEMS list{1, &item};
  // The item points into g->media, so the insertion has to finish while this gallery still exists.
  // The pop follows even when the insertion fails, and the caller gets the insertion's result.
  r = editor->Procedure(editor, EBNX_InsertEmbeddedObjectData, 0, reinterpret_cast<MPARAM>(&list));
  (void)Navigator_PopTo(NODE_EDITOR);
  return r;
}

// Opens the built-in gallery that matches the request's file type. The new request has no header,
// so that gallery starts directly on its first item.
ESTATUS Gallery_AddMedia(GalleryNode* g) {
  static const struct {
    MByte fsType;
    u32 row;
    MByte mediaType;
  } kSets[3] = {{FS_TYPE_PICTURE, GALLERY_BUILTIN_ROW, 3},
                {FS_TYPE_ANIMATION, GALLERY_BUILTIN_ROW + 1, 2},
                {FS_TYPE_MELODY, GALLERY_BUILTIN_ROW + 2, 1}};
  for (const auto& s : kSets) {
    if (g->request == nullptr || g->request->fsType != s.fsType) continue;
    GalleryRequest* r = NewRequest(s.mediaType, s.fsType, nullptr);
    if (r == nullptr) return EOutOfMemory;
    return PushRequest(s.row, r);
  }
  return EInvalidMediaType;
}

// On the header, or with no items, the data is stored as a new entry. On an item the user is asked
// first, and the replacement is made later in Gallery_Activate.
ESTATUS Gallery_SaveMedia(GalleryNode* g) {
  GalleryRequest* q = g->request;
  if (q == nullptr) return ENullsForbidden;
  if (WithHeader(g) || g->count == 0) {
    const ESTATUS r = FS_StoreNewMedia(q->fsType, q->reference, q->data);
    if (r != ENoError) return r;
    g->node.phase = PH_TO_VIEWER;
    return SaveAcknowledge(q->fsType);
  }
  const ESTATUS r = OverwriteConfirm(q->fsType, &g->result);
  // The phase is set only if the dialog opened. Otherwise the next activation would treat
  // g->result as an answer to a question that was never asked.
  if (r == ENoError) g->node.phase = PH_OVERWRITE;
  return r;
}

ESTATUS Gallery_Softkey(GalleryNode* g, u32 key) {
  if (key > 2) return ENullsForbidden;
  const Softkey& k = g->node.softkeys[key];
  if (!k.enabled) return ENoError;
  const u32 row = Row(g);
  switch (k.action) {
    case 1:
      return Navigator_Pop(g->node.popCount);
    case 3:
      if (BuiltIn(g)) {
        static const MByte kTypes[3] = {3, 2, 1};
        return ReturnMedia(g, kTypes[row - GALLERY_BUILTIN_ROW]);
      }
      if (row >= GALLERY_PICK_ROW && row < GALLERY_BUILTIN_ROW) {
        // On the header of a pick gallery this key leads to the built-in set; on an item it
        // inserts that item.
        if (WithHeader(g)) return Gallery_AddMedia(g);
        if (g->count == 0) return ENoError;
        return ReturnMedia(g, g->request->mediaType);
      }
      return ENoError;
    case 10: {
      // The header is not a stored file, so there is nothing to delete there.
      if (WithHeader(g) || g->count == 0 || g->request == nullptr) return ENoError;
      const ESTATUS r = DeleteConfirm(g->request->fsType, &g->result);
      if (r == ENoError) g->node.phase = PH_DELETE;
      return r;
    }
    case 13:
      return Gallery_SaveMedia(g);
    default:
      return ENoError;
  }
}

// Runs each time the gallery becomes active, including after a dialog closes. It finishes the step
// recorded in the phase, or simply draws when there is none.
ESTATUS Gallery_Activate(GalleryNode* g) {
  Node* node = &g->node;
  switch (node->phase) {
    case PH_TO_VIEWER:
      return Navigator_PopTo(NODE_VIEWER);
    case PH_TO_LIBRARY:
      return Navigator_PopTo(MEDIA_LIBRARY_ROW);
    case PH_TO_EDITOR:
      return Navigator_PopTo(NODE_EDITOR);
    case PH_OVERWRITE:
    case PH_DELETE: {
      const MByte answer = g->result;
      const MByte phase = node->phase;
      // Answer and phase are copied and then cleared before anything is done, so one answer cannot
      // trigger a second overwrite or delete on a later activation.
      g->result = 0;
      node->phase = 0;
      if (answer == DLG_YES && g->index < g->count && g->request != nullptr) {
        FileInfo& entry = g->list[g->index];
        ESTATUS r;
        if (phase == PH_OVERWRITE) {
          // Playback stops and the entry's loaded data is released before the file behind the
          // entry changes. The entry reference stays good because Leave keeps the list.
          Leave(g);
          r = FS_ReplaceMedia(&entry, g->request->data);
          if (r == ENoError) r = SaveAcknowledge(g->request->fsType);
          node->phase = PH_TO_VIEWER;
        } else {
          Leave(g);
          r = FS_DeleteMedia(&entry);
          if (r == ENoError) r = DeleteAcknowledge(g->request->fsType);
          // The list no longer matches the store after a deletion, so the next activation goes to
          // the library instead of drawing this gallery.
          node->phase = PH_TO_LIBRARY;
        }
        return r;
      }
      break;
    }
    default:
      break;
  }
  const ESTATUS r = Gallery_Draw(node);
  // A gallery that cannot draw its item removes itself, and the draw error is still returned. Do
  // not use the node after this pop.
  if (r != ENoError) (void)Navigator_Pop(1);
  return r;
}

ESTATUS Gallery_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  GalleryNode* g = reinterpret_cast<GalleryNode*>(node);
  switch (eventId) {
    case EBNX_TimerComplete:
      // Only the timer currently held counts. An event from one that has been stopped or replaced
      // is dropped, so it cannot advance the wrong item.
      if (g->frameTimer == 0 || param != g->frameTimer) return ENoError;
      // Must be zeroed before the frame is drawn, because Gallery_DrawFrame creates the next timer
      // only when the id is 0.
      g->frameTimer = 0;
      if (IsMelody(g) || !g->retrieved) return ENoError;
      {
        const ESTATUS r = Gallery_DrawFrame(g);
        DL_RefreshDisplay();
        return r;
      }
    case EBNX_ScrollUp:
      return Gallery_Up(g);
    case EBNX_ScrollDown:
      return Gallery_Down(g);
    case EBNX_Softkey:
      return Gallery_Softkey(g, (u32)param);
    case EBNX_CancelLong:
      return Navigator_Pop(1);
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_Activate) return Gallery_Activate(g);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    default:
      return Node_DefaultProcedure(node, eventId, eventType, param);
  }
}

// ---- Menu actions: an object of the message saved, or one added to it -------------------

namespace {

// Object type to media type.
const MByte baseTypeLookup[13] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 8, 9, 10};
enum : u32 { SAVE_HEADER = 221, ADD_HEADER = 222 };

}  // namespace

ESTATUS SaveMediaFromFocussedObject(Node* node, u32, u32 index) {
  Node* viewer = FindByID(NODE_VIEWER, node);
  NATIVEOBJECT focus{};
  if (viewer == nullptr || Editor_GetFocusObject(viewer, &focus) != ENoError || !focus.valid) return ENullsForbidden;
  // The viewer reports its one focused object.
  if (index != 0 || focus.params == nullptr || focus.type > 12) return ENullsForbidden;
  const MByte media = baseTypeLookup[focus.type];
  MByte fsType = 0;
  const ESTATUS r = FSType(media, &fsType);
  if (r != ENoError) return r;
  // FSType has already refused everything in the table's range except 4, 5 and 6, so the last case
  // can only be a melody.
  const u32 row = media == 4 ? GALLERY_SAVE_ROW : media == 5 ? GALLERY_SAVE_ROW + 1 : GALLERY_SAVE_ROW + 2;
  // Lack of space is reported here, before a gallery opens in which saving would fail.
  if (!FS_HasSpaceForMedia(fsType, focus.params)) return EOutOfMemory;
  auto* q = static_cast<GalleryRequest*>(MemMgr_Allocate(sizeof(GalleryRequest)));
  if (q == nullptr) return EOutOfMemory;
  MEM_SET(q, 0, sizeof *q);
  // The data still belongs to the message, hence ownsData = 0 below. The message object must
  // outlive the gallery.
  q->data = const_cast<TagParams*>(focus.params);
  q->mediaType = media;
  q->reference = (MByte)index;
  q->fsType = fsType;
  q->header = GetResourceString(SAVE_HEADER);
  q->ownsData = 0;
  return PushRequest(row, q);
}

// The three save actions are the same call: the type of the focused object, not the action chosen,
// decides which gallery opens.
ESTATUS SavePicture(Node* node, u32 index, u32 p2, u32) { return SaveMediaFromFocussedObject(node, p2, index); }
ESTATUS SaveAnimation(Node* node, u32 index, u32 p2, u32) { return SaveMediaFromFocussedObject(node, p2, index); }
ESTATUS SaveMelody(Node* node, u32 index, u32 p2, u32) { return SaveMediaFromFocussedObject(node, p2, index); }

ESTATUS AddMedia(MByte mediaType) {
  MByte fsType = 0;
  // The range check also excludes 11, which FSType would accept, because the row is computed as an
  // offset from 4: type 5 opens GALLERY_PICK_ROW + 1.
  if (mediaType < 4 || mediaType > 6 || FSType(mediaType, &fsType) != ENoError) return EInvalidMediaType;
  GalleryRequest* q = NewRequest(mediaType, fsType, GetResourceString(ADD_HEADER));
  if (q == nullptr) return EOutOfMemory;
  return PushRequest(GALLERY_PICK_ROW + (u32)(mediaType - 4), q);
}

ESTATUS AddPicture(Node*, u32, u32, u32) { return AddMedia(4); }
ESTATUS AddAnimation(Node*, u32, u32, u32) { return AddMedia(5); }
ESTATUS AddMelody(Node*, u32, u32, u32) { return AddMedia(6); }
