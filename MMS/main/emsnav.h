// The EMS user-interface layer's client entry, its nodes and navigator: a
// stack of screen nodes, each with a table of operations; every client
// event goes to the foreground node's procedure through the engine state.
#pragma once

#include <cstdint>

#include "emsdraw.h"
#include "emsui.h"

// Client events (ids) the entry and the navigator use.
enum : u8 {
  EBNX_TimerComplete = 0,
  EBNX_StoreContext = 1,
  EBNX_RestoreContext = 2,
  EBNX_ExitApplication = 3,
  MU_PlayMessage = 20,
  MU_ModifyMsg = 27,
  MU_Create = 28,
  MU_HasUPI = 40,
  MU_ClientActive = 42,
  EBNX_OK = 52,
  EBNX_Cancel = 53,
  EBNX_CancelLong = 54,
  EBNX_SMSReceived = 45,
  EBNX_InvokeMenu = 65,
  EBNX_ChangeControl = 66,
};
// Event types posted with EBNX_ClientEvent.
enum : u8 {
  EBNX_Type_Initialise = 16,
  EBNX_Type_Terminate = 17,
  EBNX_Type_Activate = 18,
  EBNX_Type_Deactivate = 19,
  EBNX_Type_Push = 23,
};
enum : MByte { FORCE_UPDATE_SCROLLBAR = 3 };

// A parameter: a pointer to the event's record or a plain value.
typedef uintptr_t MPARAM;

#pragma pack(push, 4)

struct Node;
typedef ESTATUS (*ActionFn)(Node* node, u32 p1, u32 p2, u32 p3);
struct Action {
  ActionFn function;
  u32 param[3];
};
struct Softkey {
  MByte position;  // 0 none, 1 left, 2 middle, 3 right
  u32 textId;      // 23: empty label
  MByte action;
  MBool enabled;
};
// What the host draws a soft key from.
struct SoftkeyAttr {
  u32 x, width;
  MByte zero[4];
  MByte middle;
  MByte zero2;
  u32 all;
  const UCS2* text;
  MByte style, style2, place;
};

struct Node {
  u32 id;
  MByte kind;
  u32 subtype;
  Softkey softkeys[3];
  Action action;
  Node* previous;
  MByte engineState;
  u16 popCount;
  MByte phase;
  void (*Delete)(Node* node);
  ESTATUS (*Load)(Node* node, u32 id);
  ESTATUS (*Initialise)(Node* node, MPARAM p1, MPARAM p2);
  ESTATUS (*Terminate)(Node* node);
  ESTATUS (*Draw)(Node* node);
  ESTATUS (*Procedure)(Node* node, u32 eventId, u32 eventType, MPARAM param);
};

// The parameter of MU_PlayMessage and MU_ModifyMsg, and of MU_HasUPI.
struct PLAYMSG {
  SMS_PACKET** ppTpdu;
  MUint Total;
};
struct UPIMSG {
  PLAYMSG msg;
  MBool upi;
};
// Handed to the editor node: word 1 holds the message.
struct Envelope {
  uintptr_t word[5];
};

#pragma pack(pop)

// Node kinds (constructor index of a row).
enum : MByte {
  NK_NONE = 0,
  NK_PORTAL = 1,
  NK_PROXY = 2,
  NK_MENU = 3,
  NK_DIALOG = 4,
  NK_TEXTBOX = 5,
  NK_EDITOR = 6,
  NK_GALLERY = 7,
  NK_ADDRESSBOOK = 8,
  NK_PROGRESS = 9,
  NK_PREVIEW = 10,
  NK_MAILBOX = 11,
  NK_KINDS = 12,
};
enum : u32 { NODE_ROWS = 47, NODE_VIEWER = 24, NODE_EDITOR = 25 };

typedef ESTATUS (*NodeNewFn)(Node** out);
typedef ESTATUS (*NodeInitFn)(Node* node, MPARAM p1, MPARAM p2);
struct NodeResource {
  MByte constructor;
  u32 subtype;
  struct {
    u32 textId;
    MByte action;
  } keys[3];
  ActionFn action;
  u32 actionParam;
  u16 popCount;
  NodeInitFn initialise;
};
extern const NodeResource nrNodes[NODE_ROWS];
// Constructors by kind; a kind not built yet has none (its push fails with
// ECriticalError). Tests put kinds of their own here.
extern NodeNewFn Node_News[NK_KINDS];

