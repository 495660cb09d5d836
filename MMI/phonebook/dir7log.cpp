// Call logs: the typed lists (missed, received, dialled) and the combined
// list of recent calls in the parameter store, their RAM copies and menus,
// and the actions that write, list, move through and erase them.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "hfda.h"
#include "aocint.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "lk8text.h"
#include "look.h"
#include "rtke.h"
#include "smspick.h"
#include "spvcomi.h"
#include "unicode.h"
#include "upvi.h"

// Keeps each call in two places, a typed list and a combined list, whose stored blocks are the
// master and whose arrays here are copies for the screen. dir7_Task is the way in: a finished call
// is taken from ga_DirCallPhoneNb, gv_CallByName and ga_Datation, which must be filled first, and
// pushed on top of the blocks. Showing a list loads its blocks into the RAM copy and hands on a
// menu whose texts point into that copy, so a load has to come before a selection is used. Blocks
// are read through Record, Name and Combined, which turn erased or damaged content into empty
// entries.
t_CallLogListItem ga_CallList[DIR_CL_ENTRIES], ga_MclRecordList[DIR_CL_ENTRIES], ga_LnrRecordList[DIR_CL_ENTRIES],
    ga_LndRecordList[DIR_CL_ENTRIES];
// gv_ClViewId is a zero-based position within a list, and gv_ClType says which list was last
// opened, so that a new call can move the position along with the entries.
u8 gv_ClViewId, gv_ClType, gv_CallLogId;

t_LookList gs_dir_CalllogListMenu;
extern char gv_PhoneNumber[42];
namespace {
// Owned here: NewItems replaces the array and dir7_ReleaseMenus frees it. Null means that there is
// nothing to free.
t_LookListItem* gp_CalllogItems;
// Display forms of numbers, one row for each menu item. The menu keeps pointers to these rows, so
// they cannot be locals and two items must not share one.
char ga_DispCallListPhoneNb[DIR_CL_ENTRIES][43];
}  // namespace

// ---------------------------------------------------------------- blocks

u16 dir7_RecordBlock(u8 vp_List, u8 i) {
  // The bases lie 20 apart (0x1C01, 0x1C15, 0x1C29), just the room for positions 0 to 19. A larger
  // i would run into the next list's blocks.
  switch (vp_List) {
    case DIR_CL_MISSED: return static_cast<u16>(0x1C01 + i);
    case DIR_CL_RECEIVED: return static_cast<u16>(0x1C15 + i);
    default: return static_cast<u16>(0x1C29 + i);
  }
}

// The lists stand in another order here than in dir7_RecordBlock: dialled comes second and
// received last. The default also differs, being received here and dialled there, so pass only one
// of the three typed values.
u16 dir7_NameBlock(u8 vp_List, u8 i) {
  switch (vp_List) {
    case DIR_CL_MISSED: return static_cast<u16>(0x1B01 + i);
    case DIR_CL_DIALLED: return static_cast<u16>(0x1B15 + i);
    default: return static_cast<u16>(0x1B29 + i);
  }
}

namespace {

template <typename T>
T ReadBlock(u16 vp_Block) {
  // A block that cannot be had leaves the zeroed value, which the readers below treat as an empty
  // entry. The copy takes sizeof T bytes, so T must not be larger than its block.
  T v{};
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) std::memcpy(static_cast<void*>(&v), p, sizeof v);
  return v;
}

template <typename T>
void SaveBlock(u16 vp_Block, const T& rp_Value) {
  hfd2_31SaveBlockNameInRamImage(vp_Block, reinterpret_cast<const u8*>(&rp_Value));
}

// A stored typed record: an erased date (0xFF) or a number that does not
// end within its field reads as an empty record, a number of 0xFF as none.
t_hee_call_record_t Record(u8 l, u8 i) {
  // The number's 0xFF is cleared before the search for its end. A record with a good date and an
  // erased number therefore stays in use without a number, instead of being dropped as one that
  // has no end.
  t_hee_call_record_t r = ReadBlock<t_hee_call_record_t>(dir7_RecordBlock(l, i));
  if (static_cast<u8>(r.a_hee_Call_record_Number[0]) == 0xFF) r.a_hee_Call_record_Number[0] = 0;
  if (static_cast<u8>(r.a_hee_Call_record_Datation[0]) == 0xFF ||
      std::memchr(r.a_hee_Call_record_Number, 0, sizeof r.a_hee_Call_record_Number) == nullptr)
    return {};
  return r;
}
t_hee_lnd_name_t Name(u8 l, u8 i) {
  // Only the first byte is examined and no zero end is enforced, so users of the name have to
  // bound their reads, as CopyField and the strncmp calls do.
  t_hee_lnd_name_t n = ReadBlock<t_hee_lnd_name_t>(dir7_NameBlock(l, i));
  if (static_cast<u8>(n.a_hee_Call_record_Name[0]) == 0xFF) n.a_hee_Call_record_Name[0] = 0;
  return n;
}
// A stored combined entry; a type other than 4, 8 or 9 reads as empty and
// a count past 99 as 99 (the block may hold anything after a power cut).
t_hee_CallLog_t Combined(u8 i) {
  // The type is checked first because it alone tells whether the entry is in use. The count holds
  // the calls after the first one, so 0 means one call and the cap of 99 means 100.
  t_hee_CallLog_t e = ReadBlock<t_hee_CallLog_t>(dir7_CombinedBlock(i));
  const u8 t = e.s_hee_CallLog_type;
  if (t != DIR_CL_DIALLED && t != DIR_CL_RECEIVED && t != DIR_CL_MISSED) return {};
  if (e.s_hee_CallLog_count > 99) e.s_hee_CallLog_count = 99;
  if (static_cast<u8>(e.a_hee_CallLog_Number[0]) == 0xFF) e.a_hee_CallLog_Number[0] = 0;
  if (static_cast<u8>(e.a_hee_CallLog_Name[0]) == 0xFF) e.a_hee_CallLog_Name[0] = 0;
  return e;
}

// The first date byte holds the upper 8 bits of the 12-bit year, for example 0x7D for 2005
// (0x7D5). It is zero only for years below 16, so zero can mark an empty record.
bool Used(const t_hee_call_record_t& r) { return r.a_hee_Call_record_Datation[0] != 0; }

bool IsTyped(u16 l) { return l == DIR_CL_DIALLED || l == DIR_CL_RECEIVED || l == DIR_CL_MISSED; }

