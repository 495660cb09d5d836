// The merged SIM and phone list: three visible lines, one cursor into
// each list per line, the choice of the entry a line shows and the step
// rules for scrolling down and up.
#include <cstring>
#include <utility>

#include "dirint.h"
#include "look.h"

// A line keeps a cursor into both lists, not just the one it shows: the other cursor marks the
// candidate the shown entry is merged against. Indexes count from 1. The element at DIR_SLOT takes
// a copy of the current line, which the reload after the single-entry view works from.
t_PhoneBookIndex ga_SimIndex[4], ga_PhoneIndex[4];
// ga_SimPhoneId packs two facts: the low nibble tells which list the line shows, the high nibble
// the direction it was chosen in, 1 for down and 2 for up. The step rules depend on both.
u8 ga_SimPhoneId[4], ga_DirAdnNumTotal[4];
char ga_DirSIMName[4][154], ga_DirSIMNb[4][DIR_NUMBER_SIZE], ga_DirFLASHName[4][127], ga_DirFLASHNb[4][DIR_NUMBER_SIZE],
    ga_DirNameTotal[4][154], ga_DirPhoneNbTotal[4][DIR_NUMBER_SIZE];
// CurrentDirection is 0 for down and 1 for up. The Inc and Dec flags are move orders set by the
// deciders and carried out by ApplyMoves. In gv_SimModeBackup, 255 means that no mode is saved.
u8 gv_NbTotalDspIndex, gv_SaveNbTotalDspIndex, CurrentDirection, gv_Choice_Search_Result, SimIncId, SMPBIncId,
    SimDecId, SMPBDecId, ga_ScrollOrViewId, m_ReturnSearchName, gv_SimModeBackup = 255, gv_WaitingState,
    gv_InputEditId, gv_InputDspIndex, gv_InputReadId;
// Merged position of the one SIM entry among the phone entries, and of the one phone entry among
// the SIM entries. OneSimOrder 3 means that phone entries 1 and 2 come before the SIM entry and
// phone entry 3 directly after it.
u16 OneSimOrder, OneFlashOrder;
// Cache of the whole merged list when it has fewer than four entries, filled on entering the
// single-entry view and walked by CacheStep.
t_PhoneBookIndex ga_SimIndex_Scroll[4], ga_PhoneIndex_Scroll[4];
u8 ga_SimPhoneId_Scroll[4], m_scrollViewCount, gv_NbTotalDspIndex_View;

namespace {

u16 S() { return gv_NbFullRecords; }
u16 P() { return SMPBTotalRecord; }
// The sum is widened so that two large u16 counts can't wrap.
u32 T() { return static_cast<u32>(S()) + P(); }
u8 Line() { return gv_NbTotalDspIndex < DIR_LINES ? gv_NbTotalDspIndex : 0; }
bool ShowsSim(u8 L) { return (ga_SimPhoneId[L] & 0x0F) == DIR_SRC_SIM; }
u8 Dir(u8 L) { return static_cast<u8>(ga_SimPhoneId[L] >> 4); }

// The SIM entry sorts before the phone entry (SIM first on equal keys).
bool SimFirst(u8 L) {
  // The keys come from the names held on the line, so both names must be loaded for the current
  // cursors before this is asked.
  u8 a[SMPB_KEY_SIZE], b[SMPB_KEY_SIZE];
  dir_SimKey(L, a);
  dir_PhoneKey(L, b);
  return PhoneBookCheckSumCmp(a, b, SMPB_KEY_SIZE) <= 0;
}
// Zero or less puts the SIM entry first, more than zero the phone entry. Callers need the sign
// itself because a tie is decided differently going up.
int KeyCmp(u8 L) {
  u8 a[SMPB_KEY_SIZE], b[SMPB_KEY_SIZE];
  dir_SimKey(L, a);
  dir_PhoneKey(L, b);
  return PhoneBookCheckSumCmp(a, b, SMPB_KEY_SIZE);
}

// Moves a 1-based cursor as a ring: with 5 entries, down from 5 gives 1 and up from 1 gives 5. The
// count must not be zero, or the index would leave the list. The mode becomes pending whatever it
// was, so a step also ends a hold, even in a list of one entry where the index stays at 1.
void Step(t_PhoneBookIndex& c, u16 vp_Count, bool vp_Up) {
  if (vp_Up)
    c.Index = c.Index <= 1 ? vp_Count : static_cast<u16>(c.Index - 1);
  else
    c.Index = c.Index >= vp_Count ? 1 : static_cast<u16>(c.Index + 1);
  c.mode = DIR_MODE_PENDING;
}

void CopyLine(u8 vp_To, u8 vp_From) {
  // A line is its cursors, source byte and texts together. A field added to the line arrays has to
  // be copied here and swapped in dir3_WindowFromLastInOrder, or a line would show one entry with
  // data of another.
  ga_SimIndex[vp_To] = ga_SimIndex[vp_From];
  ga_PhoneIndex[vp_To] = ga_PhoneIndex[vp_From];
  ga_SimPhoneId[vp_To] = ga_SimPhoneId[vp_From];
  ga_DirAdnNumTotal[vp_To] = ga_DirAdnNumTotal[vp_From];
  std::memcpy(ga_DirSIMName[vp_To], ga_DirSIMName[vp_From], sizeof ga_DirSIMName[0]);
  std::memcpy(ga_DirSIMNb[vp_To], ga_DirSIMNb[vp_From], sizeof ga_DirSIMNb[0]);
  std::memcpy(ga_DirFLASHName[vp_To], ga_DirFLASHName[vp_From], sizeof ga_DirFLASHName[0]);
  std::memcpy(ga_DirFLASHNb[vp_To], ga_DirFLASHNb[vp_From], sizeof ga_DirFLASHNb[0]);
  std::memcpy(ga_DirNameTotal[vp_To], ga_DirNameTotal[vp_From], sizeof ga_DirNameTotal[0]);
  std::memcpy(ga_DirPhoneNbTotal[vp_To], ga_DirPhoneNbTotal[vp_From], sizeof ga_DirPhoneNbTotal[0]);
}

// Move orders and modes of the deciders on line L.
struct Orders {
  u8 L;
  bool up;
  // Orders a move without making it: the flag picked by the direction is acted on later by
  // ApplyMoves, so the deciders can go on testing unchanged cursors.
  void Sim() const { (up ? SimDecId : SimIncId) = 1; }
  void Phone() const { (up ? SMPBDecId : SMPBIncId) = 1; }
  void Both() const { Sim(), Phone(); }
  // A held cursor stays at the end of its list that the scrolling has reached, and the choice then
  // gives the line to the other list.
  void HoldS() const { ga_SimIndex[L].mode = DIR_MODE_HELD; }
  void HoldP() const { ga_PhoneIndex[L].mode = DIR_MODE_HELD; }
  // Puts a cursor back into the comparison at the index where it stands, unlike a move order,
  // which shifts it first.
  void FreeS() const { ga_SimIndex[L].mode = DIR_MODE_PENDING; }
  void FreeP() const { ga_PhoneIndex[L].mode = DIR_MODE_PENDING; }
};

void ApplyMoves(u8 L, bool vp_Up) {
  // The flags stay set after the moves; the step functions clear them before they give new orders.
  // The count tests keep Step away from an empty list.
  u8& s = vp_Up ? SimDecId : SimIncId;
  u8& p = vp_Up ? SMPBDecId : SMPBIncId;
  if (s != 0 && S() != 0) Step(ga_SimIndex[L], S(), vp_Up);
  if (p != 0 && P() != 0) Step(ga_PhoneIndex[L], P(), vp_Up);
}

// Small lists after a name search: the cursor shown moves on, or the one
// not held.
void ReturnSearchOrders(u8 L, bool vp_Up) {
  // Orders are added here, never withdrawn. The shown cursor moves on first; then a cursor held on
  // one side makes the other side move, since the held one can't supply the next entry.
  u8& s = vp_Up ? SimDecId : SimIncId;
  u8& p = vp_Up ? SMPBDecId : SMPBIncId;
  if (ga_SimIndex[L].mode == DIR_MODE_SHOWN)
    s = 1;
  else if (ga_PhoneIndex[L].mode == DIR_MODE_SHOWN)
    p = 1;
  if (ga_PhoneIndex[L].mode == DIR_MODE_HELD)
    s = 1;
  else if (ga_SimIndex[L].mode == DIR_MODE_HELD)
    p = 1;
}

}  // namespace

