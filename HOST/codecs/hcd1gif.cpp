// GIF87a and GIF89a through giflib: frame count, loop count, disposal and
// delay, frames composed in order on a canvas of the logical screen.
#include <gif_lib.h>

#include <cstring>

#include "hcd0int.h"

namespace {

// A read cursor over the caller's bytes, which are not copied and must stay valid until
// DGifCloseFile. ReadBytes keeps at <= size, so size - at cannot wrap.
struct Reader {
  const MByte* data;
  MDword size;
  MDword at;
};

// giflib's input callback. Near the end it hands out fewer bytes than asked, which giflib reports
// as a failed read, so a cut file ends in an error and not in a read past the data.
int ReadBytes(GifFileType* apGif, GifByteType* apOut, int aCount) {
  auto* r = static_cast<Reader*>(apGif->UserData);
  if (aCount <= 0) return 0;
  MDword n = r->size - r->at;
  if (MDword(aCount) < n) n = MDword(aCount);
  std::memcpy(apOut, r->data + r->at, n);
  r->at += n;
  return int(n);
}

int StatusOf(int aGifError) {
  switch (aGifError) {
    case D_GIF_ERR_NOT_GIF_FILE: return KIT_GIF_NOT_GIF;
    case D_GIF_ERR_NOT_ENOUGH_MEM: return KIT_GIF_NO_MEMORY;
    default: return KIT_GIF_DATA;
  }
}

// Applied to the logical screen and to each image, because g_Canvas and g_Saved hold at most one
// screen of the maximum size and g_Line one row of the maximum width.
bool TooLarge(int aWidth, int aHeight) {
  return aWidth <= 0 || aHeight <= 0 || aWidth > KIT_MAX_WIDTH || aHeight > KIT_MAX_HEIGHT;
}

// An open file over the bytes, its version and screen checked.
int Open(Reader* apReader, GifFileType** appGif) {
  *appGif = nullptr;
  // giflib itself compares only the leading "GIF", so the whole version is checked here and
  // something like GIF88a is refused.
  if (apReader->data == nullptr || apReader->size < 6 ||
      (std::memcmp(apReader->data, "GIF87a", 6) != 0 && std::memcmp(apReader->data, "GIF89a", 6) != 0))
    return KIT_GIF_NOT_GIF;
  int err = 0;
  GifFileType* gif = DGifOpen(apReader, ReadBytes, &err);
  if (gif == nullptr) return StatusOf(err);
  if (TooLarge(gif->SWidth, gif->SHeight)) {
    DGifCloseFile(gif, &err);
    return KIT_GIF_TOO_LARGE;
  }
  *appGif = gif;
  return KIT_GIF_OK;
}

struct Frame {
  GraphicsControlBlock gcb;
};

// Reads one extension; a graphic control block lands in apGcb, a
// NETSCAPE2.0 loop count in apLoop.
bool ReadExtension(GifFileType* apGif, GraphicsControlBlock* apGcb, u16* apLoop) {
  int code = 0;
  GifByteType* ext = nullptr;
  if (DGifGetExtension(apGif, &code, &ext) == GIF_ERROR) return false;
  bool netscape = false;
  // ext[0] is the length of the sub-block and the payload starts at ext[1]. A control block needs
  // four payload bytes.
  if (ext != nullptr && code == GRAPHICS_EXT_FUNC_CODE && ext[0] >= 4)
    DGifExtensionToGCB(4, ext + 1, apGcb);
  if (ext != nullptr && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 &&
      std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0)
    netscape = true;
  // The sub-blocks have to be read up to the terminator, when ext becomes null. Stopping earlier
  // would leave the next DGifGetRecordType in the middle of the extension.
  while (ext != nullptr) {
    if (DGifGetExtensionNext(apGif, &ext) == GIF_ERROR) return false;
    if (netscape && ext != nullptr && ext[0] >= 3 && ext[1] == 1) {
      *apLoop = u16(ext[2] | (ext[3] << 8));
      netscape = false;
    }
  }
  return true;
}

// A graphic control block applies to the next image only. Both loops call this after each image,
// so its delay, disposal and transparency don't leak into the following one.
void NoGcb(GraphicsControlBlock* apGcb) {
  apGcb->DisposalMode = DISPOSAL_UNSPECIFIED;
  apGcb->UserInputFlag = false;
  apGcb->DelayTime = 0;
  apGcb->TransparentColor = NO_TRANSPARENT_COLOR;
}

// Steps over the compressed blocks without unpacking them. Creation therefore notices a file cut
// inside an image, while damaged LZW codes show up only in KIT_GifDecode.
bool SkipRaster(GifFileType* apGif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(apGif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr)
    if (DGifGetCodeNext(apGif, &block) == GIF_ERROR) return false;
  return true;
}

// The logical screen and a copy for disposal 3, as RGB565.
u16 g_Canvas[KIT_MAX_WIDTH * KIT_MAX_HEIGHT];
// The canvases and the line buffer are shared by all decoders, so two GIF decodes must not
// overlap. Rows are packed at the file's own screen width, not at KIT_MAX_WIDTH.
u16 g_Saved[KIT_MAX_WIDTH * KIT_MAX_HEIGHT];
GifPixelType g_Line[KIT_MAX_WIDTH];

// A missing colour map or an index past its end gives black.
u16 ColourOf(const ColorMapObject* apMap, int aIndex) {
  if (apMap == nullptr || aIndex >= apMap->ColorCount) return 0;
  const GifColorType& c = apMap->Colors[aIndex];
  return hcd::Rgb565(c.Red, c.Green, c.Blue);
}

// Draws the image whose descriptor was just read onto the canvas.
bool DrawImage(GifFileType* apGif, const GraphicsControlBlock& aGcb) {
  const GifImageDesc& d = apGif->Image;
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : apGif->SColorMap;
  // First row and row distance of the four interlace passes. With 13 rows they deliver 0 8, then 4
  // 12, then 2 6 10, then 1 3 5 7 9 11.
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int p = 0; p < passes; ++p) {
    const int start = d.Interlace ? kStart[p] : 0;
    const int step = d.Interlace ? kStep[p] : 1;
    for (int y = start; y < d.Height; y += step) {
      // The row is fetched before the clipping test, since giflib unpacks the image sequentially
      // and a row below the screen still has to be consumed.
      if (DGifGetLine(apGif, g_Line, d.Width) == GIF_ERROR) return false;
      const int sy = d.Top + y;
      if (sy >= apGif->SHeight) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int sx = d.Left + x;
        if (sx >= apGif->SWidth) break;
        // NO_TRANSPARENT_COLOR is negative and matches no pixel, so an image without a control
        // block is drawn in full.
        if (g_Line[x] == aGcb.TransparentColor) continue;
        g_Canvas[sy * apGif->SWidth + sx] = ColourOf(map, g_Line[x]);
      }
    }
  }
  return true;
}