// Static data.
extern MByte gNodeRedrawAllowed;
extern MByte gEngineState;
extern MByte gLastError;
extern u32 LastKeyID;
extern u32 g_dwSystemFlags;
extern u32 g_dwRuntimeFlags;
extern EMSTagOps* ptag_info;
extern Envelope MUEnvelope;

// Client entry.
ESTATUS ClientInitApplication(u32 a0, u32 a1, u32 a2, u32 a3, u32 heapSize, void* heapArea);
ESTATUS ClientProcessMessage(u32 eventId, u32 eventType, MPARAM param);

// Navigator and controller (0 nobody, 1 host, 2 client).
void Navigator_Initialise();
ESTATUS Navigator_Push(u32 id, MPARAM p1, MPARAM p2);
ESTATUS Navigator_Pop(u32 count);
ESTATUS Navigator_PopTo(u32 id);
Node* Navigator_Foreground();
void Navigator_SetController(MByte value);
MByte Navigator_GetController();
MByte GetController();
MBool Navigator_IsClientActive();

// Nodes.
ESTATUS Node_Push(Node* node, u32 id, u32 p1, u32 p2);
ESTATUS Node_Pop(Node* node, u32 count);
ESTATUS Node_PopTo(Node* node, u32 id);
ESTATUS Node_CancelLong();
ESTATUS Node_Exit(Node* node, u32 param);
ESTATUS Node_StoreContext(Node* node);
ESTATUS Node_RestoreContext();
ESTATUS Node_Draw(Node* node);
// What every node kind does unless it says otherwise: context store and
// restore, exit, a received SMS stored in the inbox, the new-message
// indication on EBNX_Type_CompleteMessage; anything else nothing.
ESTATUS Node_DefaultProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
void Node_Preset(Node* node);
// A node's handlers other than Initialise.
struct NodeHandlers {
  void (*Delete)(Node* node);
  ESTATUS (*Load)(Node* node, u32 id);
  ESTATUS (*Terminate)(Node* node);
  ESTATUS (*Draw)(Node* node);
  ESTATUS (*Procedure)(Node* node, u32 eventId, u32 eventType, MPARAM param);
};
// Preset, then the node's kind, engine state and handlers.
void Node_Setup(Node* node, MByte kind, MByte engineState, const NodeHandlers& handlers);
ESTATUS Node_Load(Node* node, u32 id);
Softkey* Node_GetSoftkey(Node* node, MUint position);
ESTATUS Node_SetSoftkey(Node* node, MUint position, u32 textId, MByte action);
ESTATUS Node_NoAction(Node* node, u32 p1, u32 p2, u32 p3);
void Node_NoDelete(Node* node);
ESTATUS Node_NoLoad(Node* node, u32 id);
ESTATUS Node_NoInitialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS Node_NoTerminate(Node* node);
ESTATUS Node_NoDraw(Node* node);
ESTATUS Node_NoProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param);

void Action_Reset(Action* action);
void* Action_Set(Action* action, ActionFn function, u32 p1, u32 p2, u32 p3);

// Soft keys.
void Softkey_Reset(Softkey* key);
ESTATUS Softkey_Set(Softkey* key, MByte position, u32 textId, MByte action);
void Softkey_Enable(Softkey* key);
void Softkey_Disable(Softkey* key);
ESTATUS Softkey_Draw(const Softkey* key);

// Static data and the error state.
void InitialiseStaticData();
void ResetStatics();
MBool DetermineNewMessageIndicator();
MBool CheckNewMessageArrived();
void SetNextState(u32 eventId, u32 param);
ESTATUS HandleEngineError(u32 eventId, u32 eventType);

// Tag queues.
ESTATUS TagQueue_Create(EMSTagOps** out);
// Received segments parsed into a new tag queue (the caller's).
ESTATUS Client_ParseMessage(const PLAYMSG* msg, EMSTagOps** out);
void TagQueue_Destroy(EMSTagOps* ops);

// ---- Portal and proxy ------------------------------------------------------------
// The portal's start record (EBNX_ClientEvent / EBNX_Type_Initialise).
struct PortalStart {
  void* heapArea;
  u32 heapSize;
  void* storeArea;
  u32 storeSize;
  u32 storeReserved;
};
// A received SMS (EBNX_SMSReceived): centre address and TPDU with lengths.
struct SMSReceived {
  const MByte* raw[2];
  u32 rawLen[2];
};
#pragma pack(push, 4)
// A control record between the host and the proxy.
struct CCD {
  MByte kind;
  u16 value;
  void* pointer;
  u32 word;
};
struct ProxyNode {
  Node node;
  CCD request, reply, incoming, result;
};
#pragma pack(pop)
enum : MByte { ENGINE_PORTAL_START = 1, ENGINE_PORTAL = 2, ENGINE_PROXY = 3 };

