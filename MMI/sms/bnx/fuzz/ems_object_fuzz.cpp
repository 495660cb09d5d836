// Any EMS object: kind, bits per pixel, width, height, frames, duration,
// then its data; extracted for the media box, drawn as raw bits in each
// screen mode and converted between the bitmap forms.
#include <cstdlib>
#include <cstring>

#include "bnxdev.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const MByte* d = data + 7;
  const u32 len = static_cast<u32>(size - 7);
  MEDIAOBJECT o{};
  o.type = data[0] % 3 == 0 ? MO_PICTURE : data[0] % 3 == 1 ? MO_ANIMATION : MO_SOUND;
  // Sizes up to 16 bits when the high bit of the kind byte is set.
  const u16 w = static_cast<u16>(data[2] << ((data[0] & 0x80) ? 8 : 0)),
            h = static_cast<u16>(data[3] << ((data[0] & 0x40) ? 8 : 0));
  if (o.type == MO_PICTURE) {
    o.u.picture = {data[1], w, h, d};
    ExtractEmsPicture(&o, len);
  } else if (o.type == MO_ANIMATION) {
    o.u.anim = {data[4], data[1], w, h, static_cast<u16>(data[5] | data[6] << 8), d};
    ExtractEmsAni(&o, len);
  } else {
    o.u.sound = {data[1], len, d};
    ExtractEmsMelody(&o);
  }
  if (ExtractImage.v_Frames > 4 || ExtractImage.v_FrameSize * ExtractImage.v_Frames > sizeof ExtractImage.a_Data)
    std::abort();
  const BNX_RAWBITS b{data[1], w, h, d, len};
  for (u8 m = 0; m < 3; ++m) {
    gv_SmsEditMode = m;
    DeviceDrawRawBits(
        MPOINT{static_cast<s16>(static_cast<int8_t>(data[4])), static_cast<s16>(static_cast<int8_t>(data[5]))}, &b);
  }
  static MByte out[128 * 128 / 8 + 64];
  kre_conv_bnw2lcd_bmp(w, h, d, len, out, sizeof out);
  kre_conv_lcd2bnw_bmp(w, h, d, len, out, sizeof out);
  return 0;
}
