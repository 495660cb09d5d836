// SMS and EMS application: the image flag that the keyboard reads.
#pragma once

// 1 while an image is being loaded for display: every key is ignored.
extern bool ForbidKeyImageNavi;
