// WBMP type 0 (one bit per pixel, rows padded to a byte, 1 white) and the
// BMP header (1, 4, 8 and 24 bits, uncompressed): readers of their own.
#include <cstring>

#include "hcd0int.h"

namespace {

struct Wbmp {
  V3_MSize size;
  MDword pixels;  // offset of the first row
};

// A multi-byte integer of at most three bytes (values up to 65535).
bool ReadMultiByte(const MByte* apData, MDword aSize, MDword* apAt, u32* apValue) {
  u32 v = 0;
  for (int n = 0; n < 3; ++n) {
    if (*apAt >= aSize) return false;
    const MByte b = apData[(*apAt)++];
    // Seven bits per byte, highest group first; a set top bit means more follow. 0x82 0x41 gives 2
    // * 128 + 65 = 321. Three bytes make 21 bits, so v cannot overflow.
    v = (v << 7) | (b & 0x7F);
    if ((b & 0x80) == 0) {
      *apValue = v;
      return v <= 0xFFFF;
    }
  }
  return false;
}

// Shared by creation and decoding, so both accept the same files. The order of the checks decides
// the status: a header fault comes before a bad size, and a bad size before missing rows.
int ParseWbmp(const MByte* apData, MDword aSize, Wbmp* apOut) {
  if (apData == nullptr) return KIT_WBMP_HEADER;
  MDword at = 0;
  u32 type = 0, width = 0, height = 0;
  if (!ReadMultiByte(apData, aSize, &at, &type) || type != 0) return KIT_WBMP_HEADER;
  if (at >= aSize || (apData[at++] & 0x80) != 0) return KIT_WBMP_HEADER;  // no extension headers in type 0
  if (!ReadMultiByte(apData, aSize, &at, &width) || !ReadMultiByte(apData, aSize, &at, &height))
    return KIT_WBMP_HEADER;
  if (width == 0 || height == 0 || width > KIT_MAX_WIDTH || height > KIT_MAX_HEIGHT) return KIT_WBMP_TOO_LARGE;
  // A row of 13 pixels takes 2 bytes, so 5 rows need 10. Bytes beyond the last row are accepted.
  // ReadMultiByte leaves at <= aSize, so the subtraction cannot wrap.
  if (u64((width + 7) / 8) * height > aSize - at) return KIT_WBMP_SHORT;
  apOut->size = {u16(height), u16(width)};
  apOut->pixels = at;
  return KIT_WBMP_OK;
}

u32 Le32(const MByte* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 Le16(const MByte* p) { return u16(p[0] | p[1] << 8); }

}  // namespace

int KIT_WbmpCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec) {
  if (appDec == nullptr) return KIT_WBMP_HEADER;
  *appDec = nullptr;
  Wbmp w;
  const int st = ParseWbmp(apData, aSize, &w);
  if (st != KIT_WBMP_OK) return st;
  KIT_DECODER* dec = hcd::NewDecoder(KIT_WBMP);
  if (dec == nullptr) return KIT_WBMP_NO_MEMORY;
  dec->source = w.size;
  *appDec = dec;
  return KIT_WBMP_OK;
}

int KIT_WbmpDecode(KIT_DECODER* apDec, const MByte* apData, MDword aSize, V3_MSize aScaled) {
  if (apDec == nullptr || apDec->type != KIT_WBMP) return KIT_WBMP_HEADER;
  Wbmp w;
  const int st = ParseWbmp(apData, aSize, &w);
  if (st != KIT_WBMP_OK) return st;
  // The header is parsed again from the bytes given here; a size other than the one at creation
  // means a different file.
  if (w.size.uWidth != apDec->source.uWidth || w.size.uHeight != apDec->source.uHeight) return KIT_WBMP_HEADER;
  bool noMemory = false;
  if (!hcd::EnsureBuffer(apDec, aScaled, &noMemory)) return noMemory ? KIT_WBMP_NO_MEMORY : KIT_WBMP_HEADER;
  const u32 rowBytes = (w.size.uWidth + 7u) / 8;
  const u16 sw = aScaled.uWidth, sh = aScaled.uHeight;
  for (u16 y = 0; y < sh; ++y) {
    const MByte* row = apData + w.pixels + hcd::Near(y, w.size.uHeight, sh) * rowBytes;
    for (u16 x = 0; x < sw; ++x) {
      const u32 sx = hcd::Near(x, w.size.uWidth, sw);
      // The leftmost pixel is the highest bit of its byte: column 9 is bit 6 of byte 1.
      const bool white = (row[sx / 8] >> (7 - sx % 8)) & 1;
      hcd::PutPixel(apDec->pBuffer, sw, x, y, white ? 0xFFFF : 0x0000);
    }
  }
  return KIT_WBMP_OK;
}

