// Baseline JPEG through libjpeg: a marker walk of its own (frame header,
// JFXX thumbnail in an APP0 after the first), then DCT-scaled decoding and
// nearest neighbour to the scaled size.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "hcd0int.h"

namespace {

enum : u8 { THUMB_NONE = 0, THUMB_JPEG = 0x10, THUMB_PALETTE = 0x11, THUMB_RGB = 0x13 };
// libjpeg's own memory for one picture (its progressive coefficients).
constexpr long kJpegMemory = 8L << 20;

struct Parsed {
  V3_MSize size;
  MBool progressive;
  // The first JFXX thumbnail: its extension code and payload (after the code).
  u8 thumbCode;
  const MByte* thumb;
  MDword thumbBytes;
};

u16 Be16(const MByte* p) { return u16((p[0] << 8) | p[1]); }

// C4, C8 and CC lie inside the range of frame headers but mark Huffman tables, a reserved
// extension and arithmetic coding conditions.
bool IsSof(u8 aMarker) {
  return aMarker >= 0xC0 && aMarker <= 0xCF && aMarker != 0xC4 && aMarker != 0xC8 && aMarker != 0xCC;
}

// Walks the segments up to the first scan.
int ParseMarkers(const MByte* apData, MDword aSize, Parsed* apOut) {
  std::memset(apOut, 0, sizeof *apOut);
  if (apData == nullptr || aSize < 4 || apData[0] != 0xFF || apData[1] != 0xD8) return KIT_JPEG_DATA;
  MDword at = 2;
  int app0 = 0;
  bool sof = false;
  for (;;) {
    // Every segment has to start with FF, and further FF bytes before the marker code are fill to
    // be skipped.
    if (at >= aSize || apData[at] != 0xFF) return KIT_JPEG_DATA;
    while (at < aSize && apData[at] == 0xFF) ++at;
    if (at >= aSize) return KIT_JPEG_DATA;
    const u8 m = apData[at++];
    // Start of scan or end of image ends the walk, because entropy-coded data follows without
    // segment lengths.
    if (m == 0xDA || m == 0xD9) break;
    // Restart markers and TEM stand alone and have no length field to skip.
    if ((m >= 0xD0 && m <= 0xD7) || m == 0x01) continue;
    if (aSize - at < 2) return KIT_JPEG_DATA;
    const u16 len = Be16(apData + at);
    // The length includes its own two bytes, so less than 2 is malformed. Comparing with what is
    // left keeps seg and segBytes inside the data.
    if (len < 2 || len > aSize - at) return KIT_JPEG_DATA;
    const MByte* seg = apData + at + 2;
    const MDword segBytes = len - 2u;
    // The increment stands before the other tests so that every APP0 is counted. A JFXX block in
    // the first APP0 is passed over, and the first usable one after it wins.
    if (m == 0xE0 && ++app0 >= 2 && apOut->thumbCode == THUMB_NONE && segBytes >= 6 &&
        std::memcmp(seg, "JFXX\0", 5) == 0 &&
        (seg[5] == THUMB_JPEG || seg[5] == THUMB_PALETTE || seg[5] == THUMB_RGB)) {
      apOut->thumbCode = seg[5];
      apOut->thumb = seg + 6;
      apOut->thumbBytes = segBytes - 6;
    }
    if (IsSof(m) && !sof) {
      if (segBytes < 6) return KIT_JPEG_DATA;
      // The frame header holds one byte of sample precision, then height, then width, which is
      // also the member order of V3_MSize.
      apOut->size = {Be16(seg + 1), Be16(seg + 3)};
      apOut->progressive = m == 0xC2 ? MTrue : MFalse;
      sof = true;
    }
    at += len;
  }
  if (!sof || apOut->size.uWidth == 0 || apOut->size.uHeight == 0) return KIT_JPEG_DATA;
  return KIT_JPEG_OK;
}

// The picture a decoder stands for: the main one or its thumbnail.
struct Picture {
  u8 kind;  // THUMB_NONE or THUMB_JPEG: a JPEG stream; else raw pixels
  const MByte* data;
  MDword bytes;
  V3_MSize size;
  MBool progressive;
};

// Checks the main picture first even when the thumbnail (aFrame 2) is wanted. The result points
// into apData and copies nothing, so it is valid only as long as those bytes are.
int Select(const MByte* apData, MDword aSize, u16 aFrame, Picture* apOut, MBool* apHasThumbnail) {
  Parsed p;
  int st = ParseMarkers(apData, aSize, &p);
  if (st != KIT_JPEG_OK) return st;
  if (u32(p.size.uWidth) * p.size.uHeight > KIT_MAX_JPEG_PIXELS) return KIT_JPEG_TOO_LARGE;
  *apHasThumbnail = p.thumbCode != THUMB_NONE ? MTrue : MFalse;
  *apOut = {THUMB_NONE, apData, aSize, p.size, p.progressive};
  if (aFrame != 2) return KIT_JPEG_OK;
  if (p.thumbCode == THUMB_NONE) return KIT_JPEG_NO_THUMBNAIL;
  if (p.thumbCode == THUMB_JPEG) {
    Parsed t;
    st = ParseMarkers(p.thumb, p.thumbBytes, &t);
    if (st != KIT_JPEG_OK) return st;
    *apOut = {THUMB_JPEG, p.thumb, p.thumbBytes, t.size, t.progressive};
    return KIT_JPEG_OK;
  }
  if (p.thumbBytes < 2 || p.thumb[0] == 0 || p.thumb[1] == 0) return KIT_JPEG_DATA;
  const MDword pixels = MDword(p.thumb[0]) * p.thumb[1];
  // Two size bytes, then either a 768-byte palette with one index per pixel or three bytes per
  // pixel. A 2 x 1 thumbnail needs 772 or 8 bytes.
  const MDword need = 2 + (p.thumbCode == THUMB_PALETTE ? 768 + pixels : 3 * pixels);
  if (need > p.thumbBytes) return KIT_JPEG_DATA;
  *apOut = {p.thumbCode, p.thumb, need, {p.thumb[1], p.thumb[0]}, MFalse};
  return KIT_JPEG_OK;
}

// pub must stay the first member, because ErrorExit casts libjpeg's error pointer back to the
// whole struct.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf back;
  int code;
};

