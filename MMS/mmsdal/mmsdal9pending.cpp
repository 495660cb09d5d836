// The device layer's functions that are not built yet (display): the one
// list of them. Each gives the engine the least answer: nothing drawn. Each
// function that lands in its own file leaves this list.
#include "mmsdal.h"
#include "mmsglobals.h"

namespace {
// The MMS display shows its scroll bar (4 pixels off the client area).
bool g_ScrollBar = false;
}  // namespace

// ---- Display, sound and media types ------------------------------------------------

void DeviceDrawMMSBitStruct(const V3_MPoint*, const V3_M_MMS_BitStruct*) {}
void DeviceGetImageScalingRules(Q7_E_IMAGE_SCALE_RULE* apRule) {
  if (apRule != nullptr) *apRule = EScaleFitWidth;
}
void DeviceMMSGetClientRect(V3_MRect* apRect) {
  if (apRect != nullptr) *apRect = V3_MRect{{0, 21}, {static_cast<MInt16>(g_ScrollBar ? 123 : 127), 110}};
}
void DeviceSetBackgroundColour(COLOR) {}

V3_ESTATUS DeviceEnableScroll() {
  g_ScrollBar = true;
  return V3_ENoError;
}
V3_ESTATUS DeviceDisableScroll() {
  g_ScrollBar = false;
  return V3_ENoError;
}
V3_ESTATUS DeviceImageStopRendering(const MByte*, Q7_E_OBJECT_TYPE, void*, MDword) { return V3_ENoError; }
MBool DeviceStopAnimation() { return MFalse; }
// No video decoder: nothing drawn, nothing to release.
V3_ESTATUS DeviceVideoRender(const MByte*, Q7_E_OBJECT_TYPE, const V3_MSize*, const V3_MPoint*, const V3_MRegion*, u8,
                             MBool, MUint*, V3_MRegion*, void**, MDword) {
  return V3_ENotSupported;
}
V3_ESTATUS DeviceVideoDeallocateAsync(void**, Q7_E_OBJECT_TYPE, EVT_HANDLE) { return V3_ENotSupported; }

// ---- Slide display -----------------------------------------------------------------------

// Text measured at a fixed 6 x 12 pixel cell until the display's font is here.
void DeviceMMSTextMeasure(const UCS2* apText, MUint aCount, u8, MUint* apWidth, MUint* apHeight) {
  if (apText == nullptr || aCount == 0) return;
  if (apWidth != nullptr) *apWidth = 6 * aCount;
  if (apHeight != nullptr) *apHeight = 12;
}
void DeviceHighlightRegion(const V3_MRegion*, u8) {}
// Nothing is drawn until the display's MMS drawing is here.
void DeviceMMSDrawText(const V3_MPoint*, const UCS2*, MUint, u8, const COLOR*) {}
void DeviceMMSClearRegion(const V3_MRegion*) {}
void DeviceUpdateScreen() {}
void DeviceUpdateScreenRegion(const V3_MRect*) {}
V3_ESTATUS DeviceSetTitle(const EV_S_TITLE_INFO*) { return V3_ENoError; }
V3_ESTATUS DeviceImageRender(const MByte*, Q7_E_OBJECT_TYPE, const V3_MSize*, const V3_MPoint*, const V3_MRegion*, u16,
                             MBool, MUint*, V3_MRegion*, void**, MDword) {
  return V3_ENotSupported;
}
V3_ESTATUS DeviceImageDeallocate(void**, Q7_E_OBJECT_TYPE) { return V3_ENoError; }
void DeviceMMSFocusChange(EV_S_EXTRACTABLE_IN_SLIDE**, u8, u16) {}
void DeviceMMSClearOffscreenBuffer() {}
V3_ESTATUS DeviceSetScroll(const EV_S_SCROLL_INFO*) { return V3_ENoError; }
const V3_M_MMS_BitStruct* DeviceGetResource(u16) { return nullptr; }
V3_ESTATUS DeviceImageGetParameters(const MByte*, Q7_E_OBJECT_TYPE, V3_MSize*, u16*, u16*, u16*, MDword) {
  return V3_ENotSupported;
}
V3_ESTATUS DeviceImageGetScaledSize(const MByte*, Q7_E_OBJECT_TYPE, V3_MSize, V3_MSize*, MDword) {
  return V3_ENotSupported;
}