// Zero-ended copy of at most n bytes of a fixed field.
void CopyField(char* pp_To, size_t vp_Size, const char* pp_From, size_t n) {
  // strnlen keeps the read inside a source field that has no zero end. vp_Size must be at least 1,
  // since vp_Size - 1 would wrap at 0.
  const size_t k = std::min(strnlen(pp_From, n), vp_Size - 1);
  std::memcpy(pp_To, pp_From, k);
  pp_To[k] = 0;
}

// The number begins with the first 4 bytes of text vp_Id in language 0 or 1.
bool StartsWithText(const char* pp_Number, u16 vp_Id) {
  // Both languages are tried whichever one is in use, so a text stored under one is still known
  // under the other. An id past a language's table falls back to the English text, and a text
  // shorter than 4 bytes never matches.
  for (u8 lang = 0; lang < 2; ++lang) {
    const t_lk_TextRow& r = lk_Text[lang];
    const char* t = vp_Id < r.v_Count ? r.p_Texts[vp_Id] : English_Texts[vp_Id];
    if (std::strlen(t) >= 4 && std::strncmp(pp_Number, t, 4) == 0) return true;
  }
  return false;
}

// Each hex digit is taken as a decimal digit, so 0x234 gives 2 * 100 + 3 * 10 + 4 = 234.
u16 Decimal3(u32 h) { return static_cast<u16>(((h >> 8) & 0xF) * 100 + ((h >> 4) & 0xF) * 10 + (h & 0xF)); }

// "112" everywhere, "999" where the serving cell's country uses it.
bool Emergency(const char* pp_Number) {
  // The whole number has to be equal, so "1123" is no emergency number. The cell is asked only for
  // "999".
  if (std::strcmp(pp_Number, "112") == 0) return true;
  if (std::strcmp(pp_Number, "999") != 0) return false;
  const u16 m = Decimal3(spc3_61CheckCurrentMcc());
  return m == 234 || m == 454;
}

// Removes combined entry i: later entries move up, entry 19 is emptied.
void RemoveCombined(u8 i) {
  // Upward order matters: each entry is read from k + 1 before that block is itself overwritten.
  // For i = 19 the loop does nothing and only the last block is emptied.
  for (u8 k = i; k + 1 < DIR_CL_ENTRIES; ++k) SaveBlock(dir7_CombinedBlock(k), Combined(static_cast<u8>(k + 1)));
  SaveBlock(dir7_CombinedBlock(DIR_CL_ENTRIES - 1), t_hee_CallLog_t{});
}

// Removes typed entry i with its name.
void RemoveTyped(u8 l, u8 i) {
  // A record and its name are tied together by position alone, so both must move in the same step
  // or names would end up with other calls.
  for (u8 k = i; k + 1 < DIR_CL_ENTRIES; ++k) {
    SaveBlock(dir7_RecordBlock(l, k), Record(l, static_cast<u8>(k + 1)));
    SaveBlock(dir7_NameBlock(l, k), Name(l, static_cast<u8>(k + 1)));
  }
  SaveBlock(dir7_RecordBlock(l, DIR_CL_ENTRIES - 1), t_hee_call_record_t{});
  SaveBlock(dir7_NameBlock(l, DIR_CL_ENTRIES - 1), t_hee_lnd_name_t{});
}

// Every combined entry of a type whose number is pp_Number (all of that
// type when null) is removed.
void RemoveCombinedOf(u8 vp_Type, const char* pp_Number) {
  // After a removal i stays, because the next entry has slid into this place and must be checked
  // too. The loop ends since each removal brings in an empty entry of type 0; vp_Type must
  // therefore never be 0.
  for (u8 i = 0; i < DIR_CL_ENTRIES;) {
    const t_hee_CallLog_t e = Combined(i);
    if (e.s_hee_CallLog_type == vp_Type &&
        (pp_Number == nullptr || std::strncmp(e.a_hee_CallLog_Number, pp_Number, 42) == 0)) {
      RemoveCombined(i);
      continue;
    }
    ++i;
  }
}

// Every record of a typed list with this number is removed.
void RemoveTypedOf(u8 l, const char* pp_Number) {
  // The Used test also makes the loop end: with an empty pp_Number, the emptied records sliding in
  // would otherwise match for ever. pp_Number must not point into the blocks, which move during
  // the loop.
  for (u8 i = 0; i < DIR_CL_ENTRIES;) {
    const t_hee_call_record_t r = Record(l, i);
    if (Used(r) && std::strncmp(r.a_hee_Call_record_Number, pp_Number, 42) == 0) {
      RemoveTyped(l, i);
      continue;
    }
    ++i;
  }
}

// The number a menu item shows for an entry without name.
const char* ItemText(const t_CallLogListItem& e, u8 i) {
  // The result points into e, into row i of ga_DispCallListPhoneNb or to a fixed text. A menu item
  // stores just this pointer, so e must be an entry of a lasting RAM list.
  if (e.a_Name[0] != 0) return e.a_Name;
  if (e.a_PhoneNumber[0] != 0) {
    ui_AnalyseEntry(reinterpret_cast<u8*>(ga_DispCallListPhoneNb[i]), reinterpret_cast<const u8*>(e.a_PhoneNumber),
                    static_cast<u16>(strnlen(e.a_PhoneNumber, 42)));
    return ga_DispCallListPhoneNb[i];
  }
  return lk_get_text(3433);
}

u8 Icon(u8 vp_Type) {
  switch (vp_Type) {
    case DIR_CL_MISSED: return 111;
    case DIR_CL_RECEIVED: return 112;
    default: return 113;
  }
}

// A fresh item array of n items handed on as the next menu.
t_LookListItem* NewItems(u16 n) {
  // Freeing the old array first means that the menu handed on before must not be used from here
  // until HandMenu sets the new one. Null comes back for n = 0 as well as for a failed request,
  // and callers have to tell the two apart.
  if (gp_CalllogItems != nullptr) RtkReleaseMemory(gp_CalllogItems);
  gp_CalllogItems = nullptr;
  if (n != 0) gp_CalllogItems = static_cast<t_LookListItem*>(RtkGetMemory(static_cast<u16>(n * sizeof(t_LookListItem))));
  return gp_CalllogItems;
}

void HandMenu(u16 n, u16 vp_Selected) {
  // The menu is a file-level object because its address is handed over, not its content. NewItems
  // must have run before, as the item pointer is taken from gp_CalllogItems.
  gs_dir_CalllogListMenu = {n, vp_Selected, gp_CalllogItems};
  lk3_9WritePointer(&gs_dir_CalllogListMenu);
}