void FillRect(const GifFileType* apGif, const GifImageDesc& aRect, u16 aColour) {
  for (int y = aRect.Top; y < aRect.Top + aRect.Height && y < apGif->SHeight; ++y)
    for (int x = aRect.Left; x < aRect.Left + aRect.Width && x < apGif->SWidth; ++x)
      g_Canvas[y * apGif->SWidth + x] = aColour;
}

}  // namespace

// Counts frames without drawing them. Once the screen has been read the decoder is handed out even
// when a later record fails, so the caller must release *appDec on an error status too.
int KIT_GifCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec) {
  if (appDec == nullptr) return KIT_GIF_BAD_FRAME;
  *appDec = nullptr;
  Reader r{apData, aSize, 0};
  GifFileType* gif = nullptr;
  int st = Open(&r, &gif);
  if (st != KIT_GIF_OK) return st;
  KIT_DECODER* dec = hcd::NewDecoder(KIT_GIF);
  int err = 0;
  if (dec == nullptr) {
    DGifCloseFile(gif, &err);
    return KIT_GIF_NO_MEMORY;
  }
  dec->source = {u16(gif->SHeight), u16(gif->SWidth)};
  GraphicsControlBlock gcb;
  NoGcb(&gcb);
  st = KIT_GIF_OK;
  for (bool done = false; !done && st == KIT_GIF_OK;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      // A file that ends after a whole frame without its trailer is kept.
      if (dec->frames == 0 || gif->Error != D_GIF_ERR_READ_FAILED) st = StatusOf(gif->Error);
      break;
    }
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
          st = StatusOf(gif->Error);
        } else if (TooLarge(gif->Image.Width, gif->Image.Height)) {
          st = KIT_GIF_TOO_LARGE;
        } else if (!SkipRaster(gif)) {
          st = StatusOf(gif->Error);
        } else {
          // Counted only after the whole raster was walked, so a cut image does not add to frames.
          if (dec->frames == 0) dec->firstDisposal = u16(gcb.DisposalMode);
          ++dec->frames;
          NoGcb(&gcb);
        }
        break;
      case EXTENSION_RECORD_TYPE:
        if (!ReadExtension(gif, &gcb, &dec->loopCount)) st = StatusOf(gif->Error);
        break;
      case TERMINATE_RECORD_TYPE: done = true; break;
      default: st = KIT_GIF_DATA; break;
    }
  }
  DGifCloseFile(gif, &err);
  *appDec = dec;
  return st;
}

