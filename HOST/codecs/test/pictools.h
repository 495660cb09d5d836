// Test pictures (test support, not firmware): patterns, PNM files, the
// Debian tools that make and read pictures, and in-memory encoders through
// libjpeg, libpng and giflib for tests and benchmarks that run without the
// tools.
#pragma once

#include <gif_lib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "rtkgener.h"

namespace pictools {

// Makes test pictures in memory, encodes them as PNM, JPEG, PNG, GIF or WBMP, and reads PNM output
// back for comparison. The pieces meet in Image, a packed raster of 8-bit samples with no row
// padding, whose channel count picks the grey or the colour path. Generators return an Image,
// encoders turn one into a byte vector, and the file and shell helpers move such bytes through one
// temporary directory shared by the process.
struct Image {
  int w = 0;
  int h = 0;
  int channels = 3;        // 3 RGB, 1 grey
  std::vector<u8> px;      // rows top first
  // The caller keeps x and y inside the picture. With w 10 and 3 channels, At(2, 1) is byte (10 +
  // 2) * 3 = 36.
  const u8* At(int x, int y) const { return px.data() + (size_t(y) * w + x) * channels; }
};

// Low bits are cut off, not rounded: (255, 128, 8) gives 31, 32 and 1, packed as 0xFC01.
inline u16 To565(u8 r, u8 g, u8 b) { return u16(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
inline u16 To565(const Image& aImg, int x, int y) {
  const u8* p = aImg.At(x, y);
  return aImg.channels == 1 ? To565(p[0], p[0], p[0]) : To565(p[0], p[1], p[2]);
}
// Pixel of a decoded image buffer (16-byte header, RGB565 low byte first).
inline u16 BufPixel(const u8* apBuf, int x, int y) {
  // The width is stored high byte first, the opposite of the pixels: bytes 0x01 0x40 mean 320.
  const int w = apBuf[6] << 8 | apBuf[7];
  const u8* p = apBuf + 16 + (size_t(y) * w + x) * 2;
  return u16(p[0] | p[1] << 8);
}

// A picture with smooth areas, edges and a few colours per block.
inline Image Pattern(int w, int h, int seed, int channels = 3) {
  Image img{w, h, channels, std::vector<u8>(size_t(w) * h * channels)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      u8* p = img.px.data() + (size_t(y) * w + x) * channels;
      // Cells are 7 by 5 pixels and take one of five levels. A step right adds 1 and a step down
      // adds 3, so cells sharing a side differ.
      const int block = ((x / 7) + (y / 5) * 3 + seed) % 5;
      // With a seed of 0 or more the largest sample is 4 * 50 + 39 = 239, so the cast to u8 cuts
      // nothing. At x 10, y 0, seed 0 the pixel is (80, 50, 60).
      for (int c = 0; c < channels; ++c) p[c] = u8(block * 50 + (c == 0 ? x * 3 : c == 1 ? y * 5 : (x + y + seed)) % 40);
    }
  return img;
}
// At most aColours distinct colours (for palettes and BMP depths).
inline Image Posterised(int w, int h, int aColours, int seed) {
  Image img{w, h, 3, std::vector<u8>(size_t(w) * h * 3)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // aColours must be above 0. The odd factor 37 gives each k below 256 its own red value, so
      // different k never share a colour.
      const int k = (x * 7 + y * 13 + seed + (x * y) % 11) % aColours;
      u8* p = img.px.data() + (size_t(y) * w + x) * 3;
      p[0] = u8(k * 37 + 11);
      p[1] = u8(k * 91 + 3);
      p[2] = u8(255 - k * 17);
    }
  return img;
}

inline std::vector<u8> Pnm(const Image& aImg) {
  std::string head = (aImg.channels == 1 ? "P5\n" : "P6\n") + std::to_string(aImg.w) + " " +
                     std::to_string(aImg.h) + "\n255\n";
  std::vector<u8> out(head.begin(), head.end());
  out.insert(out.end(), aImg.px.begin(), aImg.px.end());
  return out;
}

// P4, P5 and P6 (maxval 255); P4 black (1) reads as 0, white as 255.
inline bool ReadPnm(const std::vector<u8>& aBytes, Image* apOut) {
  size_t at = 0;
  // Skips white space and # comments, then stops on the white space that ends the token without
  // consuming it. At the end of the data it returns an empty string.
  auto token = [&]() -> std::string {
    while (at < aBytes.size()) {
      if (aBytes[at] == '#') {
        while (at < aBytes.size() && aBytes[at] != '\n') ++at;
      } else if (isspace(aBytes[at])) {
        ++at;
      } else {
        break;
      }
    }
    std::string t;
    while (at < aBytes.size() && !isspace(aBytes[at])) t += char(aBytes[at++]);
    return t;
  };
  const std::string magic = token();
  if (magic != "P4" && magic != "P5" && magic != "P6") return false;
  // The size is stored before the later checks, so apOut may be partly changed when the result is
  // false.
  apOut->w = std::atoi(token().c_str());
  apOut->h = std::atoi(token().c_str());
  if (magic != "P4" && token() != "255") return false;
  // Exactly one white space byte separates header and raster. Skipping more would eat leading
  // pixels whose value happens to be a space or a newline.
  ++at;
  const size_t n = size_t(apOut->w) * apOut->h;
  if (magic == "P4") {
    apOut->channels = 1;
    apOut->px.assign(n, 0);
    // P4 rows are padded to whole bytes: 10 pixels take 2 bytes, and pixel 9 is bit 6 of the
    // second.
    const size_t rowBytes = (apOut->w + 7) / 8;
    if (aBytes.size() < at + rowBytes * apOut->h) return false;
    for (int y = 0; y < apOut->h; ++y)
      for (int x = 0; x < apOut->w; ++x)
        apOut->px[size_t(y) * apOut->w + x] = (aBytes[at + y * rowBytes + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    return true;
  }
  apOut->channels = magic == "P5" ? 1 : 3;
  if (aBytes.size() < at + n * apOut->channels) return false;
  apOut->px.assign(aBytes.begin() + at, aBytes.begin() + at + n * apOut->channels);
  return true;
}

inline std::vector<u8> ReadFile(const std::string& aPath) {
  std::ifstream f(aPath, std::ios::binary);
  // A file that can't be opened gives an empty vector, just like an empty file. The stream buffer
  // iterator keeps white space bytes, which formatted reading would skip.
  return std::vector<u8>(std::istreambuf_iterator<char>(f), {});
}
inline void WriteFile(const std::string& aPath, const std::vector<u8>& aBytes) {
  std::ofstream f(aPath, std::ios::binary);
  f.write(reinterpret_cast<const char*>(aBytes.data()), std::streamsize(aBytes.size()));
}
inline void WriteFile(const std::string& aPath, const std::string& aText) {
  WriteFile(aPath, std::vector<u8>(aText.begin(), aText.end()));
}

inline bool HaveTool(const char* aName) {
  return std::system((std::string("command -v ") + aName + " >/dev/null 2>&1").c_str()) == 0;
}
// A fresh directory of this process.
inline std::string TempDir() {
  static std::string dir;
  if (dir.empty()) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array.
    // The static string keeps later calls on the same directory.
    char tmpl[] = "/tmp/pictoolsXXXXXX";
    dir = mkdtemp(tmpl);
  }
  return dir;
}
inline std::string Path(const std::string& aName) { return TempDir() + "/" + aName; }
// Runs a shell command; true when it exits 0.
inline bool Shell(const std::string& aCommand) { return std::system(aCommand.c_str()) == 0; }
// Standard output of a shell command.
inline std::string Output(const std::string& aCommand) {
  std::string out;
  FILE* p = popen(aCommand.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The exit status is dropped, so a failing command shows only in what it printed, and a failed
  // popen looks like empty output.
  pclose(p);
  return out;
}

// ---- In-memory encoders -------------------------------------------------------

inline std::vector<u8> EncodeJpeg(const Image& aImg, bool aProgressive, int aQuality = 90) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager goes in before jpeg_create_compress, which may already report through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = JDIMENSION(aImg.w);
  c.image_height = JDIMENSION(aImg.h);
  c.input_components = aImg.channels;
  c.in_color_space = aImg.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on in_color_space and overwrite earlier settings, so the colour space
  // comes before this call, quality and progression after it.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, aQuality, TRUE);
  if (aProgressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = const_cast<JSAMPROW>(aImg.At(0, int(c.next_scanline)));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // mem and size are final only after jpeg_finish_compress. The buffer was allocated by libjpeg
  // and is the caller's to free, hence the copy and the free.
  std::vector<u8> out(mem, mem + size);
  std::free(mem);
  return out;
}

inline std::vector<u8> EncodePng(const Image& aImg, bool aInterlace) {
  std::vector<u8> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<u8>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(aImg.w), png_uint_32(aImg.h), 8,
               aImg.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
               aInterlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_bytep> rows(size_t(aImg.h));
  // The rows point straight into aImg's pixels, which libpng only reads here; png_write_png makes
  // the interlace passes from these same rows.
  for (int y = 0; y < aImg.h; ++y) rows[size_t(y)] = const_cast<png_bytep>(aImg.At(0, y));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// One frame per entry, each the whole screen, palette RGB332.
inline std::vector<u8> EncodeGif(const std::vector<Image>& aFrames, int aDelay) {
  std::vector<u8> out;
  int err = 0;
  GifFileType* g = EGifOpen(&out,
                            [](GifFileType* f, const GifByteType* d, int n) {
                              // giflib takes a return value other than n as a failed write.
                              auto* o = static_cast<std::vector<u8>*>(f->UserData);
                              o->insert(o->end(), d, d + n);
                              return n;
                            },
                            &err);
  GifColorType colours[256];
  // The index holds three bits of red, three of green and two of blue, each stretched to 0..255:
  // index 100 is 3, 1, 0 and becomes (109, 36, 0).
  for (int i = 0; i < 256; ++i)
    colours[i] = {GifByteType((i >> 5) * 255 / 7), GifByteType(((i >> 2) & 7) * 255 / 7), GifByteType((i & 3) * 85)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  // The first frame sets the size for all, so there must be at least one frame and later ones must
  // be no smaller.
  const int w = aFrames[0].w, h = aFrames[0].h;
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  for (const Image& f : aFrames) {
    // The delay counts hundredths of a second. The extension applies to the image that follows it,
    // so it is written before each image descriptor.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, aDelay, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const u8* p = f.At(x, y);
        // Frames need three channels. (200, 100, 50) gives 192 | 12 | 0 = 204, the palette index
        // of its coarse colour.
        line[size_t(x)] = GifPixelType((p[0] & 0xE0) | ((p[1] >> 3) & 0x1C) | (p[2] >> 6));
      }
      EGifPutLine(g, line.data(), w);
    }
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return out;
}

// WBMP type 0: 1 is white; the pattern's bright pixels are white.
inline std::vector<u8> EncodeWbmp(const Image& aImg) {
  std::vector<u8> out{0, 0};
  // Writes seven bits per byte, high part first, with the top bit marking that another byte
  // follows: 200 becomes 0x81 0x48. Two bytes reach up to 16383.
  auto multi = [&](int v) {
    if (v >= 128) out.push_back(u8(0x80 | (v >> 7)));
    out.push_back(u8(v & 0x7F));
  };
  multi(aImg.w);
  multi(aImg.h);
  for (int y = 0; y < aImg.h; ++y) {
    u8 b = 0;
    for (int x = 0; x < aImg.w; ++x) {
      if (aImg.At(x, y)[0] >= 128) b |= u8(0x80 >> (x % 8));
      // A byte goes out when full or at the end of a row, so each row starts on a byte boundary.
      if (x % 8 == 7 || x == aImg.w - 1) {
        out.push_back(b);
        b = 0;
      }
    }
  }
  return out;
}

}  // namespace pictools