// Loads typed list l into its RAM copy.
void LoadTyped(u8 l) {
  t_CallLogListItem* a = dir7_RamList(l);
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    const t_hee_call_record_t r = Record(l, i);
    const t_hee_lnd_name_t n = Name(l, i);
    t_CallLogListItem& e = a[i];
    // The slot is cleared before the test, so an unused record leaves an empty item and not the
    // one of the last load. Item i always mirrors stored record i, with no closing of gaps.
    e = {};
    if (!Used(r)) continue;
    CopyField(e.a_PhoneNumber, sizeof e.a_PhoneNumber, r.a_hee_Call_record_Number, 42);
    // An emergency number gets a fixed text as its name whatever name is stored, and the stored
    // name stays as it is.
    if (Emergency(e.a_PhoneNumber))
      dir_Copy(e.a_Name, sizeof e.a_Name, lk_get_text(98));
    else
      CopyField(e.a_Name, sizeof e.a_Name, n.a_hee_Call_record_Name, 51);
    std::memcpy(e.a_Datation, r.a_hee_Call_record_Datation, 4);
    e.v_ClRecordId = r.s_hee_Call_record_index;
    e.v_ListInd = r.s_hee_Call_record_type;
  }
}

// The list-empty conditions: true with no record, else the list menu.
bool TypedListEmpty(u8 l) {
  // A condition with effects: when records exist it also loads the list, makes it the current one
  // and builds its menu. The count serves as the number of items from position 0, which relies on
  // the used records standing together at the top.
  const u8 n = dir7_CountTyped(l);
  if (n == 0) return true;
  LoadTyped(l);
  MenuDisth_CallLog = 1;
  lk_SetMenuType(3);
  gv_ClType = l;
  t_LookListItem* it = NewItems(n);
  // The answer is still false without an item array, because the list does have records; only the
  // menu is left as it was.
  if (it == nullptr) return false;
  const t_CallLogListItem* a = dir7_RamList(l);
  for (u8 i = 0; i < n; ++i) it[i] = {Icon(l), ItemText(a[i], i)};
  HandMenu(n, gv_ClViewId);
  return false;
}

// Count of used entries of a list (0 the combined list).
u8 UsedCount(u16 l) { return IsTyped(l) ? dir7_CountTyped(static_cast<u8>(l)) : dir7_CountCombined(0); }

// Two numbers name the same subscriber (call-log rename rule).
bool SameSubscriber(const char* a, const char* b) {
  // An entry without a number belongs to nobody, so two empty numbers are not the same. Longer
  // numbers match by their common tail, which lets a national and an international form meet,
  // while the limit on the length difference rejects a number that merely ends alike. Short ones
  // must be equal in full: "123" and "123" give m = 3 = la = lb.
  if (a[0] == 0 || b[0] == 0) return false;
  const int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
  const int m = MatchingStrlen(a, b);
  if (m > DIR_NUMBER_CMP_LENGTH && std::abs(la - lb) <= DIR_NUMBER_CMP_LENGTH) return true;
  return la == lb && m == la;
}

// Names every call-log entry whose number matches (code 102).
void RenameNumber(const char* pp_Number, const char* pp_Name) {
  // Only the stored blocks get the new name. The RAM copies and a menu on show keep the old one
  // until the list is loaded again.
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    t_hee_CallLog_t e = Combined(i);
    if (e.s_hee_CallLog_type == 0 || !SameSubscriber(e.a_hee_CallLog_Number, pp_Number)) continue;
    // The field is cleared first so that a shorter name leaves no rest of the longer one behind
    // it.
    std::memset(e.a_hee_CallLog_Name, 0, sizeof e.a_hee_CallLog_Name);
    std::strncpy(e.a_hee_CallLog_Name, pp_Name, 42);
    SaveBlock(dir7_CombinedBlock(i), e);
  }
  for (u8 l : {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED})
    for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
      const t_hee_call_record_t r = Record(l, i);
      if (!Used(r) || !SameSubscriber(r.a_hee_Call_record_Number, pp_Number)) continue;
      t_hee_lnd_name_t n{};
      std::strncpy(n.a_hee_Call_record_Name, pp_Name, 42);
      SaveBlock(dir7_NameBlock(l, i), n);
    }
}

// Combined entries whose name must be looked up again (codes 2, 3, 103).
bool ga_Marked[DIR_CL_ENTRIES];
// The number is kept with the mark, so the later lookup need not read the entry again.
char ga_MarkedNumber[DIR_CL_ENTRIES][42];
// Position of the combined entry whose lookup is under way: NextMarked sets it and WriteFoundName
// stores the name there.
u8 gv_set_number_Call_log_name;

void Mark(u8 i, const char* pp_Number) {
  // Only a new mark is counted. Marking an entry again just replaces its number.
  if (!ga_Marked[i]) ++gv_namecount_calllog;
  ga_Marked[i] = true;
  CopyField(ga_MarkedNumber[i], sizeof ga_MarkedNumber[i], pp_Number, 41);
}

// Code 103: a number changed from pp_Old to pp_New under this name.
void NumberChanged(const char* pp_Old, const char* pp_New, const char* pp_Name) {
  // With equal numbers the first branch below would match and wipe names that are still right.
  if (std::strncmp(pp_Old, pp_New, 42) == 0) return;
  gv_namecount_calllog = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    t_hee_CallLog_t e = Combined(i);
    if (e.s_hee_CallLog_type == 0) continue;
    // Number and name must both match, so a call named by another entry with the same number keeps
    // its name. The emptied entry is marked because a different entry may still hold the old
    // number.
    if (std::strncmp(e.a_hee_CallLog_Number, pp_Old, 42) == 0 && std::strncmp(e.a_hee_CallLog_Name, pp_Name, 51) == 0) {
      e.a_hee_CallLog_Name[0] = 0;
      Mark(i, e.a_hee_CallLog_Number);
      SaveBlock(dir7_CombinedBlock(i), e);
    } else if (std::strncmp(e.a_hee_CallLog_Number, pp_New, 42) == 0 && e.a_hee_CallLog_Name[0] == 0) {
      // Only a nameless entry takes the name; one already named under the new number is left
      // alone.
      std::strncpy(e.a_hee_CallLog_Name, pp_Name, 50);
      SaveBlock(dir7_CombinedBlock(i), e);
    }
  }
  for (u8 l : {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED})
    for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
      const t_hee_call_record_t r = Record(l, i);
      if (!Used(r)) continue;
      t_hee_lnd_name_t n = Name(l, i);
      if (std::strncmp(r.a_hee_Call_record_Number, pp_Old, 42) == 0 &&
          std::strncmp(n.a_hee_Call_record_Name, pp_Name, 51) == 0) {
        // Typed names are emptied without a mark. WriteFoundName reaches them by number when the
        // marked combined entry has been looked up.
        n = {};
      } else if (std::strncmp(r.a_hee_Call_record_Number, pp_New, 42) == 0 && n.a_hee_Call_record_Name[0] == 0) {
        std::strncpy(n.a_hee_Call_record_Name, pp_Name, 50);
      } else {
        // Skips the save, so records that did not change are not written again.
        continue;
      }
      SaveBlock(dir7_NameBlock(l, i), n);
    }
}

