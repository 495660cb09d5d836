// The settings application until it is built.
#include "hfda.h"
#include "settings.h"
#include "tipc.h"

// The start-up step the processor link needs: this side's IMEI record
// (behind the IMEI section's 8-byte header) and the version record.
void set0_02init() {
  Tipc10_06SetSlaveImei(reinterpret_cast<const t_Ipc_ImeiParam*>(s_hee_ImeiParam + 8));
  Tipc10_SetSwHwVersion();
}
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
bool keytone_volume_display;
u8 gv_eep_anykey_answer;
// Every item reads 0 until the settings store is built.
u8 set1_0read_eeprom(u8) { return 0; }
u8 gv_AutoRedial;