// Frames are numbered from 1. Each call starts from an empty canvas and replays every image up to
// aFrame, so frames can be asked for in any order, at a cost that grows with the number.
int KIT_GifDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, u16 aFrame, V3_MSize aScaled) {
  if (apDec == nullptr || apDec->type != KIT_GIF) return KIT_GIF_BAD_FRAME;
  if (apDec->frames == 0) return KIT_GIF_NO_FRAME;
  if (aFrame == 0 || aFrame > apDec->frames) return KIT_GIF_BAD_FRAME;
  bool noMemory = false;
  // The buffer is attached before the bytes are examined, so it stays with the decoder, and fixes
  // its size, even if the decode then fails.
  if (!hcd::EnsureBuffer(apDec, aScaled, &noMemory)) return noMemory ? KIT_GIF_NO_MEMORY : KIT_GIF_DATA;
  Reader r{apData, aSize, 0};
  GifFileType* gif = nullptr;
  int st = Open(&r, &gif);
  if (st != KIT_GIF_OK) return st;
  // The bytes are passed in anew on each call; a screen that differs from the one seen at creation
  // means they belong to another file.
  if (gif->SWidth != apDec->source.uWidth || gif->SHeight != apDec->source.uHeight) {
    int err = 0;
    DGifCloseFile(gif, &err);
    return KIT_GIF_DATA;
  }
  const int w = gif->SWidth, h = gif->SHeight;
  const u16 background = gif->SColorMap != nullptr ? ColourOf(gif->SColorMap, gif->SBackGroundColor) : 0;
  for (int i = 0; i < w * h; ++i) g_Canvas[i] = background;
  GraphicsControlBlock gcb;
  NoGcb(&gcb);
  u16 frame = 0;
  while (st == KIT_GIF_OK && frame < aFrame) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      st = StatusOf(gif->Error);
      break;
    }
    if (type == EXTENSION_RECORD_TYPE) {
      u16 loop = 0;
      if (!ReadExtension(gif, &gcb, &loop)) st = StatusOf(gif->Error);
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) {
      st = KIT_GIF_DATA;
      break;
    }
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
      st = StatusOf(gif->Error);
      break;
    }
    if (TooLarge(gif->Image.Width, gif->Image.Height)) {
      st = KIT_GIF_TOO_LARGE;
      break;
    }
    ++frame;
    const bool last = frame == aFrame;
    // The copy must be taken before DrawImage changes the canvas. It is skipped for the requested
    // frame, which is shown as drawn and not disposed of.
    if (!last && gcb.DisposalMode == DISPOSE_PREVIOUS) std::memcpy(g_Saved, g_Canvas, sizeof(u16) * w * h);
    if (!DrawImage(gif, gcb)) {
      st = StatusOf(gif->Error);
      break;
    }
    if (last) {
      apDec->delay = u16(gcb.DelayTime);
    } else if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      // Only the rectangle of this image is cleared, and the next image is drawn over the result.
      FillRect(gif, gif->Image, background);
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      std::memcpy(g_Canvas, g_Saved, sizeof(u16) * w * h);
    }
    NoGcb(&gcb);
  }
  int err = 0;
  DGifCloseFile(gif, &err);
  if (st != KIT_GIF_OK) return st;
  const u16 sw = apDec->scaled.uWidth, sh = apDec->scaled.uHeight;
  for (u16 y = 0; y < sh; ++y) {
    // Nearest neighbour in both directions: a canvas 10 wide shown 5 wide takes columns 0, 2, 4, 6
    // and 8.
    const u32 sy = hcd::Near(y, h, sh);
    for (u16 x = 0; x < sw; ++x) hcd::PutPixel(apDec->pBuffer, sw, x, y, g_Canvas[sy * w + hcd::Near(x, w, sw)]);
  }
  apDec->frame = aFrame;
  return KIT_GIF_OK;
}