// Code 2: names that came from a deleted entry are emptied and marked.
void EntryDeleted(u16 vp_Kind) {
  // Only the combined list is searched. Entries without a name are passed over, since they have
  // nothing to take back.
  gv_namecount_calllog = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    t_hee_CallLog_t e = Combined(i);
    if (e.s_hee_CallLog_type == 0 || e.a_hee_CallLog_Name[0] == 0) continue;
    bool from = false;
    if (vp_Kind == 3) {
      from = std::strncmp(e.a_hee_CallLog_Name, ga_DirName, strnlen(ga_DirName, 51)) == 0 &&
             std::strncmp(e.a_hee_CallLog_Number, ga_DirPhoneNb, 42) == 0;
    } else if (vp_Kind == 2) {
      from = std::strncmp(e.a_hee_CallLog_Name, ga_DirSMPBName, 51) == 0 &&
             std::any_of(std::begin(ga_DirSMPBRecordPhoneNb), std::end(ga_DirSMPBRecordPhoneNb), [&](const char* n) {
               // Unused number slots are skipped, or an empty slot would match each call stored
               // without a number.
               return n[0] != 0 && std::strncmp(e.a_hee_CallLog_Number, n, 42) == 0;
             });
    } else {
      // For other kinds the source cannot be narrowed down, so each named entry is emptied and
      // looked up anew.
      from = true;
    }
    if (!from) continue;
    Mark(i, e.a_hee_CallLog_Number);
    e.a_hee_CallLog_Name[0] = 0;
    SaveBlock(dir7_CombinedBlock(i), e);
  }
}

// Code 3: the next marked entry's number is looked up.
void NextMarked() {
  // One call hands out one mark, the topmost. Both results are cleared first, so with no mark left
  // gv_PhoneNumber stays empty and no older number is looked up again.
  gv_CallByName[0] = 0;
  gv_PhoneNumber[0] = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    if (!ga_Marked[i]) continue;
    gv_set_number_Call_log_name = i;
    ga_Marked[i] = false;
    CopyField(gv_PhoneNumber, sizeof gv_PhoneNumber, ga_MarkedNumber[i], 41);
    return;
  }
}

// Code 4: the name found goes to every entry with that number.
void WriteFoundName() {
  // Typed records are found by the exact number, whereas in the combined list only the entry
  // chosen by NextMarked is written. If the lookup found nothing, gv_CallByName is empty and so
  // are the names written.
  for (u8 l : {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED})
    for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
      const t_hee_call_record_t r = Record(l, i);
      if (!Used(r) || std::strncmp(r.a_hee_Call_record_Number, gv_PhoneNumber, 42) != 0) continue;
      t_hee_lnd_name_t n{};
      std::strncpy(n.a_hee_Call_record_Name, gv_CallByName, 50);
      SaveBlock(dir7_NameBlock(l, i), n);
    }
  const u8 i = gv_set_number_Call_log_name;
  if (i < DIR_CL_ENTRIES) {
    t_hee_CallLog_t e = Combined(i);
    std::memset(e.a_hee_CallLog_Name, 0, sizeof e.a_hee_CallLog_Name);
    std::strncpy(e.a_hee_CallLog_Name, gv_CallByName, 50);
    SaveBlock(dir7_CombinedBlock(i), e);
  }
  // Cleared so that this name cannot pass to the next call or lookup.
  gv_CallByName[0] = 0;
}

}  // namespace

// All positions are read, so the result is a count of used records and not the place of the first
// gap.
u8 dir7_CountTyped(u8 l) {
  u8 n = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) n = static_cast<u8>(n + (Used(Record(l, i)) ? 1 : 0));
  return n;
}

// Type 0 counts entries of whatever type; entries that Combined rejects have type 0 themselves and
// are left out.
u8 dir7_CountCombined(u8 vp_Type) {
  u8 n = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    const u8 t = Combined(i).s_hee_CallLog_type;
    n = static_cast<u8>(n + ((t != 0 && (vp_Type == 0 || t == vp_Type)) ? 1 : 0));
  }
  return n;
}

t_CallLogListItem* dir7_RamList(u8 l) {
  switch (l) {
    case DIR_CL_DIALLED: return ga_LndRecordList;
    case DIR_CL_RECEIVED: return ga_LnrRecordList;
    case DIR_CL_MISSED: return ga_MclRecordList;
    default: return ga_CallList;
  }
}

// Only the first 4 bytes are compared, in both languages. It is the text that ItemText shows for
// an entry with neither name nor number.
bool dir7_UnknownNumber(const char* pp_Number) { return StartsWithText(pp_Number, 3433); }

// The pointer is nulled so that the next NewItems does not free the array twice, and the menu is
// emptied so that it no longer points into freed memory.
void dir7_ReleaseMenus() {
  if (gp_CalllogItems != nullptr) RtkReleaseMemory(gp_CalllogItems);
  gp_CalllogItems = nullptr;
  gs_dir_CalllogListMenu = {};
  dir8_ReleaseMenu();
}

bool CaseIF_DIR_LND_LIST_EMPTY() { return TypedListEmpty(DIR_CL_DIALLED); }
bool CaseIF_DIR_LNR_LIST_EMPTY() { return TypedListEmpty(DIR_CL_RECEIVED); }
bool CaseIF_DIR_MCL_LIST_EMPTY() { return TypedListEmpty(DIR_CL_MISSED); }