// libjpeg requires that this handler does not return. It keeps the message code for the status and
// jumps back into DecodeStream.
void ErrorExit(j_common_ptr apInfo) {
  auto* e = reinterpret_cast<ErrorManager*>(apInfo->err);
  e->code = apInfo->err->msg_code;
  std::longjmp(e->back, 1);
}
void Quiet(j_common_ptr, int) {}

// Writes source row aRow (aWidth RGB pixels of a picture of aRows rows)
// onto every destination row that takes it.
void PutRow(KIT_DECODER* apDec, const MByte* apRgb, u32 aWidth, u32 aRow, u32 aRows) {
  const u16 sw = apDec->scaled.uWidth, sh = apDec->scaled.uHeight;
  // Starts at the first destination row that maps to aRow, found by rounding up. From 3 rows to 5,
  // row 1 starts at 2 and fills 2 and 3. From 8 rows to 3, row 1 starts at 1, but that belongs to
  // row 2, so nothing is written.
  for (u32 y = u32((u64(aRow) * sh + aRows - 1) / aRows); y < sh && hcd::Near(y, aRows, sh) == aRow; ++y)
    for (u16 x = 0; x < sw; ++x) {
      const MByte* px = apRgb + 3 * hcd::Near(x, aWidth, sw);
      hcd::PutPixel(apDec->pBuffer, sw, x, u16(y), hcd::Rgb565(px[0], px[1], px[2]));
    }
}

int DecodeRaw(KIT_DECODER* apDec, const Picture& aPic) {
  const MByte* px = aPic.data + 2;
  const u32 w = aPic.size.uWidth, h = aPic.size.uHeight;
  // The thumbnail's width is stored in a single byte, so a row has at most 255 pixels.
  MByte rgb[255 * 3];
  for (u32 y = 0; y < h; ++y) {
    for (u32 x = 0; x < w; ++x) {
      // An index is one byte, so the palette offset ends at 3 * 255 + 2 = 767 at most and stays
      // inside the 768 bytes.
      const MByte* c = aPic.kind == THUMB_RGB ? px + 3 * (y * w + x) : px + 3 * px[768 + y * w + x];
      std::memcpy(rgb + 3 * x, c, 3);
    }
    PutRow(apDec, rgb, w, y, h);
  }
  return KIT_JPEG_OK;
}

struct Session {
  jpeg_decompress_struct info;
  ErrorManager err;
};

