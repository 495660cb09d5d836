// The settings application until it is built.
#include "settings.h"

void set0_02init() {}
u8 gv_MainContrastLevel;
u8 gv_MainUfbContrastLevel;
u8 gv_TextLanguage;
u8 gv_SaveLanguage;
u8 gv_ConnectionTone;
u8 gv_backlight;
u8 gv_dim;
u8 gv_SetExtBacklightMode;
u8 keytone_volume;
u8 gv_keytone_alert;