// Each of the 20 positions takes seven writes, a record and a name for three lists and one
// combined entry, 140 in all. RAM copies and the view position are not touched.
void dir_CallLogDelete() {
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    for (u8 l : {DIR_CL_MISSED, DIR_CL_RECEIVED, DIR_CL_DIALLED}) {
      SaveBlock(dir7_RecordBlock(l, i), t_hee_call_record_t{});
      SaveBlock(dir7_NameBlock(l, i), t_hee_lnd_name_t{});
    }
    SaveBlock(dir7_CombinedBlock(i), t_hee_CallLog_t{});
  }
}

// ---------------------------------------------------------------- actions

namespace {

// Code 114: the call ended goes on top of the combined list.
void AddCombined(u8 t) {
  const char* N = ga_DirCallPhoneNb;
  u8 count = 0, pos = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES;) {
    const t_hee_CallLog_t e = Combined(i);
    // Numbers count as equal when their first 22 characters agree. Two that both begin with text
    // 2329 also match, even if one was stored in the other language.
    const bool match = e.s_hee_CallLog_type != 0 &&
                       (std::strncmp(e.a_hee_CallLog_Number, N, 22) == 0 ||
                        (StartsWithText(e.a_hee_CallLog_Number, 2329) && StartsWithText(N, 2329)));
    // Type and name have to agree too, so a missed and a received call of one number stay separate
    // entries. A repeat raises the stored count from 0 to 1, which the menu shows as "(2)".
    if (match && e.s_hee_CallLog_type == t && std::strncmp(e.a_hee_CallLog_Name, gv_CallByName, 51) == 0) {
      // Same caller again: one entry counts the calls, at most 99 more.
      count = e.s_hee_CallLog_count >= 99 ? 99 : static_cast<u8>(e.s_hee_CallLog_count + 1);
      pos = i;
      RemoveCombined(i);
      continue;
    }
    ++i;
  }
  // Runs from the bottom up so that each entry is read before it is overwritten. If no repeat
  // freed a place in a full list, the oldest entry drops out here.
  for (u8 k = DIR_CL_ENTRIES - 1; k > 0; --k) SaveBlock(dir7_CombinedBlock(k), Combined(static_cast<u8>(k - 1)));
  t_hee_CallLog_t e{};
  std::strncpy(e.a_hee_CallLog_Number, N, 41);
  std::strncpy(e.a_hee_CallLog_Name, gv_CallByName, 50);
  std::memcpy(e.a_hee_CallLog_Datation, ga_Datation, 4);
  e.s_hee_CallLog_type = t;
  e.s_hee_CallLog_count = count;
  SaveBlock(dir7_CombinedBlock(0), e);
  // AddTyped takes the name from the same variable, so for a missed or received call task 175 has
  // to run before this one to store it.
  if (t != DIR_CL_DIALLED) gv_CallByName[0] = 0;
  if (gv_ClType == DIR_CL_COMBINED) {
    if (gv_ClViewId == pos)
      gv_ClViewId = 0;
    else if (gv_ClViewId < pos)
      ++gv_ClViewId;
  }
}

// Code 175: the call goes on top of its typed list.
void AddTyped(u8 l) {
  // Record and name shift down as a pair, from the bottom up, and the record at position 19 is
  // lost.
  for (u8 k = DIR_CL_ENTRIES - 1; k > 0; --k) {
    SaveBlock(dir7_RecordBlock(l, k), Record(l, static_cast<u8>(k - 1)));
    SaveBlock(dir7_NameBlock(l, k), Name(l, static_cast<u8>(k - 1)));
  }
  t_CallLogListItem* a = dir7_RamList(l);
  // The RAM copy is shifted as the blocks are, so a loaded list stays in step without another
  // load.
  std::memmove(&a[1], &a[0], sizeof a[0] * (DIR_CL_ENTRIES - 1));
  t_hee_call_record_t r{};
  // The zeroed record leaves a zero after a number cut at 41 characters. Without that end Record
  // would read the whole entry as empty.
  std::strncpy(r.a_hee_Call_record_Number, ga_DirCallPhoneNb, 41);
  r.s_hee_Call_record_type = gv_CallRecoardType;
  r.s_hee_Call_record_index = gv_CallRecoardId;
  // ga_Datation must be set by now: with a first byte of 0 the new record would count as unused.
  std::memcpy(r.a_hee_Call_record_Datation, ga_Datation, 4);
  SaveBlock(dir7_RecordBlock(l, 0), r);
  t_hee_lnd_name_t n{};
  std::strncpy(n.a_hee_Call_record_Name, gv_CallByName, 50);
  SaveBlock(dir7_NameBlock(l, 0), n);
  a[0] = {};
  CopyField(a[0].a_PhoneNumber, sizeof a[0].a_PhoneNumber, r.a_hee_Call_record_Number, 42);
  CopyField(a[0].a_Name, sizeof a[0].a_Name, n.a_hee_Call_record_Name, 51);
  std::memcpy(a[0].a_Datation, ga_Datation, 4);
  if (l == DIR_CL_MISSED) ++gv_ClViewId;
  if (l == gv_ClType) ++gv_ClViewId;
}

// Code 107: the combined list into ga_CallList, and its menu.
void LoadCombined(u16 a3, u16 a4) {
  // n closes the gaps: used entries are packed to the front, while v_ClRecordId keeps the stored
  // position i. With entries 0 and 2 in use, item 1 carries record id 2.
  u8 n = 0;
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    const t_hee_CallLog_t r = Combined(i);
    if (r.s_hee_CallLog_type == 0) continue;
    t_CallLogListItem& e = ga_CallList[n];
    e = {};
    CopyField(e.a_PhoneNumber, sizeof e.a_PhoneNumber, r.a_hee_CallLog_Number, 42);
    if (Emergency(e.a_PhoneNumber))
      dir_Copy(e.a_Name, sizeof e.a_Name, lk_get_text(98));
    else
      CopyField(e.a_Name, sizeof e.a_Name, r.a_hee_CallLog_Name, 51);
    std::memcpy(e.a_Datation, r.a_hee_CallLog_Datation, 4);
    e.v_ListInd = r.s_hee_CallLog_type;
    e.v_ClRecordId = i;
    const char* shown = e.a_Name;
    // Row n is used and not i, because the menu items are numbered by the packed position.
    if (shown[0] == 0 && e.a_PhoneNumber[0] != 0) shown = ItemText(e, n);
    char cut[sizeof e.a_Name_count - 5];  // room for "(100)"
    dir_Copy(cut, sizeof cut, shown);
    // The largest count, 99 + 1, gives a five-character suffix. For a field of N bytes, cut holds
    // N - 6 characters, so with the suffix and the zero the longest text fits exactly.
    std::snprintf(e.a_Name_count, sizeof e.a_Name_count, "%s(%d)", cut, r.s_hee_CallLog_count + 1);
    ++n;
  }
  for (u8 i = n; i < DIR_CL_ENTRIES; ++i) ga_CallList[i] = {};
  // With a3 = 1 only the RAM copy is refreshed; the current list, the menu type and the menu stay
  // as they are.
  if (a3 == 1) return;
  gv_ClType = DIR_CL_COMBINED;
  MenuDisth_CallLog = 1;
  lk_SetMenuType(3);
  t_LookListItem* it = NewItems(n);
  // Null with n = 0 is no failure: the function goes on and hands over an empty menu.
  if (it == nullptr && n != 0) return;
  for (u8 i = 0; i < n; ++i) {
    const t_CallLogListItem& e = ga_CallList[i];
    // Emergency calls are shown without the count. An entry with neither name nor number takes
    // text 3433, as its a_Name_count would be only something like "(1)".
    const char* t = Emergency(e.a_PhoneNumber) ? e.a_Name
                    : (e.a_Name[0] == 0 && e.a_PhoneNumber[0] == 0) ? lk_get_text(3433)
                                                                     : e.a_Name_count;
    it[i] = {Icon(e.v_ListInd), t};
  }
  HandMenu(n, a4 != 0 ? gv_ClViewId : 0);
}