ESTATUS Portal_New(Node** out);
void Portal_Reset();
ESTATUS Portal_InitialiseProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Portal_ExitProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Proxy_New(Node** out);
void CCD_Reset(CCD* ccd);
ESTATUS Proxy_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Proxy_ControlChange(ProxyNode* proxy, const CCD* ccd);
void Proxy_GoHost(const CCD* ccd);

// ---- Dialogs --------------------------------------------------------------------
enum : MByte { DLG_ACKNOWLEDGE = 1, DLG_ERROR = 3, DLG_CONFIRM = 4 };
enum : MByte { DLG_YES = 4, DLG_NO = 5 };
enum : u8 { EBNX_Softkey = 51 };
#pragma pack(push, 4)
struct DialogLineBlock {
  u32 word;
  u32 glyph;  // prefix glyph word
  UCS2* text;
};
// An element of a line array (heap blocks are 4-byte aligned).
struct DialogLinePtr {
  DialogLineBlock* line;
};
// Initialise parameter 1 of a dialog; parameter 2 is the result byte.
struct DialogParams {
  MByte type;
  UCS2* text;
  DialogLinePtr* lines;
  u16 count;
  MByte ownsLines, ownsText;
};
struct DialogNode {
  Node node;
  MByte type;
  const void* classMarker;
  UCS2* text;
  u16 lineCount, lineCapacity;
  DialogLinePtr* lines;
  MByte ownsLines, ownsText;
  MByte* result;
};
#pragma pack(pop)

ESTATUS Dialog_New(Node** out);
ESTATUS Dialog_Initialise(Node* node, MPARAM params, MPARAM result);
ESTATUS Dialog_InstanceOf(const Node* node);
ESTATUS Dialog_AssignLineArray(DialogNode* d, DialogLinePtr* lines, MByte owns, u16 capacity, u16 count);
void Dialog_DestroyAllLinesAndPointerArray(DialogNode* d);
void Dialog_SetupSoftKeys(DialogNode* d);
ESTATUS Dialog_Draw(Node* node);
ESTATUS Dialog_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
DialogLineBlock* DialogLineBlock_New(u32 glyph, const UCS2* text);
void DialogLineBlock_Delete(DialogLineBlock* line);
DialogLineBlock* DialogLineBlock_GetSaticDialogLineBlocks(MUint i);

ESTATUS BnxDialog(u32 titleId, u32 textId, MByte* result, MByte type, MBool withNumber, u16 number);
ESTATUS BnxConfirm(u32 titleId, u32 textId, MByte* result, MBool withNumber);
ESTATUS BnxAcknowledge(u32 titleId, u32 textId, MBool withNumber, u16 number);
ESTATUS BnxDialogContainingInfo(u32 titleId, u32 textId, MByte* result, MByte type, const UCS2* number);
ESTATUS ErrorHandler(u32 code);
// A dialog titled `titleId` with one line per non-null text.
ESTATUS ShowMessage(u32 titleId, const UCS2* const* texts, MUint n);

ESTATUS DeletePictureConfirm(MByte* result);
ESTATUS DeleteAnimationConfirm(MByte* result);
ESTATUS DeleteMelodyConfirm(MByte* result);
ESTATUS DiscardODIMediaConfirm(MByte* result);
ESTATUS OverwritePictureConfirm(MByte* result);
ESTATUS OverwriteAnimationConfirm(MByte* result);
ESTATUS OverwriteMelodyConfirm(MByte* result);
ESTATUS DeleteMessageConfirm(MByte* result, u16 number);
ESTATUS DeletePictureAcknowledge();
ESTATUS DeleteAnimationAcknowledge();
ESTATUS DeleteMelodyAcknowledge();
ESTATUS SavePictureAcknowledge();
ESTATUS SaveAnimationAcknowledge();
ESTATUS SaveMelodyAcknowledge();
ESTATUS SendMessageAcknowledge(u16 segments);
ESTATUS SendMessageAcknowledgeFailure();
ESTATUS SendMessageOutOfMemory();
ESTATUS StoreDraftAcknowledge(u16 number);
ESTATUS StoreDraftAcknowledgeFailure();
ESTATUS StoreMessageOutOfMemory();
ESTATUS DeleteMessageAcknowledge();
ESTATUS SaveVCardAcknowledge();
ESTATUS SaveVCalendarAcknowledge();
ESTATUS UPISaveRingtoneAcknowledge();
ESTATUS UPIMelodyDiscardedAcknowledge();
ESTATUS UPISavePictureLogoAcknowledge();
ESTATUS UPIPictureDiscardedAcknowledge();
ESTATUS UPISaveAnimationLogoAcknowledge();
ESTATUS UPIAnimationDiscardedAcknowledge();
ESTATUS EmptyMailBoxDialog(MByte box);

