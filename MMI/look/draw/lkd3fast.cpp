// Compressed palette pictures: the stream's header and palette become a
// bottom-up 8-bit BMP in the work pool, the tokens its index rows, and the
// palette writers put the rows into a frame as RGB565, 18-bit or 12-bit
// colour. Every size is checked against the stream, the pool and the frame
// before anything is written.
#include <cstring>

#include "lkdraw.h"

namespace {

constexpr u8 MAGIC[4] = {'W', 'J', '0', '4'};

u32 Be16(const u8* p) { return static_cast<u32>(p[0] << 8 | p[1]); }
void PutLe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v), p[1] = static_cast<u8>(v >> 8), p[2] = static_cast<u8>(v >> 16),
  p[3] = static_cast<u8>(v >> 24);
}
u32 Pad4(u32 v) { return (v + 3) & ~3u; }

// Where the parts of a stream lie.
struct t_Layout {
  u32 w, h, n;  // width, height, tokens
  u32 flags;    // offset of the flag bits
  u32 flagBytes;
  u32 nibbles;  // offset of the run nibbles
};

s32 ReadLayout(const u8* s, u32 len, t_Layout* pl) {
  if (s == nullptr || len < sizeof MAGIC) return ERROR_SIZES;
  if (std::memcmp(s, MAGIC, sizeof MAGIC) != 0) return ERROR_NOT_FAST;
  if (len < LK_FAST_HEAD) return ERROR_SIZES;
  pl->w = Be16(s + 4), pl->h = Be16(s + 6), pl->n = Be16(s + 10);
  if (pl->w > LK_FAST_MAX_SIDE || pl->h > LK_FAST_MAX_SIDE) return ERROR_SIZES;
  const u32 A = LK_FAST_HEAD + Pad4(pl->n);
  if (len < A + 4) return ERROR_SIZES;
  const u32 L = Be16(s + A + 2);
  pl->flags = A + 4;
  pl->flagBytes = L + 2;
  pl->nibbles = A + 6 + L;
  if (len < pl->nibbles || pl->n > 8 * pl->flagBytes) return ERROR_SIZES;
  return NO_ERRORS;
}

// Bytes of the BMP picture in the pool: head, palette and padded rows.
u32 BmpBytes(const t_Layout& l) { return LK_BMP_PIXELS + Pad4(l.w) * l.h; }

s32 CheckBmp(const SRCBUFINFO* src, const MEMPOOLINFO* pool, t_Layout* pl) {
  if (src == nullptr || pool == nullptr || pool->MEM_Pool_Ptr == nullptr) return ERROR_SIZES;
  const s32 r = ReadLayout(src->Src_Buf_Ptr, src->Src_Buf_Len, pl);
  if (r != NO_ERRORS) return r;
  return pool->Size < BmpBytes(*pl) ? ERROR_SIZES : NO_ERRORS;
}

// Tokens that leave index rows unwritten are refused too: the rows would
// show what the pool held before.
s32 DecodeBmp(const SRCBUFINFO* src, const MEMPOOLINFO* pool, const t_Layout& l) {
  u8* bmp = pool->MEM_Pool_Ptr;
  Fast_getHeader(src->Src_Buf_Ptr, bmp);
  const s32 n = FastDecoder(src->Src_Buf_Ptr, src->Src_Buf_Len, bmp + LK_BMP_PIXELS, pool->Size - LK_BMP_PIXELS);
  if (n < 0) return -n;
  return static_cast<u32>(n) < Pad4(l.w) * l.h ? ERROR_SIZES : NO_ERRORS;
}

// One destination row per index row, bottom row first, moving up the frame.
template <u32 BYTES, class C>
void WriteRows(const u8* bmp, u8* dst, u32 frameWidth, u32 skip, C colour) {
  const u32 w = bmp[18], h = bmp[22];
  const u32 stride = Pad4(w);
  const u8* pal = bmp + LK_BMP_HEAD;
  const u8* row = bmp + LK_BMP_PIXELS + skip * stride;
  int last = -1;
  u32 value = 0;
  for (u32 r = skip; r < h; ++r) {
    u8* d = dst - (r - skip) * frameWidth * BYTES;
    for (u32 c = 0; c < w; ++c) {
      const u8 i = row[c];
      if (i != last) {
        last = i;
        value = colour(pal[4 * i], pal[4 * i + 1], pal[4 * i + 2]);
      }
      for (u32 b = 0; b < BYTES; ++b) *d++ = static_cast<u8>(value >> (8 * b));
    }
    row += stride;
  }
}

}  // namespace

void Fast_getHeader(const u8* stream, u8* bmp) {
  const u32 w = Be16(stream + 4), h = Be16(stream + 6);
  std::memset(bmp, 0, LK_BMP_HEAD);
  // File size and pixel offset as BMP readers want them.
  bmp[0] = 'B', bmp[1] = 'M';
  PutLe32(bmp + 2, LK_BMP_PIXELS + Pad4(w) * h);
  PutLe32(bmp + 10, LK_BMP_PIXELS);
  bmp[14] = 40;
  PutLe32(bmp + 18, w);
  PutLe32(bmp + 22, h);
  bmp[26] = 1;
  bmp[28] = 8;
  for (u32 i = 0; i < 256; ++i) {
    const u8* p = stream + 12 + 3 * i;
    u8* q = bmp + LK_BMP_HEAD + 4 * i;
    q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = 0;
  }
}