void dir_SimKey(u8 vp_Line, u8* pp_Key) {
  // The length is bounded by the buffer, so a name that fills it without a terminator isn't read
  // past its end.
  const char* n = ga_DirSIMName[vp_Line];
  GetPhbCheckSum(n, pp_Key, static_cast<int>(strnlen(n, sizeof ga_DirSIMName[0])));
}

void dir_PhoneKey(u8 vp_Line, u8* pp_Key) {
  const char* n = ga_DirFLASHName[vp_Line];
  GetPhbCheckSum(n, pp_Key, static_cast<int>(strnlen(n, sizeof ga_DirFLASHName[0])));
}

void dir3_ShowChoice(u8 L, bool vp_Sim, u8 vp_Direction) {
  const char* n = vp_Sim ? ga_DirSIMName[L] : ga_DirFLASHName[L];
  // The limit of 152 out of 154 bytes leaves room for the two zero bytes written next, which end
  // the two-byte text.
  const int k = ConvNameToUcs(n, ga_DirNameTotal[L], static_cast<int>(std::strlen(n)), sizeof ga_DirNameTotal[L] - 2);
  ga_DirNameTotal[L][k] = ga_DirNameTotal[L][k + 1] = 0;
  dir_Copy(ga_DirPhoneNbTotal[L], DIR_NUMBER_SIZE, vp_Sim ? ga_DirSIMNb[L] : ga_DirFLASHNb[L]);
  // Direction and source are stored together because the next step needs to know on which side of
  // the shown entry the other list's cursor stands.
  ga_SimPhoneId[L] = static_cast<u8>(vp_Direction | (vp_Sim ? DIR_SRC_SIM : DIR_SRC_PHONE));
  (vp_Sim ? ga_SimIndex[L] : ga_PhoneIndex[L]).mode = DIR_MODE_SHOWN;
  gv_ScrollDown = gv_ScrollUp = 0;
}

// ---------------------------------------------------------------- choice

void CaseTASK_DIR_SIM_SMPB_SELECTION() {
  // Picks the list for the line in a fixed order of tests: an empty list loses, then the small
  // list after a search goes by modes, then a held cursor gives way to the other list, and only
  // two open candidates are compared by key.
  const u8 L = Line();
  t_PhoneBookIndex& s = ga_SimIndex[L];
  t_PhoneBookIndex& p = ga_PhoneIndex[L];
  bool vl_Sim;
  if (P() == 0) {
    vl_Sim = true;
  } else if (S() == 0) {
    vl_Sim = false;
  } else if (T() < 4 && m_ReturnSearchName == 1 &&
             (p.mode != DIR_MODE_PENDING || s.mode != DIR_MODE_PENDING)) {
    // Later tests override earlier ones: a held phone cursor gives the line to the SIM entry, and
    // failing that a held SIM cursor gives it to the phone entry.
    vl_Sim = s.mode == DIR_MODE_SHOWN;
    if (p.mode == DIR_MODE_SHOWN) vl_Sim = false;
    if (p.mode == DIR_MODE_HELD) vl_Sim = true;
    else if (s.mode == DIR_MODE_HELD) vl_Sim = false;
  } else if (p.mode == DIR_MODE_HELD) {
    vl_Sim = true;
  } else if (s.mode == DIR_MODE_HELD) {
    vl_Sim = false;
    // The mode saved on equal keys by CaseIF_PHONE_ORDER_VALID is put back once the hold has done
    // its work here, and the backup is emptied so that it acts on one choice only.
    if (gv_SimModeBackup < 255) s.mode = gv_SimModeBackup;
    gv_SimModeBackup = 255;
  } else {
    const int c = KeyCmp(L);
    // Going down the smaller key wins, going up the larger. A tie goes to SIM on the way down and
    // to the phone on the way up, so both directions walk the same order.
    vl_Sim = CurrentDirection == 0 ? c <= 0 : c > 0;
  }
  dir3_ShowChoice(L, vl_Sim, CurrentDirection == 0 ? DIR_SRC_DOWN : DIR_SRC_UP);
}