// Code 105: a whole list erased.
void DeleteList(u16 a3) {
  // The value 10 stands for all lists at once. Apart from that only the three typed values do
  // anything, so 0 does not erase the combined list.
  if (a3 == 10) return dir_CallLogDelete();
  if (!IsTyped(a3)) return;
  const u8 l = static_cast<u8>(a3);
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    SaveBlock(dir7_RecordBlock(l, i), t_hee_call_record_t{});
    SaveBlock(dir7_NameBlock(l, i), t_hee_lnd_name_t{});
  }
  // The same calls also stand in the combined list, so its entries of this type go too, whatever
  // their number.
  RemoveCombinedOf(l, nullptr);
}

// Code 106: the selected entry erased.
void DeleteSelected(u16 a3) {
  const u8 v = gv_ClViewId;
  if (v >= DIR_CL_ENTRIES) return;
  if (IsTyped(a3)) {
    const u8 l = static_cast<u8>(a3);
    const t_hee_call_record_t r = Record(l, v);
    if (!Used(r)) return;
    // A copy of its own with a sure zero end, because the removals below move the blocks.
    char num[43] = {};
    CopyField(num, sizeof num, r.a_hee_Call_record_Number, 42);
    // Not one call but each call of this number goes from the typed list, and then the combined
    // entries of the same type. Calls of the other types with this number stay.
    RemoveTypedOf(l, num);
    RemoveCombinedOf(l, num);
    return;
  }
  const t_hee_CallLog_t e = Combined(v);
  if (e.s_hee_CallLog_type == 0) return;
  RemoveCombined(v);
  char num[43] = {};
  CopyField(num, sizeof num, e.a_hee_CallLog_Number, 42);
  // The combined entry stood for several calls, so its typed records of the same number and type
  // are removed with it.
  if (IsTyped(e.s_hee_CallLog_type)) RemoveTypedOf(e.s_hee_CallLog_type, num);
}

const t_CallLogListItem* Selected(u16 l) {
  // Reads the RAM copy and not the blocks, so task 101 or 107 must have loaded the list. An unused
  // position gives a zeroed item; null comes only for a position out of range.
  if (gv_ClViewId >= DIR_CL_ENTRIES) return nullptr;
  return &dir7_RamList(IsTyped(l) ? static_cast<u8>(l) : static_cast<u8>(DIR_CL_COMBINED))[gv_ClViewId];
}

}  // namespace

