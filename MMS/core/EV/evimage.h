// Image sizes of a slide show: natural and scaled sizes of each slide's
// image, placeholders where an image cannot be shown, and the largest sizes.
#pragma once

#include "mmsglobals.h"
#include "mmstypes.h"
#include "ppmime.h"

// The image type a placeholder is drawn as, and the placeholders.
enum : u16 { DM_PLACEHOLDER_TYPE = 402 };
enum : u16 { DM_PLACEHOLDER_DRM = 2, DM_PLACEHOLDER_UNREADABLE = 3, DM_PLACEHOLDER_CORRUPT = 4 };

// What the sizes are taken for: the mode (a protected image shows only in
// the viewer) and the message's parser session.
struct DM_S_IMAGE_CTX {
  MBool bViewerMode;
  PP_MESSAGE_HANDLE msgHandle;
};
// The render record's part filled from the displayed image.
struct DM_S_IMAGE_RENDER {
  u16 imageType;  // DM_PLACEHOLDER_TYPE for a placeholder
  u16 frames;     // 1 for a still image
  u16 repeat;     // as the image carries it
};

// The placeholder's size; its type into apRender (may be null).
// V3_EInvalidMediaType when the device has no such bitmap.
V3_ESTATUS DM_SetDefaultImageInfo(u16 aResourceId, V3_MSize* apSize, DM_S_IMAGE_RENDER* apRender);
// Natural size of a slide image (a placeholder's where it cannot be shown).
// V3_EUnknownError for an image of neither the object manager nor the parser.
V3_ESTATUS GetImageHeightWidth(const DM_S_IMAGE_CTX* apCtx, const PP_S_SMIL_IMAGE_OBJECT* apImage, V3_MSize* apSize,
                               DM_S_IMAGE_RENDER* apRender);
// Natural and scaled sizes of every slide's image.
V3_ESTATUS DM_SetImageHeightWidth(const DM_S_IMAGE_CTX* apCtx, PP_S_SMIL_DOC* apDoc);
// The displayed slide's image: its sizes and the render record.
// V3_EInvalidArgument for an image of an unknown source.
V3_ESTATUS DM_SetCurrentImageHeightWidth(const DM_S_IMAGE_CTX* apCtx, PP_S_SMIL_IMAGE_OBJECT* apImage,
                                         DM_S_IMAGE_RENDER* apRender);
// Scaled sizes of every slide's image in the box (height, width); a
// protected image outside the viewer, a placeholder or a failure takes
// placeholder 2's size.
V3_ESTATUS DM_SetImageScaledHeightWidth(const DM_S_IMAGE_CTX* apCtx, PP_S_SMIL_DOC* apDoc, u16 aHeight, u16 aWidth);
V3_ESTATUS DM_SetCurrentImgScaledHeightWidth(const DM_S_IMAGE_CTX* apCtx, PP_S_SMIL_IMAGE_OBJECT* apImage,
                                             u16 aHeight, u16 aWidth);
// The largest natural (scaled) height and width over all slides.
void DM_GetImageMaxHeightWidth(const PP_S_SMIL_DOC* apDoc, V3_MSize* apSize);
void DM_GetImageMaxScaledHeightWidth(const PP_S_SMIL_DOC* apDoc, V3_MSize* apSize);