// ---------------------------------------------------------------- deciders

void ScrollDownProcScroll() {
  // Works from the entry still on the bottom line. If that line was chosen going down, the other
  // cursor already stands on the next candidate and mostly stays. If it was chosen going up, the
  // other cursor stands before the shown entry and has to pass it as well.
  const u8 L = DIR_LINES - 1;
  const Orders o{L, false};
  // Indexes and modes are read once at the start, so holds and releases ordered below don't change
  // the tests that follow them.
  const u16 s = ga_SimIndex[L].Index, p = ga_PhoneIndex[L].Index;
  const u8 sm = ga_SimIndex[L].mode, pm = ga_PhoneIndex[L].mode, dir = Dir(L);
  const u16 vS = S(), vP = P(), OF = OneFlashOrder, OS = OneSimOrder;
  if (ShowsSim(L)) {
    auto RuleZ = [&] {
      // One phone entry among the SIM entries. With OF 3, SIM entry 2 stands right before it, so
      // both cursors step; the phone index stays at 1 but turns pending and is compared again. If
      // the SIM entry is also the last, SIM is held and the phone entry follows.
      if (OF != 1 && s == OF - 1) {
        if (s != vS) o.Both();
        else o.HoldS(), o.Phone();
      } else if (OF == 1 && s == vS) {
        o.Both();
      } else {
        o.Sim(), o.HoldP();
      }
    };
    if (vP == 0) return o.Sim();
    if (dir == 1) {
      if (vP == 1 && vS >= 3) return RuleZ();
      if (s != vS) return o.Sim();
      // Both lists are used up, so both cursors wrap to entry 1 and the merged list starts again.
      if (pm == DIR_MODE_HELD) return o.Both();
      // The SIM list has ended but the phone list has not. A pending phone candidate gets no move
      // order, and the caller then chooses it at once.
      o.HoldS();
      if (pm == DIR_MODE_SHOWN) o.Phone();
      return;
    }
    // From here the line was last chosen going up. Example: SIM a, c, e and phone b, d, with c
    // shown and the phone cursor on b. Both step, to e and d, and d is chosen.
    if (T() < 4) return o.Both();
    if (vP >= 2) {
      if (vS == 1) return o.HoldS(), o.Phone();
      if (p == vP) {
        if (s == vS) return o.Both();
        // The last phone entry already lies before the shown one, so stepping it would wrap to the
        // start too early; it is held and SIM goes on alone.
        return o.HoldP(), o.Sim();
      }
      if (s == vS) return o.HoldS(), o.Phone();
      if (pm != DIR_MODE_HELD) return o.Both();
      // A phone cursor held while going up was held at entry 1, which has been shown further down.
      // It is the next phone candidate as it stands, so it is released without a move.
      return o.FreeP(), o.Sim();
    }
    return RuleZ();
  }
  auto RuleY = [&] {
    // One SIM entry that is already passed: it is held while the phone entries run on, and at the
    // last one both cursors wrap.
    if (p != vP) o.Phone(), o.HoldS();
    else o.Both();
  };
  if (vS == 0) return o.Phone();
  if (dir == 1) {
    if (vS == 1 && vP >= 3) {
      if (OS == 1) return RuleY();
      // Mirror of RuleZ for one SIM entry. With OS 4, phone entries 1 and 2 step on alone; at 3
      // the SIM entry is next, so it comes back into the comparison, or phone is held if 3 is the
      // last.
      if (p != OS - 1) return o.Phone(), o.HoldS();
      if (p != vP) return o.Both();
      return o.HoldP(), o.Sim();
    }
    if (p != vP) return o.Phone();
    if (sm == DIR_MODE_HELD) return o.Both();
    o.HoldP();
    if (sm == DIR_MODE_SHOWN) o.Sim();
    return;
  }
  if (T() < 4 && ga_ScrollOrViewId != 1) return o.Both();
  if (vS >= 2) {
    if (vP == 1) {
      if (s == OS - 1) return o.Both();
      return o.Sim(), o.HoldP();
    }
    if (p == vP) {
      if (s != vS) return o.HoldP(), o.Sim();
      return o.Both();
    }
    if (s == vS) return o.HoldS(), o.Phone();
    if (sm != DIR_MODE_HELD) return o.Both();
    return o.FreeS(), o.Phone();
  }
  RuleY();
}