// False means only that the code is not one of these. A code with an unfit list or an empty
// selection does nothing and still returns true.
bool dir7_Task(u16 vp_Code, u16 a3, u16 a4) {
  switch (vp_Code) {
    case 114: if (IsTyped(a3)) AddCombined(static_cast<u8>(a3)); return true;
    case 175: if (IsTyped(a3)) AddTyped(static_cast<u8>(a3)); return true;
    case 101: if (IsTyped(a3)) LoadTyped(static_cast<u8>(a3)); return true;
    case 107: LoadCombined(a3, a4); return true;
    case 95: {
      t_CallLogListItem* a = dir7_RamList(IsTyped(a3) ? static_cast<u8>(a3) : static_cast<u8>(DIR_CL_COMBINED));
      // Only the RAM copy is emptied; the stored blocks keep the calls and the next load brings
      // them back.
      std::memset(static_cast<void*>(a), 0, sizeof(t_CallLogListItem) * DIR_CL_ENTRIES);
      gv_CallLogId = gv_ClViewId = 0;
      return true;
    }
    case 97: case 98: {
      const u8 n = UsedCount(a3);
      // Without this return, n - 1 would become 255 as a position.
      if (n == 0) return true;
      // Both directions wrap around. With n = 5, code 97 goes from 0 to 4 and from 3 to 2, and a
      // position past the end also lands on 4; code 98 goes from 4 to 0.
      if (vp_Code == 97)
        gv_ClViewId = gv_ClViewId == 0 || gv_ClViewId >= n ? static_cast<u8>(n - 1) : static_cast<u8>(gv_ClViewId - 1);
      else
        gv_ClViewId = gv_ClViewId + 1 >= n ? 0 : static_cast<u8>(gv_ClViewId + 1);
      return true;
    }
    case 99: gv_ClViewId = dir_MenuSlot(); MenuDisth_CallLog = 0; gv_ClType = static_cast<u8>(a3); return true;
    case 100: {
      MenuDisth_CallLog = 0;
      const t_CallLogListItem* e = Selected(a3);
      dir_SetEbuf(e != nullptr ? e->a_PhoneNumber : "");
      // The name goes along only if the flag for this sort of list is set, gv_PBCallCR for typed
      // lists and gv_PBCallCL for the combined one. Otherwise gv_CallByName keeps its content.
      if (e != nullptr && ((IsTyped(a3) && gv_PBCallCR != 0) || (!IsTyped(a3) && gv_PBCallCL != 0)))
        dir_Copy(gv_CallByName, sizeof gv_CallByName, e->a_Name);
      return true;
    }
    case 235: case 234: {
      // The list comes from gv_calllog_flag, which code 93 set earlier, and not from a3.
      const t_CallLogListItem* e = Selected(gv_calllog_flag);
      if (e == nullptr) return true;
      if (vp_Code == 235) return dir_SetEbuf(e->a_PhoneNumber), true;
      dir_CopyNumber(ga_PhoneNbforSmsinDir, sizeof ga_PhoneNbforSmsinDir, e->a_PhoneNumber, 42);
      dir_Copy(gv_SmsPbName, sizeof gv_SmsPbName, e->a_Name);
      return true;
    }
    case 93: gv_callrecord_flag[dir_InCall()] = 1; gv_calllog_flag = static_cast<u8>(a3); return true;
    case 94: gv_callrecord_flag[dir_InCall()] = 0; gv_calllog_flag = 0; return true;
    case 105: DeleteList(a3); return true;
    case 106: DeleteSelected(a3); return true;
    case 102:
      if (a3 == 0) {
        RenameNumber(ga_PBNumber, gv_CallRecordName);
      } else {
        for (const char* n : ga_DirSMPBRecordPhoneNb)
          if (n[0] != 0) {
            // Each used number of the card goes through ga_PBNumber, which afterwards holds the
            // last of them and no longer the caller's value.
            dir_Copy(ga_PBNumber, sizeof ga_PBNumber, n);
            RenameNumber(ga_PBNumber, ga_DirSMPBName);
          }
      }
      return true;
    case 103:
      if (a3 == 0) {
        NumberChanged(ga_DirSimCalllogNb, ga_DirPhoneNb, ga_DirName);
      } else if (gv_SMPBViewRecordItemId < 3) {
        NumberChanged(ga_DirSMPBCalllogNb[gv_SMPBViewRecordItemId], ga_DirSMPBRecordPhoneNb[gv_SMPBViewRecordItemId],
                      ga_DirSMPBName);
      }
      return true;
    case 2: EntryDeleted(a3); return true;
    case 3: NextMarked(); return true;
    case 4: WriteFoundName(); return true;
    case 151: {
      // Emptied first, so that without a dialled call the result is an empty number and not the
      // one read before. Position 0 is the newest call, as AddTyped puts it there.
      ga_DirReadLndNb[0] = 0;
      if (a3 != 0) {
        const t_hee_call_record_t r = Record(DIR_CL_DIALLED, 0);
        if (Used(r)) CopyField(ga_DirReadLndNb, sizeof ga_DirReadLndNb, r.a_hee_Call_record_Number, 42);
      }
      return true;
    }
    case 19: gv_MclCount = a3 == 0 ? 0 : static_cast<u8>(gv_MclCount + 1); return true;
    case 187: dir3_1AppiPbReadLOXRReq(); return true;
    case 188: dir3_2AppiPbExecLOXRReq(); return true;
    case 189: dir3_3AppiPbExecLOXDReq(); return true;
    case 190: dir3_4AppiPbExecLOXEReq(); return true;
    case 191: dir3_5AppiPbExecLOXTReq(); return true;
    case 192: dir3_6AppiPbExecLOXCReq(); return true;
    default: return false;
  }
}

// ---------------------------------------------------------------- PC-suite commands

char ga_clDatation[15];

namespace {


enum : u8 { LOX_MISSED = 1, LOX_RECEIVED = 2, LOX_DIALLED = 3 };
// Offset of the first request field in ga_dir_LinkReq: the bytes the Appi header has beyond the
// plain message header.
enum : u16 { LOX_FIELDS = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader) };

template <typename T>
void ToAtp(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op, rp_Body);
}
// A request the PC could not have meant: its error answer, nothing changed.
void Refuse(u16 vp_Cnf) { ToAtp(static_cast<u16>(vp_Cnf + 1), t_upv_AppiMsgHeader{}); }

// The list a PC names (1 missed, 2 received, 3 dialled); 0 for any other.
u8 LoxList(u8 vp_Type) {
  switch (vp_Type) {
    case LOX_MISSED: return DIR_CL_MISSED;
    case LOX_RECEIVED: return DIR_CL_RECEIVED;
    case LOX_DIALLED: return DIR_CL_DIALLED;
    default: return 0;
  }
}
// Field n of the request's body (after the message header's own bytes),
// when the request is long enough to hold it.
bool LoxField(u16 n, u8* pp_Value) {
  // Two limits apply, the length received and the size of the buffer. Field 1 needs at least
  // LOX_FIELDS + 2 bytes. On false the target is left unchanged.
  if (gv_dir_LinkReqLength < LOX_FIELDS + n + 1u || LOX_FIELDS + n >= DIR_LINK_REQ_SIZE) return false;
  *pp_Value = ga_dir_LinkReq[LOX_FIELDS + n];
  return true;
}
// List and 0-based position of a request with type and index; false when
// either is missing or out of range.
bool LoxPosition(u8* pp_List, u8* pp_Index) {
  u8 t = 0, i = 0;
  if (!LoxField(0, &t) || !LoxField(1, &i)) return false;
  *pp_List = LoxList(t);
  // The PC counts from 1: index 20 becomes position 19, while 0 and 21 are refused. pp_List may
  // already be written when this fails, so use the results only after true.
  if (*pp_List == 0 || i < 1 || i > DIR_CL_ENTRIES) return false;
  *pp_Index = static_cast<u8>(i - 1);
  return true;
}

struct Date {
  u16 year;
  u8 month, day, hour, minute;
};
Date DateOf(const u8* d) {
  // The 32 bits hold year 12, month 4, day 5, hour 5 and minute 6, and the hour straddles the last
  // two bytes. 7D 53 8B 99 gives year 0x7D5 = 2005, month 3, day 0x8B >> 3 = 17, hour 3 << 2 | 2 =
  // 14 and minute 0x19 = 25.
  return {static_cast<u16>(d[0] << 4 | d[1] >> 4), static_cast<u8>(d[1] & 0x0F), static_cast<u8>(d[2] >> 3),
          static_cast<u8>((d[2] & 7) << 2 | d[3] >> 6), static_cast<u8>(d[3] & 0x3F)};
}

}  // namespace

char ga_DirCallDate[15], ga_DirCallTime[15];