// Validates the header and records size and depth; no pixels are converted.
int KIT_BmpCreate(const MByte* apData, MDword aSize, KIT_DECODER** appDec) {
  if (appDec == nullptr || apData == nullptr || aSize == 0) return KIT_BMP_ARGUMENT;
  *appDec = nullptr;
  // 26 bytes are the 14-byte file header plus the smallest, 12-byte information header.
  if (aSize < 26 || apData[0] != 'B' || apData[1] != 'M') return KIT_BMP_HEADER;
  const u32 offset = Le32(apData + 10);
  const u32 dibBytes = Le32(apData + 14);
  s64 width = 0, height = 0;
  u32 planes = 0, depth = 0, compression = 0, colours = 0, entryBytes = 0;
  // The old 12-byte header has unsigned 16-bit sizes, no compression or colour count, and palette
  // entries of 3 bytes instead of 4.
  if (dibBytes == 12) {
    width = Le16(apData + 18);
    height = Le16(apData + 20);
    planes = Le16(apData + 22);
    depth = Le16(apData + 24);
    entryBytes = 3;
  } else if (dibBytes >= 40 && dibBytes <= 124) {
    // Fields up to byte 49 are read below, so the 40-byte part must be present before any of them.
    if (aSize < 14u + 40u) return KIT_BMP_HEADER;
    // Read as signed, since a negative height marks top-down rows. The 64-bit variable makes
    // negating even the lowest 32-bit value well defined.
    width = s32(Le32(apData + 18));
    height = s32(Le32(apData + 22));
    planes = Le16(apData + 26);
    depth = Le16(apData + 28);
    compression = Le32(apData + 30);
    colours = Le32(apData + 46);
    entryBytes = 4;
  } else {
    return KIT_BMP_HEADER;
  }
  if (planes != 1 || (depth != 1 && depth != 4 && depth != 8 && depth != 24) || compression != 0)
    return KIT_BMP_HEADER;
  if (height < 0) height = -height;  // top-down rows
  if (width <= 0 || height == 0 || width > KIT_MAX_WIDTH || height > KIT_MAX_HEIGHT) return KIT_BMP_TOO_LARGE;
  if (depth <= 8) {
    // A count of 0 stands for the full palette, 256 entries at 8 bits.
    if (colours == 0) colours = 1u << depth;
    if (colours > (1u << depth)) return KIT_BMP_HEADER;
  } else {
    colours = 0;
  }
  const u64 paletteEnd = 14ull + dibBytes + u64(colours) * entryBytes;
  if (offset < 14ull + dibBytes) return KIT_BMP_HEADER;
  // Rows are padded to 4 bytes: 17 pixels of 1 bit take 4 bytes, 7 pixels of 24 bits take 24. The
  // 64-bit sums keep a huge offset from wrapping past the size test.
  const u64 rowBytes = (u64(width) * depth + 31) / 32 * 4;
  if (paletteEnd > aSize || u64(offset) + rowBytes * u64(height) > aSize) return KIT_BMP_SHORT;
  KIT_DECODER* dec = hcd::NewDecoder(KIT_BMP);
  if (dec == nullptr) return KIT_BMP_NO_MEMORY;
  dec->source = {u16(height), u16(width)};
  dec->depth = u8(depth);
  *appDec = dec;
  return KIT_BMP_OK;
}