void ScrollUpProcScroll() {
  // Mirror of the downward rules on the top line: entry 1 now ends a list, and a line chosen going
  // up has its other cursor on the candidate before it.
  const u8 L = 0;
  const Orders o{L, true};
  const u16 s = ga_SimIndex[L].Index, p = ga_PhoneIndex[L].Index;
  const u8 sm = ga_SimIndex[L].mode, pm = ga_PhoneIndex[L].mode, dir = Dir(L);
  const u16 vS = S(), vP = P(), OF = OneFlashOrder, OS = OneSimOrder;
  if (!ShowsSim(L)) {
    if (vS == 0) return o.Phone();
    if (dir == 2) {
      if (vS == 1 && vP >= 3) {
        if (p != OS) return o.Phone(), o.HoldS();
        o.Sim();
        if (OS != 1) o.Phone();
        else o.HoldP();
        return;
      }
      if (p != 1) return o.Phone();
      if ((sm & DIR_MODE_HELD) != 0) return o.Both();
      o.HoldP();
      if (sm == DIR_MODE_SHOWN) o.Sim();
      return;
    }
    if (T() < 4) return o.Both();
    if (vP == 1) {
      if (s != OF) return;
      // The phone entry at merged position OF is followed by SIM entry OF, so one step back gives
      // the SIM entry before it: with OF 3 the SIM cursor goes from 3 to 2.
      return o.Sim(), o.HoldP();
    }
    if (vS >= 2) {
      if (s == 1) {
        if (p == 1) return o.Both();
        return o.HoldS(), o.Phone();
      }
      if (p != 1) {
        if (sm != DIR_MODE_HELD) return o.Both();
        return o.FreeS(), o.Phone();
      }
      // No phone entry comes before this one. A SIM cursor held on the way down stands on the last
      // SIM entry, already shown above, so it needs no move; without orders the caller chooses it
      // at once.
      o.HoldP();
      if (sm != DIR_MODE_HELD) o.Sim();
      return;
    }
    if (p != OS) {
      // The SIM entry sorts behind the whole phone list and the first phone entry is shown, so
      // going up wraps both cursors and the SIM entry comes next.
      if (vP + 1 == OS && p == 1) return o.Both();
      return o.Phone(), o.HoldS();
    }
    o.Sim();
    if (OS != 1) o.Phone();
    else o.HoldP();
    return;
  }
  auto RuleW = [&] {
    // SIM entry OF stands directly after the one phone entry, so the phone entry comes next. SIM
    // steps back too, unless OF is 1: then no SIM entry lies before it and a step would wrap.
    if (s == OF) {
      o.Phone();
      if (OF != 1) o.Sim();
      else o.HoldS();
    } else if (vS + 1 == OF && s == 1) {
      o.Both();
    } else {
      o.Sim(), o.HoldP();
    }
  };
  if (vP == 0) return o.Sim();
  if (dir != 2) {
    if (T() < 4) return o.Both();
    if (vS == 1) {
      if (p != OS) return;
      return o.Phone(), o.HoldS();
    }
    if (vP >= 2) {
      if (p == 1) {
        if (s == 1) return o.Both();
        return o.HoldP(), o.Sim();
      }
      if (s != 1) {
        if (pm == DIR_MODE_HELD) o.FreeP();
        else o.Phone();
        return o.Sim();
      }
      o.HoldS();
      if (pm != DIR_MODE_HELD) o.Phone();
      else o.FreeP();
      return;
    }
    return RuleW();
  }
  if (vP >= 2 || vS < 3) {
    if (s != 1) return o.Sim();
    if (pm == DIR_MODE_HELD) return o.Both();
    o.HoldS();
    if (pm == DIR_MODE_SHOWN) o.Phone();
    return;
  }
  RuleW();
}


// ---------------------------------------------------------------- the single-entry view

namespace {

// Small lists: the view walks the cache of the whole list.
void CacheStep(bool vp_Up) {
  const u8 n = static_cast<u8>(T());
  if (n == 0) return;
  if (vp_Up)
    m_scrollViewCount = static_cast<u8>(m_scrollViewCount == 0 ? n - 1 : m_scrollViewCount - 1);
  else
    m_scrollViewCount = static_cast<u8>(m_scrollViewCount + 1 >= n ? 0 : m_scrollViewCount + 1);
  const u8 k = m_scrollViewCount < 4 ? m_scrollViewCount : 0;
  ga_SimIndex[0] = ga_SimIndex_Scroll[k];
  ga_PhoneIndex[0] = ga_PhoneIndex_Scroll[k];
  ga_SimPhoneId[0] = ga_SimPhoneId_Scroll[k];
}

}  // namespace

void ScrollDownProcView() {
  const u8 L = 0;
  const Orders o{L, false};
  const u16 s = ga_SimIndex[L].Index, p = ga_PhoneIndex[L].Index;
  const u8 sm = ga_SimIndex[L].mode, pm = ga_PhoneIndex[L].mode, dir = Dir(L);
  const u16 vS = S(), vP = P(), OF = OneFlashOrder, OS = OneSimOrder;
  const bool vl_Small = T() < 4;
  if (!ShowsSim(L)) {
    if (vS == 0) return o.Phone();
    if (dir == 1) {
      if (vS == 1 && vP >= 3) {
        if (OS == 1 ? p != vP : p != OS - 1) return o.Phone(), o.HoldS();
        return o.Both();
      }
      if (vl_Small) return CacheStep(false);
      if (p != vP) return o.Phone();
      if (sm != DIR_MODE_HELD) {
        o.HoldP();
        if (sm == DIR_MODE_SHOWN) o.Sim();
        return;
      }
      o.Sim();
      if (p >= OS) o.Phone();
      else o.HoldP();
      return;
    }
    if (vl_Small) return CacheStep(false);
    if (vS >= 2) {
      if (vP == 1) {
        if (OF != 1) return o.Sim(), o.HoldP();
        if (s == vS) return o.Both();
        if (s != 1) return o.Sim(), o.HoldP();
        return o.FreeS(), o.HoldP();
      }
      if (p == vP) {
        if (s == vS) return o.Both();
        o.HoldP();
        if (sm != DIR_MODE_HELD) o.Sim();
        else o.FreeS();
        return;
      }
      if (s != vS) {
        if (sm != DIR_MODE_HELD) return o.Both();
        return o.FreeS(), o.Phone();
      }
      return o.HoldS(), o.Phone();
    }
    if (OS == 1) {
      if (p != vP) return o.Phone(), o.HoldS();
      return o.Both();
    }
    // Phone entries below OS come before the SIM entry. With three phone entries and OS 4, entry 3
    // ends the phone list while SIM is still to come, so phone is held and SIM is released where
    // it stands.
    if (p < OS) {
      if (p != vP) return o.Both();
      return o.HoldP(), o.FreeS();
    }
    if (p == vP) return o.Both();
    return o.HoldS(), o.Phone();
  }
  if (vP == 0) return o.Sim();
  if (dir == 1) {
    if (vP == 1 && vS >= 3) {
      if (OF == 1) {
        if (s != vS) return o.Sim(), o.HoldP();
        return o.Both();
      }
      if (s != OF - 1) return o.Sim(), o.HoldP();
      if (s != vS) return o.Both();
      return o.HoldS(), o.Phone();
    }
    if (vl_Small) return CacheStep(false);
    if (s != vS) return o.Sim();
    if (pm != DIR_MODE_HELD) {
      o.HoldS();
      if (pm == DIR_MODE_SHOWN) o.Phone();
      return;
    }
    if (s >= OF) return o.Both();
    return o.HoldS(), o.Phone();
  }
  if (vl_Small) return CacheStep(false);
  if (vP == 1) {
    if (OF == 1) {
      if (s != vS) return o.Sim(), o.HoldP();
      return o.Both();
    }
    if (s < OF && s == vS) return o.HoldS(), o.FreeP();
    if (s < OF) return o.Both();
    o.HoldP();
    if (s != vS) return o.Sim();
    // Both steps undo the hold set just above, since a step makes the moved cursor pending again.
    return o.Both();
  }
  if (vS == 1) {
    if (OS != 1) return o.Phone(), o.HoldS();
    if (p == vP) return o.Both();
    if (p != 1) return o.Phone(), o.HoldS();
    return o.FreeP(), o.HoldS();
  }
  if (p != vP) {
    if (s != vS) {
      if (pm != DIR_MODE_HELD) return o.Both();
      return o.FreeP(), o.Sim();
    }
    o.HoldS();
    if (pm != DIR_MODE_HELD) o.Phone();
    else o.FreeP();
    return;
  }
  if (s == vS) return o.Both();
  o.HoldP(), o.Sim();
}