// Turns ga_Datation into two display strings, ga_DirCallDate and ga_DirCallTime, so the date must
// be placed there before the call.
void dir2_1WriteDatationToEbuf() {
  Date_t d{};
  Time_t t{};
  lk_ChangeDatationToDateTime(reinterpret_cast<const char*>(ga_Datation), &d, &t);
  char al_Date[LK_DATE_STRING] = {}, al_Time[LK_TIME_STRING] = {};
  lk_GetDateString(al_Date, &d, 2, D_TYPE_YMD_SLASH);
  lk_GetTimeString(al_Time, &t, 2, AP_TYPE_XM);
  dir_Copy(ga_DirCallDate, sizeof ga_DirCallDate, al_Date);
  dir_Copy(ga_DirCallTime, sizeof ga_DirCallTime, al_Time);
}

void dir2_3WriteDatationToDeskBridge() {
  // The result, such as "17/03/05 14:25", has 14 characters and fills ga_clDatation exactly with
  // its zero. The year 2005 is cut to 05.
  const Date d = DateOf(ga_Datation);
  // Every field is below 100 (day 31, month 15, hour 31, minute 63).
  std::snprintf(ga_clDatation, sizeof ga_clDatation, "%02u/%02u/%02u %02u:%02u", d.day % 100u, d.month % 100u,
                d.year % 100u, d.hour % 100u, d.minute % 100u);
}

void dir3_1AppiPbReadLOXRReq() {
  t_phb_AppiPbReadLoxrCnf c{};
  c.missed = dir7_CountTyped(DIR_CL_MISSED);
  c.received = dir7_CountTyped(DIR_CL_RECEIVED);
  c.dialed = dir7_CountTyped(DIR_CL_DIALLED);
  c.maxmissed = c.maxreceived = c.maxdialed = DIR_CL_ENTRIES;
  ToAtp(APPI_PB_READ_LOXR_CNF, c);
}

void dir3_2AppiPbExecLOXRReq() {
  u8 l = 0, i = 0;
  if (!LoxPosition(&l, &i)) return Refuse(APPI_PB_EXEC_LOXR_CNF);
  const t_hee_call_record_t r = Record(l, i);
  t_phb_AppiPbExecLoxrCnf c{};
  // The type goes back as the PC sent it, not as the internal list value. For a valid position
  // without a record the answer is still a confirmation, with the other fields left zero.
  c.type = ga_dir_LinkReq[LOX_FIELDS];
  if (Used(r)) {
    // ga_Datation is shared with the code that stores new calls, so the date it held is replaced
    // by that of the record read.
    std::memcpy(ga_Datation, r.a_hee_Call_record_Datation, sizeof ga_Datation);
    dir2_3WriteDatationToDeskBridge();
    const Date d = DateOf(ga_Datation);
    c.day = d.day;
    c.month = d.month;
    c.year = static_cast<u8>(d.year % 100u);
    c.hour = d.hour;
    c.minute = d.minute;
    CopyField(c.number, sizeof c.number, r.a_hee_Call_record_Number, sizeof r.a_hee_Call_record_Number);
  }
  // Reading the missed calls takes the missed-call notice away.
  if (l == DIR_CL_MISSED && (GetLookFlag() & LK_FL_MISSED_CALL) != 0) {
    // Done for whichever position of the missed list was asked for, even an empty one, but only
    // while the notice is up.
    ResetLookFlag(MCC_FLAG, LK_FL_MISSED_CALL);
    gv_MclCount = 0;
    gv_idle_inout = 1;
    v_LcdUpdate_InLcdOffMode = 1;
    Check_Now_InLcdOffMode();
  }
  ToAtp(APPI_PB_EXEC_LOXR_CNF, c);
}

void dir3_3AppiPbExecLOXDReq() {
  u8 l = 0, i = 0;
  if (!LoxPosition(&l, &i)) return Refuse(APPI_PB_EXEC_LOXD_CNF);
  const t_hee_call_record_t r = Record(l, i);
  if (Used(r)) {
    // r is a local copy, so its number is still there for the second call after the stored record
    // has gone. Each call of this number is removed, so later positions may move up by more than
    // one.
    RemoveTypedOf(l, r.a_hee_Call_record_Number);
    RemoveCombinedOf(l, r.a_hee_Call_record_Number);
  }
  ToAtp(APPI_PB_EXEC_LOXD_CNF, t_upv_AppiMsgHeader{});
}

void dir3_4AppiPbExecLOXEReq() {
  u8 t = 0;
  // A missing field and an unknown type both give 0 and are refused before a block is written.
  const u8 l = LoxField(0, &t) ? LoxList(t) : 0;
  if (l == 0) return Refuse(APPI_PB_EXEC_LOXE_CNF);
  for (u8 i = 0; i < DIR_CL_ENTRIES; ++i) {
    SaveBlock(dir7_RecordBlock(l, i), t_hee_call_record_t{});
    SaveBlock(dir7_NameBlock(l, i), t_hee_lnd_name_t{});
    // The combined entries of the list are emptied where they stand.
    if (Combined(i).s_hee_CallLog_type == l) SaveBlock(dir7_CombinedBlock(i), t_hee_CallLog_t{});
  }
  ToAtp(APPI_PB_EXEC_LOXE_CNF, t_upv_AppiMsgHeader{});
}

void dir3_5AppiPbExecLOXTReq() {
  t_phb_AppiPbExecLoxtCnf c{};
  // Bits 10 to 12 of the word decide: 0x0400 gives 1 and adds the second line's blocks, 0x03FF
  // gives 0 and leaves them out.
  const bool vl_TwoLines = (upv0_BlockWord(0x0F05, 0) >> 10 & 7) != 0;
  c.totalsendtime = upv0_BlockWord(0x0F0E, 0) + (vl_TwoLines ? upv0_BlockWord(0x0F0F, 0) : 0);
  c.totalreceivedtime = upv0_BlockWord(0x0F0C, 0) + (vl_TwoLines ? upv0_BlockWord(0x0F0D, 0) : 0);
  c.totaltime = c.totalsendtime + c.totalreceivedtime;
  ToAtp(APPI_PB_EXEC_LOXT_CNF, c);
}

void dir3_6AppiPbExecLOXCReq() {
  t_phb_AppiPbExecLoxcCnf c{};
  c.totalcost = gv_AcmTotalCost;
  c.lastcost = upv0_BlockWord(0x0F14, 0);
  c.maxcost = gv_AcmMaxCost;
  // No unit price or currency is looked up: the price and the first four currency bytes are sent
  // as 0xFF, while the three costs are real values.
  std::memset(c.unitprice, 0xFF, sizeof c.unitprice);
  std::memset(c.currency, 0xFF, 4);
  ToAtp(APPI_PB_EXEC_LOXC_CNF, c);
}