int DecodeStream(KIT_DECODER* apDec, const Picture& aPic) {
  static Session s;  // outlives the jump
  // One session serves every call, so decodes must not overlap. Clearing it leaves info.mem null,
  // which lets jpeg_destroy_decompress run even if creation itself fails.
  std::memset(&s, 0, sizeof s);
  s.info.err = jpeg_std_error(&s.err.pub);
  s.err.pub.error_exit = ErrorExit;
  s.err.pub.emit_message = Quiet;
  // Has to be set before the first libjpeg call that can fail, since ErrorExit jumps here. The
  // function must not return while libjpeg may still use this jump buffer.
  if (setjmp(s.err.back) != 0) {
    jpeg_destroy_decompress(&s.info);
    return s.err.code == JERR_OUT_OF_MEMORY || s.err.code == JERR_NO_BACKING_STORE ? KIT_JPEG_NO_MEMORY
                                                                                      : KIT_JPEG_DATA;
  }
  jpeg_create_decompress(&s.info);
  s.info.mem->max_memory_to_use = kJpegMemory;
  jpeg_mem_src(&s.info, aPic.data, static_cast<unsigned long>(aPic.bytes));
  jpeg_read_header(&s.info, TRUE);
  if (s.info.image_width != aPic.size.uWidth || s.info.image_height != aPic.size.uHeight) {
    jpeg_destroy_decompress(&s.info);
    return KIT_JPEG_DATA;
  }
  s.info.out_color_space = JCS_RGB;
  // The ratio follows the width alone and is capped at 1. For 64 pixels shown as 16 it asks for
  // 16/64; libjpeg picks a ratio it supports, and PutRow bridges the rest from the actual output
  // size.
  s.info.scale_num = apDec->scaled.uWidth < s.info.image_width ? apDec->scaled.uWidth : s.info.image_width;
  s.info.scale_denom = s.info.image_width;
  jpeg_start_decompress(&s.info);
  const u32 w = s.info.output_width, h = s.info.output_height;
  JSAMPARRAY row = (*s.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&s.info), JPOOL_IMAGE,
                                               w * s.info.output_components, 1);
  while (s.info.output_scanline < h) {
    // Read before jpeg_read_scanlines, which advances output_scanline.
    const u32 y = s.info.output_scanline;
    if (jpeg_read_scanlines(&s.info, row, 1) != 1) break;
    PutRow(apDec, row[0], w, y, h);
  }
  jpeg_finish_decompress(&s.info);
  jpeg_destroy_decompress(&s.info);
  return KIT_JPEG_OK;
}

}  // namespace

// Walks the markers only, so damage inside the scan first shows in KIT_JpegDecode. The decoder
// keeps the size and flags but not the bytes, which the caller must pass again.
int KIT_JpegCreate(const MByte* apData, MDword aSize, u16 aFrame, KIT_DECODER** appDec) {
  if (appDec == nullptr) return KIT_JPEG_DATA;
  *appDec = nullptr;
  Picture pic;
  MBool thumb = MFalse;
  const int st = Select(apData, aSize, aFrame, &pic, &thumb);
  if (st != KIT_JPEG_OK) return st;
  KIT_DECODER* dec = hcd::NewDecoder(KIT_JPEG);
  if (dec == nullptr) return KIT_JPEG_NO_MEMORY;
  dec->source = pic.size;
  dec->progressive = pic.progressive;
  dec->hasThumbnail = thumb;
  dec->jpegFrame = aFrame == 2 ? 2 : 1;
  *appDec = dec;
  return KIT_JPEG_OK;
}

int KIT_JpegDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, V3_MSize aScaled) {
  if (apDec == nullptr || apDec->type != KIT_JPEG) return KIT_JPEG_DATA;
  // Tested ahead of Select, so an empty target size gives KIT_JPEG_BAD_SIZE whatever the bytes
  // are.
  if (aScaled.uWidth == 0 || aScaled.uHeight == 0) return KIT_JPEG_BAD_SIZE;
  Picture pic;
  MBool thumb = MFalse;
  int st = Select(apData, aSize, apDec->jpegFrame, &pic, &thumb);
  if (st != KIT_JPEG_OK) return st;
  if (pic.size.uWidth != apDec->source.uWidth || pic.size.uHeight != apDec->source.uHeight) return KIT_JPEG_DATA;
  bool noMemory = false;
  if (!hcd::EnsureBuffer(apDec, aScaled, &noMemory)) return noMemory ? KIT_JPEG_NO_MEMORY : KIT_JPEG_BAD_SIZE;
  return pic.kind == THUMB_NONE || pic.kind == THUMB_JPEG ? DecodeStream(apDec, pic) : DecodeRaw(apDec, pic);
}
