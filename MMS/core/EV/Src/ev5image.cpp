// Image sizes of the slides: natural, scaled, placeholders.
#include "ev0int.h"
#include "evimage.h"

namespace {

// An image's bytes and type, from where the slide says it comes.
struct Data {
  // Points into the object held by item or pp, so it is valid only while this Data lives.
  const MByte* bytes = nullptr;
  MDword size = 0;
  Q7_E_OBJECT_TYPE type = EMtUnknown;
  Q7_S_OBJECT_ITEM* item = nullptr;
  PP_S_OBJECT_DATA* pp = nullptr;
  // Frees whichever object was fetched on every way out of the caller. Pass a Data by pointer, as
  // Fetch does, because a copy would free the same object a second time.
  ~Data() {
    if (item != nullptr && item->memHdr.freeFunc != nullptr) item->memHdr.freeFunc(item);
    if (pp != nullptr && pp->oms.freeFunc != nullptr) pp->oms.freeFunc(pp);
  }
};

// V3_EUnknownError for another source; any other failure of the fetch.
V3_ESTATUS Fetch(const DM_S_IMAGE_CTX* ctx, const PP_S_SMIL_IMAGE_OBJECT* img, Data* d) {
  // Here the type comes from the attributes and the bytes from the object itself, so two calls are
  // needed. The attributes can go as soon as the type is copied.
  if (img->objSource == EMediaManager) {
    Q7_S_OBJECT_ATTRIB* a = nullptr;
    V3_ESTATUS r = OM_GetAttrib(img->imageId, &a);
    if (r != V3_ENoError) return r;
    d->type = a->type;
    if (a->memHdr.freeFunc != nullptr) a->memHdr.freeFunc(a);
    r = OM_RetrieveObject(&d->item, img->imageId);
    if (r != V3_ENoError) return r;
    d->bytes = d->item->pData;
    d->size = d->item->objectSize;
    return V3_ENoError;
  }
  if (img->objSource == EMessageParser) {
    const V3_ESTATUS r = PP_GetObjectByID(ctx->msgHandle, img->imageId, &d->pp);
    if (r != V3_ENoError) return r;
    d->type = d->pp->contentType;
    // An object that is not binary gives null bytes, while its type and size are still filled in.
    d->bytes = d->pp->dataType == EPPBinary ? d->pp->objData.pByteData : nullptr;
    d->size = d->pp->lObjectDataSize;
    return V3_ENoError;
  }
  return V3_EUnknownError;
}

// Outside viewer mode an image with drmInfo set is shown as a placeholder, and its data is not
// fetched.
bool Protected(const DM_S_IMAGE_CTX* ctx, const PP_S_SMIL_IMAGE_OBJECT* img) {
  return img->drmInfo != 0 && !ctx->bViewerMode;
}

// Runs f on the image of each slide that has one and stops at the first failure. Images handled
// before the failure keep their new values, and a null document counts as success.
template <typename F>
V3_ESTATUS EachImage(PP_S_SMIL_DOC* doc, F f) {
  if (doc == nullptr) return V3_ENoError;
  for (PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next) {
    auto* slide = static_cast<PP_S_SMIL_SLIDE*>(p->pData);
    if (slide == nullptr || slide->pImage == nullptr) continue;
    const V3_ESTATUS r = f(slide->pImage);
    if (r != V3_ENoError) return r;
  }
  return V3_ENoError;
}

}  // namespace

// If the resource is not found, size and render are left untouched. A placeholder is reported as
// one frame shown once.
V3_ESTATUS DM_SetDefaultImageInfo(u16 id, V3_MSize* size, DM_S_IMAGE_RENDER* render) {
  const V3_M_MMS_BitStruct* bm = DeviceGetResource(id);
  if (bm == nullptr) return V3_EInvalidMediaType;
  size->uHeight = bm->ImageHeight;
  size->uWidth = bm->ImageWidth;
  if (render != nullptr) *render = {DM_PLACEHOLDER_TYPE, 1, 1};
  return V3_ENoError;
}

// A failed fetch is returned as an error, but data that was fetched and cannot be read still
// succeeds, with a placeholder's size. Callers therefore see V3_ENoError for an unreadable
// picture.
V3_ESTATUS GetImageHeightWidth(const DM_S_IMAGE_CTX* ctx, const PP_S_SMIL_IMAGE_OBJECT* img, V3_MSize* size,
                               DM_S_IMAGE_RENDER* render) {
  if (ctx == nullptr || img == nullptr || size == nullptr) return V3_EBadArgument;
  if (Protected(ctx, img)) return DM_SetDefaultImageInfo(DM_PLACEHOLDER_DRM, size, render);
  Data d;
  const V3_ESTATUS r = Fetch(ctx, img, &d);
  if (r != V3_ENoError) return r;
  V3_MSize s{};
  u16 disposal = 0, frames = 1, repeat = 1;
  // The type is tested first, so an object of the placeholder type never reaches the device. The
  // sizes go into a local, and *size is written only once the outcome is known.
  if (static_cast<u16>(d.type) == DM_PLACEHOLDER_TYPE ||
      DeviceImageGetParameters(d.bytes, d.type, &s, &disposal, &frames, &repeat, d.size) != V3_ENoError)
    return DM_SetDefaultImageInfo(DM_PLACEHOLDER_UNREADABLE, size, render);
  *size = s;
  if (render != nullptr) *render = {static_cast<u16>(d.type), frames, repeat};
  return V3_ENoError;
}