// ---- Progress: the TPDUs of a message submitted one by one -----------------------
#pragma pack(push, 4)
struct ProgressDataIn {
  SMS_PACKET_LIST* list;
  SMS_PACKET_LIST* next;
  MByte* number;  // 8-bit digits, may start with "+"
  u16 count, sent;
  MByte ownedByNode, freeList, freeNumber;
  MByte* buffer;
  MByte length;
};
struct ProgressNode {
  Node node;
  const void* classMarker;
  UCS2* title;
  MByte titleOwned;
  ProgressDataIn* data;
  MByte* result;
  MByte suspended;
  u32 guardTimer;
};
#pragma pack(pop)
enum : u32 { PROGRESS_ROW = 40, PROGRESS_GUARD_MS = 20000 };

ProgressDataIn* ProgressDataIn_New(SMS_PACKET_LIST* list, MByte* number, MByte ownedByNode, MByte freeList,
                                   MByte freeNumber);
void ProgressDataIn_Delete(ProgressDataIn* data);
ESTATUS ProgressDataIn_SubmitNextSmsTpdu(ProgressDataIn* data);
ESTATUS Progress_New(Node** out);
ESTATUS Progress_Initialise(Node* node, MPARAM data, MPARAM result);
ESTATUS Progress_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Progress_SubmitNextTpdu(ProgressNode* p);
ESTATUS Progress_Draw(Node* node);

// ---- Menus and mailboxes ----------------------------------------------------------
#pragma pack(push, 4)
struct MenuItem {
  UCS2* text;
  u32 glyphs[4];
  MByte hidden;
  u16 scroll;     // first character shown
  Action action;  // function, parameter, then the menu's two parameters
};
struct MenuItemPtr {
  MenuItem* item;
};
struct MenuTitle {
  UCS2* text;
  u32 glyphs[4];
};
struct MenuNode {
  Node node;
  MenuTitle* title;
  u16 count, top, selected;
  MenuItemPtr* items;
  u32 timer;         // scroll timer handle, 0 none
  u16 visible;       // items drawn (uNoOfItems)
  u16 bottom;        // last item drawn (uBottomItem), 0xFFFF after a wrap
  MByte result;      // a mailbox's confirmation answer
  FileInfo* files;   // a mailbox's messages, one per item
  u16 fileCount;
  MByte mailbox;
  MByte deleting;    // the drafts' delete question is open
  Envelope* opened;  // the envelope of the message opened from the list
};
#pragma pack(pop)
// A constant menu: title, glyphs, items (text id, glyphs, action, parameter).
struct MenuItemResource {
  u32 textId;
  u32 glyphs[4];
  ActionFn action;  // null: the item's action is not built (ENotSupported)
  u32 param;
};
enum : MUint { MENU_COUNT = 21, MENU_MAX_ITEMS = 13 };
struct MenuResource {
  u32 titleId;
  u32 glyphs[4];
  u16 count;
  MenuItemResource items[MENU_MAX_ITEMS];
};
extern const MenuResource mrMenus[MENU_COUNT];
enum : u32 { MENU_SCROLL_MS = 1000 };

