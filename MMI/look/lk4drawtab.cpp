// The skin's palette and icon choices, and the corner shapes of rounded
// boxes.
#include "lk4int.h"

// These start at zero, having no initialiser. The table below pairs each one's address with its
// colour, so a new colour needs a variable here, a row there and a matching LK_NB_SKIN_COLOURS.
u16 MainBackgroundColor, TitleColor, TitleBottomLineColor, PopupSoftColor, ListNormalColor,
    ListActiveColor, ListActiveBottomColor, ListOneLineColor, ValueLineColor, ValueMainColor, ValueShadowColor,
    PB_BackColor, ScrollBarBoxColor, ScrollBarMainColor, ScrollBarShadowColor, ReportColor, ReportTitleColor,
    PB_Shadow1Color, PB_Shadow2Color, PB_HighlightColor, PB_NumDispColor, PB_NumDispBottomColor,
    PB_SearchOutLineColorExt, PB_SearchOutLineColor, PB_FlashRocordColor1, OrgColor1, OrgColor3, OrgColor8,
    OrgColor9, OrgColor10, OrgColor11, OrgColor12, OrgColor13, OrgColor14, OrgColor15, OrgColor17, OrgColor19,
    OrgColor20, OrgMemoMainColor, OrgMemoLineColor, OrgMemo2LineColor, OrgMemoMlineColor, SmsInboxTitleColor,
    SmsInboxMainColor, TextBlackWhite;
u8 PopupIcon, PopupTitleIcon, PopupSoftIcon, ListTitleBarIcon, ListMainTitleBarIcon, ListNumBackIcon,
    ListNumBackActiveIcon, ListValueLeftIcon, ListValueRightIcon, SmsInboxLeftArrowIcon, SmsInboxRightArrowIcon,
    SmsInboxLeftNoArrowIcon, SmsInboxRightNoArrowIcon, SmsInboxLineIcon;
// Not part of the icon table below. The pop-up drawing of the idle screen uses it as an index into
// Animation_Table_Binary and falls back to entry 0 when it is out of range.
u16 GreetingMsgIcon;

// The size comes from the constant, not from the rows: a row too many does not compile, while a
// row too few leaves a null address at the end for whoever walks the table.
const t_lk_SkinColour a_lk_SkinColours[LK_NB_SKIN_COLOURS] = {
    {&MainBackgroundColor, 0xFFFF},   {&TitleColor, 0xF802},         {&TitleBottomLineColor, 0xFC92},
    {&SoftColor, 0xF802},             {&PopupSoftColor, 0xFD54},     {&ListNormalColor, 0xFFFF},
    {&ListActiveColor, 0xD269},       {&ListActiveBottomColor, 0xED14}, {&ListOneLineColor, 0xDE5A},
    {&ValueLineColor, 0xED14},        {&ValueMainColor, 0xFF5D},     {&ValueShadowColor, 0x6801},
    {&PB_BackColor, 0xEFFD},          {&ScrollBarBoxColor, 0x6001},  {&ScrollBarMainColor, 0xF802},
    {&ScrollBarShadowColor, 0xFC92},  {&ReportColor, 0xFFFF},        {&ReportTitleColor, 0xE2C7},
    {&PB_Shadow1Color, 0xD670},       {&PB_Shadow2Color, 0xACCA},    {&PB_HighlightColor, 0xFFFB},
    {&PB_NumDispColor, 0xFEFB},       {&PB_NumDispBottomColor, 0xF471}, {&PB_SearchOutLineColorExt, 0xFFFF},
    {&PB_SearchOutLineColor, 0xE32C}, {&PB_FlashRocordColor1, 0xFC92}, {&OrgColor1, 0x0000},
    {&OrgColor3, 0x526D},             {&OrgColor8, 0xF360},          {&OrgColor9, 0xFC92},
    {&OrgColor10, 0xFEFB},            {&OrgColor11, 0xF79E},         {&OrgColor12, 0xFEFB},
    {&OrgColor13, 0x769D},            {&OrgColor14, 0x2CB4},         {&OrgColor15, 0xFE53},
    {&OrgColor17, 0xAD55},            {&OrgColor19, 0xE32C},         {&OrgColor20, 0xFF5F},
    {&OrgMemoMainColor, 0xFEDB},      {&OrgMemoLineColor, 0x6801},   {&OrgMemo2LineColor, 0x4228},
    {&OrgMemoMlineColor, 0x49E0},     {&SmsInboxTitleColor, 0xE32C}, {&SmsInboxMainColor, 0xFF9E},
    {&TextBlackWhite, 0},
};

// Built like the colour table, with the same care needed for its size. The variables are single
// bytes, so an icon number above 255 would not fit.
const t_lk_SkinIcon a_lk_SkinIcons[LK_NB_SKIN_ICONS] = {
    {&PopupIcon, ICON_SET02_POPUP},
    {&PopupTitleIcon, ICON_SET02_POPUP_TITLE},
    {&PopupSoftIcon, ICON_SET02_POPUP_SOFT},
    {&ListTitleBarIcon, ICON_SET02_SUBMENU_TITLE},
    {&ListMainTitleBarIcon, ICON_SET02_MAINMENU_TITLE},
    {&ListNumBackIcon, ICON_SET02_NUMBACK},
    {&ListNumBackActiveIcon, ICON_SET02_NUMBACK_ACTIVE},
    {&ListValueLeftIcon, ICON_SET02_VALUE_LEFT},
    {&ListValueRightIcon, ICON_SET02_VALUE_RIGHT},
    {&SmsInboxLeftArrowIcon, ICON_SET02_SMS_INBOX_LEFT_ARROW},
    {&SmsInboxRightArrowIcon, ICON_SET02_SMS_INBOX_RIGHT_ARROW},
    {&SmsInboxLeftNoArrowIcon, ICON_SET02_SMS_INBOX_LEFT_NO_ARROW},
    {&SmsInboxRightNoArrowIcon, ICON_SET02_SMS_INBOX_RIGHT_NO_ARROW},
    {&SmsInboxLineIcon, ICON_SET02_SMS_INBOX_LINE},
};

// Top-left corner, one bit per column from the left (bit 4 = column 0).
const u8 a_lk_CornerFilled[5] = {0x01, 0x07, 0x0F, 0x0F, 0x1F};
// The outline that goes with the filled shape, in the same bit order. Row 2 is 0x0C, columns 1 and
// 2, where the filled row 0x0F covers columns 1 to 4. Each outline bit is also set in the filled
// row, so a change to one table must be matched in the other.
const u8 a_lk_CornerArc[5] = {0x01, 0x07, 0x0C, 0x08, 0x18};
// Entry n has its n lowest bits set, for example 0x07 for 3. Entry 0 is the exception, a whole
// byte, which suits an index taken modulo 8 where remainder 0 means all eight bits.
const u8 MaskImage[8] = {0xFF, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F};