// Sets the scaled size equal to the natural one, which undoes earlier scaling. Scaling therefore
// has to come after this call.
V3_ESTATUS DM_SetImageHeightWidth(const DM_S_IMAGE_CTX* ctx, PP_S_SMIL_DOC* doc) {
  return EachImage(doc, [&](PP_S_SMIL_IMAGE_OBJECT* img) {
    V3_MSize s{};
    const V3_ESTATUS r = GetImageHeightWidth(ctx, img, &s, nullptr);
    if (r != V3_ENoError) return r;
    img->imageHeight = img->imageScaledHeight = s.uHeight;
    img->imageWidth = img->imageScaledWidth = s.uWidth;
    return V3_ENoError;
  });
}

V3_ESTATUS DM_SetCurrentImageHeightWidth(const DM_S_IMAGE_CTX* ctx, PP_S_SMIL_IMAGE_OBJECT* img,
                                         DM_S_IMAGE_RENDER* render) {
  if (img == nullptr) return V3_EBadArgument;
  V3_MSize s{};
  V3_ESTATUS r = GetImageHeightWidth(ctx, img, &s, render);
  // An image from an unsupported source is reported as a bad argument here, while
  // DM_SetImageHeightWidth passes the fetch's own code on.
  if (r == V3_EUnknownError) r = V3_EInvalidArgument;
  if (r != V3_ENoError) return r;
  // Reached only on success, so a failure leaves the image's old sizes in place.
  img->imageHeight = img->imageScaledHeight = s.uHeight;
  img->imageWidth = img->imageScaledWidth = s.uWidth;
  return V3_ENoError;
}

// Changes the scaled size and leaves the natural one alone, so scaling can be repeated without
// building on an earlier result. Unlike GetImageHeightWidth, it turns a failed fetch into a
// placeholder instead of an error.
V3_ESTATUS DM_SetCurrentImgScaledHeightWidth(const DM_S_IMAGE_CTX* ctx, PP_S_SMIL_IMAGE_OBJECT* img, u16 h, u16 w) {
  if (ctx == nullptr || img == nullptr) return V3_EBadArgument;
  V3_MSize s{};
  bool placeholder = Protected(ctx, img);
  if (!placeholder) {
    Data d;
    // The tests run in this order because the device may be asked only about data that was
    // fetched. V3_MSize takes the height first.
    placeholder = Fetch(ctx, img, &d) != V3_ENoError || static_cast<u16>(d.type) == DM_PLACEHOLDER_TYPE ||
                  DeviceImageGetScaledSize(d.bytes, d.type, V3_MSize{h, w}, &s, d.size) != V3_ENoError;
  }
  if (placeholder) {
    const V3_ESTATUS r = DM_SetDefaultImageInfo(DM_PLACEHOLDER_DRM, &s, nullptr);
    if (r != V3_ENoError) return r;
  }
  img->imageScaledHeight = s.uHeight;
  img->imageScaledWidth = s.uWidth;
  return V3_ENoError;
}

V3_ESTATUS DM_SetImageScaledHeightWidth(const DM_S_IMAGE_CTX* ctx, PP_S_SMIL_DOC* doc, u16 h, u16 w) {
  return EachImage(doc, [&](PP_S_SMIL_IMAGE_OBJECT* img) { return DM_SetCurrentImgScaledHeightWidth(ctx, img, h, w); });
}

namespace {

// Height and width are maximised separately and may come from different images: 100 high by 20
// wide and 30 high by 80 wide give 100 by 80. A null document gives 0 by 0.
void Max(const PP_S_SMIL_DOC* doc, V3_MSize* size, bool scaled) {
  *size = V3_MSize{};
  if (doc == nullptr) return;
  for (const PP_S_LINK_LIST_NODE* p = doc->pSmilSlide; p != nullptr; p = p->next) {
    const auto* slide = static_cast<const PP_S_SMIL_SLIDE*>(p->pData);
    if (slide == nullptr || slide->pImage == nullptr) continue;
    const u16 h = scaled ? slide->pImage->imageScaledHeight : slide->pImage->imageHeight;
    const u16 w = scaled ? slide->pImage->imageScaledWidth : slide->pImage->imageWidth;
    if (h > size->uHeight) size->uHeight = h;
    if (w > size->uWidth) size->uWidth = w;
  }
}

}  // namespace

// The natural maximum decides whether scaling is needed, and the scaled one below gives the image
// height when slides are packed.
void DM_GetImageMaxHeightWidth(const PP_S_SMIL_DOC* doc, V3_MSize* size) { Max(doc, size, false); }
void DM_GetImageMaxScaledHeightWidth(const PP_S_SMIL_DOC* doc, V3_MSize* size) { Max(doc, size, true); }
