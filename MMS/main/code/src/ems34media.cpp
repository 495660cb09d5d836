// The media library menu: the stored pictures, animations and melodies,
// each browsed in a gallery when there is one of its kind.
#include "ems0int.h"
#include "emsnav.h"

namespace {

struct Kind {
  MByte fsType, mediaType;
  u32 row, title;
};
const Kind kKinds[MEDIA_LIBRARY_ITEMS] = {{FS_TYPE_PICTURE, 4, GALLERY_BROWSE_ROW, 42},
                                          {FS_TYPE_ANIMATION, 5, GALLERY_BROWSE_ROW + 1, 43},
                                          {FS_TYPE_MELODY, 6, GALLERY_BROWSE_ROW + 2, 44}};
enum : u32 { NONE_STORED = 131 };

}  // namespace

ESTATUS MediaLibrary_Initialise(Node* node, MPARAM p1, MPARAM p2) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  const ESTATUS r = Menu_Initialise(node, p1, p2);
  if (r != ENoError) return r;
  for (u16 k = 0; k < m->count && k < MEDIA_LIBRARY_ITEMS; k++) m->items[k].item->action.param[0] = kKinds[k].fsType;
  return ENoError;
}

ESTATUS CountMedia(Node*, u32 fsType, u32, u32) {
  for (const Kind& k : kKinds) {
    if (k.fsType != fsType) continue;
    if (FS_HowManyFiles(k.fsType, 3) == 0) return BnxAcknowledge(k.title, NONE_STORED, 0, 0);
    auto* q = static_cast<GalleryRequest*>(MemMgr_Allocate(sizeof(GalleryRequest)));
    if (q == nullptr) return EOutOfMemory;
    MEM_SET(q, 0, sizeof *q);
    q->mediaType = k.mediaType;
    q->fsType = k.fsType;
    const ESTATUS r = Navigator_Push(k.row, reinterpret_cast<MPARAM>(q), 0);
    // A refused push leaves the request here.
    if (r != ENoError) MemMgr_Deallocate(q);
    return r;
  }
  return EInvalidMediaType;
}