s32 FastDecoder(const u8* stream, u32 vp_Len, u8* out, u32 vp_OutLen) {
  t_Layout l;
  const s32 r = ReadLayout(stream, vp_Len, &l);
  if (r != NO_ERRORS) return -r;
  const u8* lit = stream + LK_FAST_HEAD;
  const u8* flags = stream + l.flags;
  u32 nib = l.nibbles;
  bool high = true;
  u32 o = 0;
  for (u32 t = 0; t < l.n; ++t) {
    const u8 b = lit[t];
    if ((flags[t >> 3] >> (t & 7) & 1) == 0) {
      if (o >= vp_OutLen) return -ERROR_SIZES;
      out[o++] = b;
      continue;
    }
    if (nib >= vp_Len) return -ERROR_SIZES;
    const u32 n = high ? stream[nib] >> 4 : stream[nib] & 0x0F;
    if (!high) ++nib;
    high = !high;
    const u32 count = n == 0 ? 3 : 2 + n;
    if (count > vp_OutLen - o) return -ERROR_SIZES;
    std::memset(out + o, b, count);
    o += count;
  }
  return static_cast<s32>(o);
}

void fastwriteraw565(const u8* bmp, u8* dst, u32 frameWidth, u32 skip) {
  WriteRows<2>(bmp, dst, frameWidth, skip,
               [](u32 b, u32 g, u32 r) { return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; });
}

void fastwriteraw666(const u8* bmp, u8* dst, u32 frameWidth, u32 skip) {
  WriteRows<4>(bmp, dst, frameWidth, skip, [](u32 b, u32 g, u32 r) {
    b >>= 2, g >>= 2, r >>= 2;
    return b | b << 14 | g << 20 | r << 26;
  });
}

void fastwriteraw444(const u8* bmp, u8* dst, u32 frameWidth, u32 skip) {
  WriteRows<2>(bmp, dst, frameWidth, skip,
               [](u32 b, u32 g, u32 r) { return (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; });
}

s32 Fast_BMP_Decode(const SRCBUFINFO* src, const MEMPOOLINFO* pool) {
  t_Layout l;
  const s32 r = CheckBmp(src, pool, &l);
  return r != NO_ERRORS ? r : DecodeBmp(src, pool, l);
}

s32 Fast_LCD_Decode(const SRCBUFINFO* src, const FRAMEBUFINFO* frame, const MEMPOOLINFO* pool, u8 optype) {
  t_Layout l;
  s32 r = CheckBmp(src, pool, &l);
  if (r != NO_ERRORS) return r;
  const bool vl_Writes = optype == RGB_565 || optype == RGB_666 || optype == RGB_R444;
  u32 skip = 0;
  if (vl_Writes && l.h > 0) {
    if (frame == nullptr || frame->LCD_Buf_Ptr == nullptr) return ERROR_SIZES;
    const u32 X = src->Position.X, Y = src->Position.Y, FW = frame->Size.Width, FH = frame->Size.Height;
    // Whole rows inside the frame; rows below its end are left out.
    if (X > FW || l.w > FW - X || Y >= FH) return ERROR_SIZES;
    if (l.h > FH - Y) skip = l.h - (FH - Y);
  }
  r = DecodeBmp(src, pool, l);
  if (r != NO_ERRORS || !vl_Writes || l.h == 0) return r;
  const u32 bpp = optype == RGB_666 ? 4 : 2;
  const u32 FW = frame->Size.Width;
  u8* dst = frame->LCD_Buf_Ptr + ((src->Position.Y + l.h - 1 - skip) * FW + src->Position.X) * bpp;
  const u8* bmp = pool->MEM_Pool_Ptr;
  if (optype == RGB_565) {
    fastwriteraw565(bmp, dst, FW, skip);
  } else if (optype == RGB_666) {
    fastwriteraw666(bmp, dst, FW, skip);
  } else {
    fastwriteraw444(bmp, dst, FW, skip);
  }
  return NO_ERRORS;
}

s32 FastImageDecode(const SRCBUFINFO* src, const FRAMEBUFINFO* frame, const MEMPOOLINFO* pool, u8 optype) {
  if (optype == BMP_8) return Fast_BMP_Decode(src, pool);
  return Fast_LCD_Decode(src, frame, pool, optype);
}

s32 GetFastImageMemSize(const SRCBUFINFO* src, u8 optype) {
  if (optype != RGB_565 && optype != RGB_666 && optype != RGB_R444) return 0;
  if (src == nullptr || src->Src_Buf_Ptr == nullptr || src->Src_Buf_Len <= 788) return 0;
  const u8* s = src->Src_Buf_Ptr;
  return static_cast<s32>(s[788] * Pad4(s[786]) + 2000);
}

s32 fastimagegetinfo(const SRCBUFINFO* src, u32* width, u32* height) {
  *width = *height = 0;
  if (src == nullptr || src->Src_Buf_Ptr == nullptr || src->Src_Buf_Len < 8) return 0;
  *width = src->Src_Buf_Ptr[5];
  *height = src->Src_Buf_Ptr[7];
  return static_cast<s32>(*height);
}