ESTATUS Menu_New(Node** out);
void Menu_Preset(MenuNode* m);
void Menu_Set(MenuNode* m);
void Menu_Reset(MenuNode* m);
void Menu_Delete(Node* node);
ESTATUS Menu_Load(Node* node, u32 id);
ESTATUS Menu_Initialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS Menu_Terminate(Node* node);
ESTATUS Menu_AddItem(MenuNode* m, MenuItem* item);
void Menu_RemoveItems(MenuNode* m);
void Menu_RemoveItem(MenuNode* m, u16 index);
ESTATUS Menu_SetTitleBar(MenuNode* m, MenuTitle* title);
ESTATUS Menu_Action(Node* node);
ESTATUS Menu_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
void Menu_MMI_Preset(MenuNode* m);
ESTATUS Menu_MMI_Draw(Node* node);
ESTATUS Menu_MMI_ReDraw(MenuNode* m);
ESTATUS Menu_MMI_DrawItemList(MenuNode* m, const MRect* rect);
void Menu_MMI_Up(MenuNode* m);
void Menu_MMI_Down(MenuNode* m);
void Menu_MMI_CreateScrollTimer(MenuNode* m, const DrawTextInfo* shown);
void Menu_MMI_KillTimer(MenuNode* m);

ESTATUS Mailbox_New(Node** out);
void Mailbox_Preset(MenuNode* m);
void Mailbox_Set(MenuNode* m);
void Mailbox_Reset(MenuNode* m);
void Mailbox_Delete(Node* node);
ESTATUS Mailbox_Load(Node* node, u32 id);
// Item action: p1 the node to open, p2 the message's file record.
ESTATUS Mailbox_DoOpenMessage(Node* node, u32 id, u32 message, u32 unused);

// Actions of the menus for a user-programmable item (p3: the item's tag).
ESTATUS upi_SavePictureAsLogo(Node* node, u32 p1, u32 p2, u32 tag);
ESTATUS upi_SaveAnimationAsLogo(Node* node, u32 p1, u32 p2, u32 tag);
ESTATUS upi_SaveMelodyAsRingtone(Node* node, u32 p1, u32 p2, u32 tag);
ESTATUS upi_DiscardPicture(Node* node, u32 p1, u32 p2, u32 tag);
ESTATUS upi_DiscardAnimation(Node* node, u32 p1, u32 p2, u32 tag);
ESTATUS upi_DiscardMelody(Node* node, u32 p1, u32 p2, u32 tag);

// ---- Text box and address book ------------------------------------------------------
enum : u8 { EBNX_BackSpace = 50 };
enum : MUint { ADDRESS_NAME_CHARS = 51, ADDRESS_NUMBER_BYTES = 34 };
enum : MByte { AB_NONE = 0, AB_BACKED_OUT = 1, AB_SELECTED = 3 };
enum : u32 { TEXTBOX_ROW = 4, ADDRESSBOOK_ROW = 39 };
#pragma pack(push, 4)
// One phone-book entry, owned by the text box that opened the address book.
struct AddressBookEntry {
  UCS2 name[ADDRESS_NAME_CHARS];
  MByte number[ADDRESS_NUMBER_BYTES];
  MByte status;
};
// Text box Initialise parameters.
struct TextBoxParams1 {
  u32 unused;
  const UCS2* initial;
  MByte framed;
  u16 number;  // shown in the title of subtype 1
};
struct TextBoxParams2 {
  u16 capacity;  // characters, the zero included
  UCS2* buffer;
  MByte result;  // the closing soft key's action code
};
struct TextBoxNode {
  Node node;
  MenuTitle* title;
  UCS2* prompt;
  u16 capacity;
  DrawTextInfo* text;
  MByte framed;
  u32 keyTimer;
  MByte* result;
  AddressBookEntry* entry;
  UCS2 last;  // the last character the box produced
};
struct AddressBookNode {
  Node node;
  const void* classMarker;
  UCS2* title;
  MByte titleOwned, suspended;
  AddressBookEntry* entry;
  MByte hasPrevious, hasNext;
};
#pragma pack(pop)

ESTATUS TextBox_New(Node** out);
ESTATUS TextBox_Load(Node* node, u32 id);
ESTATUS TextBox_Initialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS TextBox_Draw(Node* node);
ESTATUS TextBox_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS TextBox_Terminate(Node* node);
void TextBox_Delete(Node* node);
ESTATUS TextBox_LaunchAddressBook(Node* node, u32 id, u32 p2, u32 p3);
void TextBox_AddressBookAction(TextBoxNode* t);
ESTATUS TextBox_HandleEmpty(TextBoxNode* t);
ESTATUS TextBoxDrawTitle(TextBoxNode* t);
ESTATUS TextBoxDrawTextBuffer(TextBoxNode* t, const MRect* rect);
void TextBoxKeyPressed(TextBoxNode* t, UCS2 key);
void TextBoxAddCharToBuffer(TextBoxNode* t, UCS2 ch, MBool replace);
void TextBoxRemoveAllChars(TextBoxNode* t);
void TextBoxMoveCursorLeft(TextBoxNode* t);
void TextBoxMoveCursorRight(TextBoxNode* t);
ESTATUS TextBoxHandleSoftKey(TextBoxNode* t, u32 key);
ESTATUS TextBoxCloseDown(TextBoxNode* t);