void ScrollUpProcView() {
  const u8 L = 0;
  const Orders o{L, true};
  const u16 s = ga_SimIndex[L].Index, p = ga_PhoneIndex[L].Index;
  const u8 sm = ga_SimIndex[L].mode, pm = ga_PhoneIndex[L].mode, dir = Dir(L);
  const u16 vS = S(), vP = P(), OF = OneFlashOrder, OS = OneSimOrder;
  const bool vl_Small = T() < 4;
  if (!ShowsSim(L)) {
    auto RuleX = [&] {
      // The phone list has reached its first entry, so SIM supplies the next one: by a step back,
      // or in place if it was held on the way down.
      o.HoldP();
      if (sm != DIR_MODE_HELD) o.Sim();
      else o.FreeS();
    };
    if (vS == 0) return o.Phone();
    if (dir == 2) {
      if (vS == 1 && vP >= 3) {
        if (p == OS) {
          o.Sim();
          if (OS != 1) o.Phone();
          else o.HoldP();
          return;
        }
        if (vP + 1 == OS && p == 1) return o.Both();
        return o.Phone(), o.HoldS();
      }
      if (vl_Small) return CacheStep(true);
      if (p != 1) return o.Phone();
      if ((sm & DIR_MODE_HELD) == 0) {
        o.HoldP();
        if (sm == DIR_MODE_SHOWN) o.Sim();
        return;
      }
      o.Sim();
      if (vP != 1) o.Phone();
      else o.HoldP();
      return;
    }
    if (vl_Small) return CacheStep(true);
    if (vP >= 2 && vS == 1) {
      if (p == OS) {
        // The SIM entry stands directly before phone entry OS. Phone steps back with it, unless OS
        // is 1, where a step would wrap to the last phone entry.
        o.Sim();
        if (OS != 1) o.Phone();
        else o.HoldP();
        return;
      }
      o.Phone();
      if (p != 1) o.HoldS();
      else o.Sim();
      return;
    }
    if (vP >= 2) {
      if (s == 1) {
        if (p != 1) return o.HoldS(), o.Phone();
        return o.Both();
      }
      if (p != 1) {
        if (sm != DIR_MODE_HELD) return o.Both();
        return o.FreeS(), o.Phone();
      }
      return RuleX();
    }
    if (s == OF) return o.Sim(), o.HoldP();
    return RuleX();
  }
  auto RuleV = [&] {
    // Counterpart of RuleX with the lists exchanged: SIM has reached its first entry and phone
    // supplies the next.
    o.HoldS();
    if (pm != DIR_MODE_HELD) o.Phone();
    else o.FreeP();
  };
  if (vP == 0) return o.Sim();
  if (dir != 2) {
    if (vl_Small) return CacheStep(true);
    if (vS >= 2 && vP == 1) {
      if (s == OF) {
        if (OF != 1) return o.Both();
        return o.HoldS(), o.Phone();
      }
      if (vS + 1 == OF && s == 1) return o.Both();
      o.Sim();
      if (s != 1) o.HoldP();
      else o.Phone();
      return;
    }
    if (vS >= 2) {
      if (p == 1) {
        if (s == 1) return o.Both();
        return o.HoldP(), o.Sim();
      }
      if (s != 1) {
        if (pm != DIR_MODE_HELD) return o.Both();
        return o.FreeP(), o.Sim();
      }
      return RuleV();
    }
    if (p == OS) return o.HoldS(), o.Phone();
    return RuleV();
  }
  if (vP == 1 && vS >= 3) {
    if (s != OF) {
      if (vS + 1 == OF && s == 1) return o.Both();
      return o.Sim(), o.HoldP();
    }
    o.Phone();
    if (OF != 1) o.Sim();
    else o.HoldS();
    return;
  }
  if (vl_Small) return CacheStep(true);
  if (s != 1) return o.Sim();
  if (pm != DIR_MODE_HELD) {
    o.HoldS();
    if (pm == DIR_MODE_SHOWN) o.Phone();
    return;
  }
  if (vS != 1) return o.Both();
  o.HoldS(), o.Phone();
}

void CaseTASK_DIR_SCROLL_TO_VIEW() {
  const u8 L = Line();
  // The view starts as if the entry had been reached going down. The other cursor therefore moves
  // from the candidate before the entry to the one after it, or is held at the end of its list. An
  // index of 0 is left alone.
  if (Dir(L) == 2) {
    const bool vl_Sim = ShowsSim(L);
    ga_SimPhoneId[L] = static_cast<u8>(DIR_SRC_DOWN | (vl_Sim ? DIR_SRC_SIM : DIR_SRC_PHONE));
    t_PhoneBookIndex& c = vl_Sim ? ga_PhoneIndex[L] : ga_SimIndex[L];
    const u16 n = vl_Sim ? P() : S();
    if (n != 0 && c.Index != 0) {
      if (c.Index >= n)
        c.mode = DIR_MODE_HELD;
      else
        Step(c, n, false);
    }
  }
  if (T() < 4) {
    const u8 n = static_cast<u8>(T());
    for (u8 i = 0; i < n; ++i) {
      const u8 k = static_cast<u8>((L + i) % n);
      ga_SimIndex_Scroll[i] = ga_SimIndex[k];
      ga_PhoneIndex_Scroll[i] = ga_PhoneIndex[k];
      ga_SimPhoneId_Scroll[i] = ga_SimPhoneId[k];
    }
    m_scrollViewCount = 0;
  }
  if (L != 0) CopyLine(0, L);
  gv_NbTotalDspIndex = gv_SaveNbTotalDspIndex = 0;
  ga_ScrollOrViewId = 1;
  gv_recordItemInit = 1;
}

void CaseTASK_DIR_VIEW_TO_SCROLL() {
  gv_NbTotalDspIndex = 0;
  ga_ScrollOrViewId = 0;
  gv_WaitingState = 0;
  CurrentDirection = 0;
  if (T() < 4 || Dir(0) != 2) return;
  const bool vl_Sim = ShowsSim(0);
  ga_SimPhoneId[0] = static_cast<u8>(DIR_SRC_DOWN | (vl_Sim ? DIR_SRC_SIM : DIR_SRC_PHONE));
  ga_SimIndex[0].mode = ga_PhoneIndex[0].mode = DIR_MODE_PENDING;
  (vl_Sim ? ga_SimIndex[0] : ga_PhoneIndex[0]).mode = DIR_MODE_SHOWN;
  t_PhoneBookIndex& c = vl_Sim ? ga_PhoneIndex[0] : ga_SimIndex[0];
  const u16 n = vl_Sim ? P() : S();
  if (n == 0 || c.Index == 0) return;
  const u16 vl_Shown = vl_Sim ? ga_SimIndex[0].Index : ga_PhoneIndex[0].Index;
  const u16 vl_Order = vl_Sim ? OneFlashOrder : OneSimOrder;
  if (c.Index < n) {
    Step(c, n, false);
  } else if (vl_Shown >= vl_Order) {
    c.mode = DIR_MODE_HELD;
    gv_WaitingState = 1;
  } else {
    Step(c, n, false);
  }
}

void CaseTASK_DIR_VIEW_TO_SCROLL_RELOAD() {
  // Works from the copy that CaseTASK_DIR_LOAD_VIEW_DATA put in DIR_SLOT, which must be made
  // first. It finds the merged position of that entry and from it the line it belongs on.
  if (T() < 4) {
    ga_SimIndex[0] = ga_PhoneIndex[0] = {};
  } else {
    CopyLine(0, DIR_SLOT);
  }
  m_ReturnSearchName = 0;
  const u8 k = DIR_SLOT;
  const u16 s = ga_SimIndex[k].Index, p = ga_PhoneIndex[k].Index;
  u32 vl_Pos = static_cast<u32>(s) + p;
  // The other cursor normally stands one past the entries already passed: SIM 3 with phone
  // candidate 3 is position 3 + 3 - 1 = 5. A held cursor has itself been passed, so nothing is
  // taken off.
  if (gv_WaitingState != 1 && S() != 0 && P() != 0) {
    const int c = KeyCmp(k);
    if (ShowsSim(k) ? c <= 0 : c > 0) --vl_Pos;
  }
  // The test keeps the unsigned difference from wrapping if the position exceeds the total.
  const u32 vl_After = T() > vl_Pos ? T() - vl_Pos : 0;
  if (vl_Pos >= 1 && vl_Pos <= 3) {
    gv_InputEditId = 2;
    gv_InputDspIndex = static_cast<u8>(vl_Pos - 1);
  } else if (vl_After < 3) {
    gv_InputEditId = 3;
    gv_InputDspIndex = static_cast<u8>(2 - vl_After);
  } else {
    gv_InputEditId = 0;
  }
}

// ---------------------------------------------------------------- steps

void CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW() {
  // Old orders must go first, because the deciders only set flags.
  SimIncId = SMPBIncId = 0;
  const u32 vl_Lines = T() < DIR_LINES ? T() : DIR_LINES;
  u8 L = Line();
  if (ga_ScrollOrViewId == 1) {
    L = 0;
    gv_NbTotalDspIndex = 0;
    ScrollDownProcView();
  } else if (T() < 4) {
    if (vl_Lines == 0) {
      dir_Report(DIR_GD_NO_LINES, true);
      return;
    }
    // The whole list fits in the window, so only the current line moves, as a ring; cursors step
    // here just after a name search.
    L = static_cast<u8>((L + 1) % vl_Lines);
    gv_NbTotalDspIndex = L;
  } else if (L + 1 < DIR_LINES) {
    gv_NbTotalDspIndex = ++L;
  } else {
    // Lines shift up from the top, so that each is copied before it is overwritten. The bottom
    // line keeps its old entry, from which the decider works out the next.
    CopyLine(0, 1);
    CopyLine(1, 2);
    ScrollDownProcScroll();
    // Neither cursor moves (one held, the other's candidate still to be
    // shown): no read follows, so the line chooses now.
    if (SimIncId == 0 && SMPBIncId == 0) {
      // The direction is set before the choice because the choice reads it, both to settle the
      // comparison and to mark the line.
      CurrentDirection = 0;
      CaseTASK_DIR_SIM_SMPB_SELECTION();
    }
  }
  if (T() < 4 && m_ReturnSearchName == 1) ReturnSearchOrders(L, false);
  ApplyMoves(L, false);
  CurrentDirection = 0;
  gv_SaveNbTotalDspIndex = L;
  gv_recordItemInit = 1;
}