ESTATUS AddressBook_New(Node** out);
ESTATUS AddressBook_Load(Node* node, u32 id);
ESTATUS AddressBook_Initialise(Node* node, MPARAM ignored, MPARAM entry);
ESTATUS AddressBook_Draw(Node* node);
ESTATUS AddressBook_ReDraw(AddressBookNode* a);
ESTATUS AddressBook_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS AddressBook_Terminate(Node* node);
void AddressBook_Delete(Node* node);
void AddressBook_SetupDrawTextInfo(DrawTextInfo* info, UCS2* text, const MRect* rect);
MBool AddressBook_DoesNextEntryExist();
void AddressBook_PrevPhoneBookEntry(AddressBookNode* a);
void AddressBookEntry_Reset(AddressBookEntry* e);

// ---- Gallery -----------------------------------------------------------------------
enum : u32 {
  GALLERY_BROWSE_ROW = 26,  // 26-28 browse the store, 29 refused
  GALLERY_SAVE_ROW = 30,    // 30-32 save an object into the store
  GALLERY_PICK_ROW = 33,    // 33-35 pick a stored object for the message
  GALLERY_BUILTIN_ROW = 36, // 36-38 built-in pictures, animations, sounds
  MEDIA_LIBRARY_ROW = 6,
};
#pragma pack(push, 4)
// Given by the pusher (Initialise parameter 1); the gallery owns it then.
struct GalleryRequest {
  void* data;  // the object to save (ANIM or SOUND), or a 20-byte buffer
  MByte mediaType;
  MByte reference;
  MByte fsType;  // FS_TYPE_PICTURE, FS_TYPE_MELODY, FS_TYPE_ANIMATION
  const UCS2* header;  // the optional first entry
  MByte ownsData;
};
struct GalleryNode {
  Node node;
  const UCS2* title;
  FileInfo* list;
  TagParams media;
  MByte retrieved;  // media holds the current item
  MPoint position;
  u32 frameTimer;
  u8 melody;
  MByte result;
  u16 count, index;
  u8 frame, repeatsLeft;
  MByte started;  // the current item's repeats counted
  MByte onHeader;
  GalleryRequest* request;
};
#pragma pack(pop)

ESTATUS Gallery_New(Node** out);
void Gallery_Reset(GalleryNode* g);
ESTATUS Gallery_Load(Node* node, u32 id);
ESTATUS Gallery_Initialise(Node* node, MPARAM request, MPARAM unused);
ESTATUS Gallery_Draw(Node* node);
ESTATUS Gallery_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Gallery_Terminate(Node* node);
void Gallery_Delete(Node* node);
ESTATUS Gallery_Activate(GalleryNode* g);
ESTATUS Gallery_Softkey(GalleryNode* g, u32 key);
ESTATUS Gallery_Up(GalleryNode* g);
ESTATUS Gallery_Down(GalleryNode* g);
ESTATUS Gallery_DrawTitle(GalleryNode* g);
ESTATUS Gallery_DrawDefText(GalleryNode* g, const UCS2* text, u32 glyph);
ESTATUS Gallery_DrawMediaItem(GalleryNode* g);
ESTATUS Gallery_DrawFrame(GalleryNode* g);
ESTATUS Gallery_GetMediaItem(GalleryNode* g);
void Gallery_FreeMedia(GalleryNode* g);
void Gallery_FreeList(GalleryNode* g);
void Gallery_StopMelody(GalleryNode* g);
void Gallery_StopTimer(GalleryNode* g);
ESTATUS Gallery_AddMedia(GalleryNode* g);
ESTATUS Gallery_SaveMedia(GalleryNode* g);
ESTATUS ReturnMedia(GalleryNode* g, MByte type);
Node* FindByID(u32 id, Node* node);
ESTATUS FSType(MByte mediaType, MByte* fsType);
ESTATUS SaveAcknowledge(MByte fsType);