void CaseTASK_DIR_SMPB_SCROLL_UP_NEW() {
  SimDecId = SMPBDecId = 0;
  const u32 vl_Lines = T() < DIR_LINES ? T() : DIR_LINES;
  u8 L = Line();
  if (ga_ScrollOrViewId == 1) {
    L = 0;
    gv_NbTotalDspIndex = 0;
    ScrollUpProcView();
  } else if (T() < 4) {
    if (vl_Lines == 0) {
      dir_Report(DIR_GD_NO_LINES, true);
      return;
    }
    L = static_cast<u8>(L == 0 ? vl_Lines - 1 : L - 1);
    gv_NbTotalDspIndex = L;
  } else if (L > 0) {
    gv_NbTotalDspIndex = --L;
  } else {
    CopyLine(2, 1);
    CopyLine(1, 0);
    ScrollUpProcScroll();
    // Neither cursor moves (one held, the other's candidate still to be
    // shown): no read follows, so the line chooses now.
    if (SimDecId == 0 && SMPBDecId == 0) {
      CurrentDirection = 1;
      CaseTASK_DIR_SIM_SMPB_SELECTION();
    }
  }
  if (T() < 4 && m_ReturnSearchName == 1) ReturnSearchOrders(L, true);
  ApplyMoves(L, true);
  CurrentDirection = 1;
  gv_SaveNbTotalDspIndex = L;
  gv_recordItemInit = 1;
}

void TotalNextDownScroll() {
  const u32 vl_Lines = T() < DIR_LINES ? T() : DIR_LINES;
  if (vl_Lines == 0) return;
  const u8 L = Line();
  // The next line starts as a copy of the current one and its cursors then move on by one entry,
  // so repeated calls fill the window line by line.
  const u8 N = static_cast<u8>((L + 1) % vl_Lines);
  CopyLine(N, L);
  SimIncId = SMPBIncId = 0;
  const Orders o{N, false};
  const u16 s = ga_SimIndex[N].Index, p = ga_PhoneIndex[N].Index;
  const u8 sm = ga_SimIndex[N].mode, pm = ga_PhoneIndex[N].mode;
  // At the end of one list the other list's candidate comes next: a
  // pending one is shown as it is.
  if (ShowsSim(N)) {
    if (s != S() || P() == 0) o.Sim();
    else if (pm == DIR_MODE_HELD) o.Both();
    else if (pm == DIR_MODE_SHOWN) o.HoldS(), o.Phone();
    else o.HoldS();
  } else {
    if (p != P() || S() == 0) o.Phone();
    else if (sm == DIR_MODE_HELD) o.Both();
    else if (sm == DIR_MODE_SHOWN) o.HoldP(), o.Sim();
    else o.HoldP();
  }
  ApplyMoves(N, false);
  gv_NbTotalDspIndex = N;
  CurrentDirection = 0;
}

void TotalNextUpScroll() {
  const u32 vl_Lines = T() < DIR_LINES ? T() : DIR_LINES;
  if (vl_Lines == 0) return;
  const u8 L = Line();
  const u8 N = static_cast<u8>(L == 0 ? vl_Lines - 1 : L - 1);
  CopyLine(N, L);
  SimDecId = SMPBDecId = 0;
  const Orders o{N, true};
  const u16 s = ga_SimIndex[N].Index, p = ga_PhoneIndex[N].Index;
  const u8 sm = ga_SimIndex[N].mode, pm = ga_PhoneIndex[N].mode;
  if (ShowsSim(N)) {
    // Entry 1 ends a list in this direction. The shown list steps back until then, and wraps by
    // itself if the other list is empty.
    if (s != 1 || P() == 0) o.Sim();
    else if ((pm & DIR_MODE_HELD) != 0) o.Both();
    else if ((pm & DIR_MODE_SHOWN) != 0) o.HoldS(), o.Phone();
    else o.HoldS();
  } else {
    if (p != 1 || S() == 0) o.Phone();
    else if ((sm & DIR_MODE_HELD) != 0) o.Both();
    else if ((sm & DIR_MODE_SHOWN) != 0) o.HoldP(), o.Sim();
    else o.HoldP();
  }
  ApplyMoves(N, true);
  gv_NbTotalDspIndex = N;
  CurrentDirection = 1;
}

// A window filled upward from the last entry holds it on line 0 and the
// two before it on lines 2 and 1: the lines are put in list order, the
// last entry on line 2.
void dir3_WindowFromLastInOrder() {
  if (T() < DIR_LINES + 1) return;
  auto swap = [](u8 a, u8 b) {
    std::swap(ga_SimIndex[a], ga_SimIndex[b]);
    std::swap(ga_PhoneIndex[a], ga_PhoneIndex[b]);
    std::swap(ga_SimPhoneId[a], ga_SimPhoneId[b]);
    std::swap(ga_DirAdnNumTotal[a], ga_DirAdnNumTotal[b]);
    std::swap(ga_DirSIMName[a], ga_DirSIMName[b]);
    std::swap(ga_DirSIMNb[a], ga_DirSIMNb[b]);
    std::swap(ga_DirFLASHName[a], ga_DirFLASHName[b]);
    std::swap(ga_DirFLASHNb[a], ga_DirFLASHNb[b]);
    std::swap(ga_DirNameTotal[a], ga_DirNameTotal[b]);
    std::swap(ga_DirPhoneNbTotal[a], ga_DirPhoneNbTotal[b]);
  };
  // With nine entries the lines hold 9, 7, 8; the first swap gives 7, 9, 8 and the second 7, 8, 9.
  // The order of the swaps matters.
  swap(0, 1);
  swap(1, 2);
}

// ---------------------------------------------------------------- first line and wrap tests