// ---- Preview -----------------------------------------------------------------------
enum : u32 { PREVIEW_ROW = 41 };  // 41-43
#pragma pack(push, 4)
// Initialise parameter 1; parameter 2 is the result byte (may be null).
struct PreviewParams {
  TInfo** holder;  // the previewed tag
  const UCS2* title;
  u32 param[2];
};
struct PreviewNode {
  Node node;
  const UCS2* title;
  u32 frameTimer;
  u8 melody;
  u32 param[2];
  MByte* result;
  TInfo** holder;
  MByte suspended;
  u8 frame, repeatsLeft;  // the tag itself is left as it is
  MPoint position;
};
#pragma pack(pop)

ESTATUS Preview_New(Node** out);
ESTATUS Preview_Load(Node* node, u32 id);
ESTATUS Preview_Initialise(Node* node, MPARAM params, MPARAM result);
ESTATUS Preview_Draw(Node* node);
ESTATUS Preview_ReDraw(PreviewNode* p);
ESTATUS Preview_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS Preview_Terminate(Node* node);
void Preview_Delete(Node* node);
ESTATUS Preview_DrawTitle(PreviewNode* p);
ESTATUS Preview_DrawMediaItem(PreviewNode* p);
ESTATUS Preview_DrawFrame(PreviewNode* p);
void Preview_NextFrame(PreviewNode* p);
ESTATUS Preview_DrawMelodyGlyph(PreviewNode* p);
void Preview_PlayMelody(PreviewNode* p);
void Preview_StartTimer(PreviewNode* p);
void Preview_StopTimer(PreviewNode* p);
void Preview_StopMelody(PreviewNode* p);
void Preview_DrawSuspend(PreviewNode* p);
void Preview_DrawResume(PreviewNode* p);

// ---- Message boxes ----------------------------------------------------------------
enum : MByte { MAILBOX_INBOX = 1, MAILBOX_OUTBOX = 2, MAILBOX_DRAFTS = 3 };
enum : u32 { INBOX_ROW = 7, OUTBOX_ROW = 8, DRAFTS_ROW = 9, DRAFT_LABEL = 39 };
ESTATUS InboxMessages_Initialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS OutboxMessages_Initialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS DraftMessages_Initialise(Node* node, MPARAM p1, MPARAM p2);
ESTATUS BoxMessages_Initialise(Node* node, MByte mailbox);
ESTATUS BoxMessages_Terminate(Node* node);
ESTATUS BoxMessages_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS BoxMessages_SwitchToEmptyBoxProc(Node* node, u32 eventId, u32 eventType, MPARAM param);
ESTATUS BoxMessages_RebuildDynamicMenuItems(MenuNode* m);
// The drafts: the Options key (action 10) asks to delete the selected draft;
// after "yes" all its parts go and the deletion is acknowledged.
ESTATUS DraftMessages_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param);
void BoxMessages_DestroyDynamicMenuItems(MenuNode* m);
// A stored message (every part found under its reference, in sequence)
// parsed into a new tag queue; a part whose size is not a packet's EBadPDU.
ESTATUS BoxMessages_LoadMessage(const FileInfo* info, EMSTagOps** out);
// Menu item action: pushes the box's node when it holds messages.
ESTATUS CountMessages(Node* node, u32 id, u32 p2, u32 p3);