bool CaseIF_SIM_ORDER_VALID() {
  CurrentDirection = 0;
  ga_SimIndex[0].mode = ga_PhoneIndex[0].mode = DIR_MODE_PENDING;
  ga_SimPhoneId[0] = DIR_SRC_DOWN | DIR_SRC_SIM;
  t_PhoneBookIndex& p = ga_PhoneIndex[0];
  if (KeyCmp(0) > 0 && P() != 1) {
    if (p.Index == 1)
      p.Index = P();
    else if (p.Index == P())
      p.mode = DIR_MODE_HELD;
    else
      Step(p, P(), false);
    return false;
  }
  // A list of one entry has no further candidate to try, so its cursor is held and the SIM entry
  // stands.
  if (P() == 1) p.mode = DIR_MODE_HELD;
  return true;
}

bool CaseIF_PHONE_ORDER_VALID() {
  CurrentDirection = 0;
  ga_SimIndex[0].mode = ga_PhoneIndex[0].mode = DIR_MODE_PENDING;
  ga_SimPhoneId[0] = DIR_SRC_DOWN | DIR_SRC_PHONE;
  t_PhoneBookIndex& s = ga_SimIndex[0];
  const int c = KeyCmp(0);
  gv_SimModeBackup = 255;
  if (c <= 0 && S() != 1) {
    // On equal keys a SIM cursor at entry 1 steps to 2 instead of jumping to the last entry.
    if (s.Index == 1 && c != 0)
      s.Index = S();
    else if (s.Index == S())
      s.mode = DIR_MODE_HELD;
    else
      Step(s, S(), false);
    // Saved so that CaseTASK_DIR_SIM_SMPB_SELECTION can put the mode back after a held SIM cursor
    // has given the line to the phone entry.
    if (c == 0) gv_SimModeBackup = s.mode;
    return false;
  }
  if (S() == 1) s.mode = DIR_MODE_HELD;
  return true;
}

bool CaseIF_DIR_NEXT_IS_FIRST() {
  // The bottom line shows the end of the merged list if both cursors stand at their last entries
  // and the shown one sorts second. On equal keys that is the phone entry.
  if (T() < 4) return false;
  const u8 L = DIR_LINES - 1;
  const u16 s = ga_SimIndex[L].Index, p = ga_PhoneIndex[L].Index;
  bool r;
  if (P() == 0)
    r = s == S();
  else if (S() == 0)
    r = p == P();
  else
    r = s == S() && p == P() && ShowsSim(L) != SimFirst(L);
  if (r) gv_InputDspIndex = 0;
  return r;
}

bool CaseIF_DIR_NEXT_IS_LAST() {
  // Counterpart for the top line: both cursors stand at entry 1 and the shown one sorts first,
  // which on equal keys is the SIM entry.
  if (T() < 4) return false;
  const u16 s = ga_SimIndex[0].Index, p = ga_PhoneIndex[0].Index;
  bool r;
  if (P() == 0)
    r = s == 1;
  else if (S() == 0)
    r = p == 1;
  else
    r = s == 1 && p == 1 && ShowsSim(0) == SimFirst(0);
  if (r) gv_InputDspIndex = 2;
  return r;
}

void CaseTASK_DIR_LOAD_VIEW_DATA() { CopyLine(DIR_SLOT, Line()); }

// ---------------------------------------------------------------- single-entry orders

namespace {
void KeyOf(const char* pp_Name, u8* pp_Key, size_t vp_Max = 60) {
  GetPhbCheckSum(pp_Name, pp_Key, static_cast<int>(strnlen(pp_Name, vp_Max)));
}
}  // namespace

void CaseTASK_DIR_CHECK_SIM_ORDER_COUNT() {
  lk3_0InitEditBuffer();
  u8 vl_Sim[SMPB_KEY_SIZE], vl_Card[SMPB_KEY_SIZE], vl_Last[SMPB_KEY_SIZE];
  KeyOf(ga_DirName, vl_Sim);
  KeyOf(ga_DirSMPBName, vl_Card);
  KeyOf(ga_DirLastSimName, vl_Last);
  // The default places the phone entry after all SIM entries, and it stands if there is no phone
  // name to compare.
  OneFlashOrder = static_cast<u16>(S() + 1);
  if (ga_DirSMPBName[0] == 0) return;
  // If the phone entry sorts before SIM entry gv_RecordId it takes that position, otherwise the
  // one after: record 4 gives 4 or 5. Equal keys count as after, which keeps SIM first. For record
  // 1 the position 2 needs a second comparison, or the default stays.
  if (PhoneBookCheckSumCmp(vl_Sim, vl_Card, SMPB_KEY_SIZE) > 0)
    OneFlashOrder = gv_RecordId;
  else if (gv_RecordId != 1)
    OneFlashOrder = static_cast<u16>(gv_RecordId + 1);
  else if (PhoneBookCheckSumCmp(vl_Last, vl_Card, SMPB_KEY_SIZE) > 0)
    OneFlashOrder = 2;
}

void CaseTASK_DIR_CHECK_FLASH_ORDER_COUNT() {
  u8 vl_Sim[SMPB_KEY_SIZE], vl_Card[SMPB_KEY_SIZE], vl_Last[SMPB_KEY_SIZE];
  KeyOf(ga_DirName, vl_Sim);
  KeyOf(ga_DirSMPBName, vl_Card);
  KeyOf(ga_DirLastSMPBName, vl_Last, 20);
  // Same method for the one SIM entry among the phone entries, with P() + 1 as the default.
  OneSimOrder = static_cast<u16>(P() + 1);
  if (ga_DirName[0] == 0) {
    if (ga_DirLastSMPBName[0] == 0) OneSimOrder = P();
    return;
  }
  // Equal keys put the SIM entry before phone entry SMPBIndex, in line with the tie rule of the
  // list: index 4 gives position 4, a larger SIM key 5.
  if (PhoneBookCheckSumCmp(vl_Sim, vl_Card, SMPB_KEY_SIZE) <= 0)
    OneSimOrder = SMPBIndex;
  else if (SMPBIndex != 1)
    OneSimOrder = static_cast<u16>(SMPBIndex + 1);
  else if (PhoneBookCheckSumCmp(vl_Sim, vl_Last, SMPB_KEY_SIZE) <= 0)
    OneSimOrder = 2;
}