// The cut, copy and paste menu's and the selection menu's choices: the menu
// pops, then the editor is told (EBNX_BeginCut, EBNX_BeginCopy, EBNX_Paste,
// EBNX_EndAction, EBNX_Cancel).
ESTATUS DoPostCutMessage(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS DoPostCopyMessage(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS DoPostPasteMessage(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS DoPostStopMessage(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS DoPostCancelMessage(Node* node, u32 p1, u32 p2, u32 p3);

// ---- Creating, storing and sending from the editor's menu -------------------------
// Row 11 is the editor's menu; its items 0 (text options), 7 (store) and 8
// (send) take the envelope's status pointer, message and the envelope.
enum : u32 { EDITOR_MENU_ROW = 11, EDITOR_MENU_ITEMS = 9, EDITOR_MENU_STORE = 7, EDITOR_MENU_SEND = 8 };
enum : u16 { SEND_NUMBER_CHARS = 32, SEND_INITIAL_CHARS = 20 };
enum : MByte { SEND_IDLE = 0, SEND_NUMBER = 1, SEND_TRANSMIT = 2 };
ESTATUS EditorMenu_Initialise(Node* node, MPARAM envelope, MPARAM p2);
ESTATUS EditorMenu_Terminate(Node* node);
// Packs the message into the drafts (mailbox 3), pops the menu and
// acknowledges with the segment count, or shows the failure.
ESTATUS EditorMenu_StoreMessage(Node* node, u32 p1, u32 p2, u32 message);
// Three steps: pack and ask the number; send with the progress node; on
// its return acknowledge and keep the message in the outbox (mailbox 2).
ESTATUS EditorMenu_SendMessage(Node* node, u32 p1, u32 p2, u32 envelope);
MByte EditorMenu_SendStep();
// The first node at or below `node` that is the viewer (24) or editor (25).
Node* FindEditorNode(Node* node);
// The message options (row 10): the viewer's envelope to every item; the
// items that use an object (3-7 saves, 9-12 call, save number, e-mail, URL)
// hidden unless the viewer's focused object is of their type.
enum : MUint { MESSAGE_OPTIONS_ITEMS = 13 };
ESTATUS MessageOptions_Initialise(Node* node, MPARAM record, MPARAM p2);
ESTATUS MessageOptions_Terminate(Node* node);
// A new message in the editor (25) to the envelope's number (none:
// EInvalidState); on the return the reply's envelope goes.
ESTATUS ReplyMessage(Node* node, u32 p1, u32 record, u32 p3);
// The message in a new editor (25) without its protected objects, asked
// first when it has any (only "yes" goes on); on the return its envelope goes.
ESTATUS ForwardMessage(Node* node, u32 p1, u32 record, u32 p3);
// Four lines on the message of the envelope's file record: the number
// ("from" 122 in the inbox, "to" 123 in the outbox), the time as day,
// month abbreviation and hour:minute (124 received, 125 sent, 112 other),
// the segment count with 126, 127 with the service centre's number.
ESTATUS MessageDetails(Node* node, u32 p1, u32 record, u32 p3);
// After its question, every part of the envelope's stored message deleted
// and the list shown again (built from the store), then acknowledged.
ESTATUS DeleteMessage(Node* node, u32 p1, u32 record, u32 p3);
// The focused text item (phone number 7, e-mail 8, URL 9) shown in a dialog
// titled 102, 103, 104 or 105; another focus EInvalidState, no text
// EUnknownError.
ESTATUS ExtractTextAndDisplayResult(Node* node, u32 title, MByte type);
ESTATUS CallPhoneNumber(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS SavePhoneNumber(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS SendEmailTo(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS LaunchURL(Node* node, u32 p1, u32 p2, u32 p3);
// The focused vCard's "PREF;" line or vCalendar's "SUMMARY;" line shown
// (titles 223, 224); another focus EInvalidState, no such line EUnknownError.
ESTATUS SaveObject(Node* node, u32 index, MByte type, u32 title, UCS2* (*details)(const MByte*, u32));
ESTATUS SaveVCard(Node* node, u32 index, u32 p2, u32 p3);
ESTATUS SaveVCal(Node* node, u32 index, u32 p2, u32 p3);
// A new empty message in node `id` (the editor, 25); the menu keeps its
// envelope until the editor returns (the next call) or the menu goes.
ESTATUS DoCreateMessage(Node* node, u32 id, u32 p2, u32 p3);

// ---- Media library (row 6) and the gallery's menu actions -------------------------
enum : MUint { MEDIA_LIBRARY_ITEMS = 3 };
// Items 0-2: pictures, animations, melodies of the file store.
ESTATUS MediaLibrary_Initialise(Node* node, MPARAM p1, MPARAM p2);
// The gallery of stored files of `fsType` (rows 26-28), or a dialog
// (titles 42-44, text 131) when there is none.
ESTATUS CountMedia(Node* node, u32 fsType, u32 p2, u32 p3);
// The viewer's focused picture, animation or melody offered for the store
// (rows 30-32, header 221); no room EOutOfMemory; no such object ENullsForbidden.
ESTATUS SaveMediaFromFocussedObject(Node* node, u32 parameter, u32 index);
ESTATUS SavePicture(Node* node, u32 index, u32 p2, u32 p3);
ESTATUS SaveAnimation(Node* node, u32 index, u32 p2, u32 p3);
ESTATUS SaveMelody(Node* node, u32 index, u32 p2, u32 p3);
// A stored or built-in object of media type 4, 5 or 6 picked for the editor
// (rows 33-35, header 222); another type EInvalidMediaType.
ESTATUS AddMedia(MByte mediaType);
ESTATUS AddPicture(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS AddAnimation(Node* node, u32 p1, u32 p2, u32 p3);
ESTATUS AddMelody(Node* node, u32 p1, u32 p2, u32 p3);
