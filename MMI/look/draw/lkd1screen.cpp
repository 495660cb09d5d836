// Drawing surfaces, box fill, copies between frames and the rectangle
// algebra of the saved screen contexts.
#include <algorithm>

#include "lkdraw.h"

u8 LcdPattern;
u8 TempImage[DSC0_TEMP_IMAGE_SIZE];

// Gives the buffer and its size for a frame up to the background one or for a strip. The size is
// zeroed first, so a refused id returns null with a 0 x 0 surface.
u16* lk_Surface(u8 vp_ScreenId, int* pp_Width, int* pp_Height) {
  *pp_Width = 0;
  *pp_Height = 0;
  if (vp_ScreenId > LK_BACKGROUND_FRAME &&
      (vp_ScreenId < LK_SURFACE_FIRST_STRIP || vp_ScreenId > LK_SURFACE_LAST_STRIP))
    return nullptr;
  return dsc0_Buffer(vp_ScreenId, pp_Width, pp_Height);
}

void dsc0_FillBox(s16 x, s16 y, s16 w, s16 h, u16 color, u8 rop, u8 ScreenId) {
  int bw, bh;
  u16* pl_Buf = lk_Surface(ScreenId, &bw, &bh);
  if (pl_Buf == nullptr || w <= 0 || h <= 0) return;
  // Kept inside the surface.
  const int x0 = std::max<int>(x, 0), y0 = std::max<int>(y, 0);
  // Right and bottom edges are exclusive: x = -5 with w = 20 fills columns 0 to 14. The sums are
  // made in int, so x + w can't wrap at the s16 limit.
  const int x1 = std::min(x + w, bw), y1 = std::min(y + h, bh);
  for (int r = y0; r < y1; ++r) {
    u16* p = pl_Buf + r * bw;
    // Rop 3 swaps against the fill colour: pixels that already have it turn white, all others take
    // it. A second fill doesn't restore the picture, as everything that took the colour then turns
    // white.
    if (rop == 3) {
      for (int c = x0; c < x1; ++c) p[c] = p[c] == color ? u16{DSC0_WHITE} : color;
    } else {
      // A box wholly right or left of the surface has x1 below x0; the max turns that into an
      // empty range instead of a reversed one.
      std::fill(p + x0, p + std::max(x0, x1), color);
    }
  }
}

// Copies a box to the same position in another frame, cut at the right and bottom screen edges.
// Ids above the background frame and a copy onto itself do nothing.
void CopyMemToMem(Position_t Pos, u8 SRC_MEM, u8 DST_MEM) {
  const u16* pl_Src = SRC_MEM <= LK_BACKGROUND_FRAME ? dsc0_ScreenBuffer(SRC_MEM) : nullptr;
  u16* pl_Dst = DST_MEM <= LK_BACKGROUND_FRAME ? dsc0_ScreenBuffer(DST_MEM) : nullptr;
  if (pl_Src == nullptr || pl_Dst == nullptr || pl_Src == pl_Dst) return;
  const int x1 = std::min(Pos.x + Pos.w, int{DSC0_SCREEN_W});
  const int y1 = std::min(Pos.y + Pos.h, int{DSC0_SCREEN_H});
  for (int r = Pos.y; r < y1; ++r) {
    // Nothing is left of the row after the cut; std::copy must not get a start behind its end.
    if (Pos.x >= x1) break;
    std::copy(pl_Src + r * DSC0_SCREEN_W + Pos.x, pl_Src + r * DSC0_SCREEN_W + x1,
              pl_Dst + r * DSC0_SCREEN_W + Pos.x);
  }
}

// ---------------------------------------------------------------- rectangles

PT _PT(s32 x, s32 y) { return PT{x, y}; }

// All four edges belong to the rectangle, so left 0 and right 9 span ten columns. The +1 and -1
// steps in the functions below rest on this.
int _PtInRect(const rect_t* rc, PT pt) {
  return rc->left <= pt.x && pt.x <= rc->right && rc->top <= pt.y && pt.y <= rc->bottom;
}

namespace {
int CornerIn(const rect_t* R, const rect_t* Q) {
  return _PtInRect(R, _PT(Q->left, Q->top)) || _PtInRect(R, _PT(Q->right, Q->top)) ||
         _PtInRect(R, _PT(Q->left, Q->bottom)) || _PtInRect(R, _PT(Q->right, Q->bottom));
}
// True for ranges that overlap or lie side by side: 0..9 and 10..19 touch, 0..9 and 11..19 don't.
bool Touch(s32 a0, s32 a1, s32 b0, s32 b1) { return (a0 <= b1 && b0 <= a1) || b0 == a1 + 1 || a0 == b1 + 1; }
}  // namespace

// True when R2 lies wholly in R1; equal rectangles contain each other.
int _RcInRc(const rect_t* R1, const rect_t* R2) {
  return _PtInRect(R1, _PT(R2->left, R2->top)) && _PtInRect(R1, _PT(R2->right, R2->top)) &&
         _PtInRect(R1, _PT(R2->left, R2->bottom)) && _PtInRect(R1, _PT(R2->right, R2->bottom));
}

// Corner tests alone miss a cross, where a tall box runs through a wide one and neither holds a
// corner of the other. The four points pair A's sides with B's top and bottom, and in a cross they
// lie in both.
int _RcOutRc(const rect_t* R1, const rect_t* R2) {
  if (CornerIn(R1, R2) || CornerIn(R2, R1)) return 0;
  const rect_t* A = R1->top < R2->top ? R1 : R2;
  const rect_t* B = A == R1 ? R2 : R1;
  const PT al_Pts[4] = {_PT(A->left, B->top), _PT(A->right, B->top), _PT(A->left, B->bottom),
                        _PT(A->right, B->bottom)};
  for (const PT& p : al_Pts) {
    if (_PtInRect(A, p) && _PtInRect(B, p)) return 0;
  }
  return 1;
}

// Allows a merge only when the union is itself a rectangle: same columns with touching rows, or
// same rows with touching columns.
int _IsEnableMerge(const rect_t* r1, const rect_t* r2) {
  if (r1->left == r2->left && r1->right == r2->right) return Touch(r1->top, r1->bottom, r2->top, r2->bottom);
  if (r1->top == r2->top && r1->bottom == r2->bottom) return Touch(r1->left, r1->right, r2->left, r2->right);
  return 0;
}

void MergeRect(rect_t* out, const rect_t* r1, const rect_t* r2) {
  *out = rect_t{std::min(r1->left, r2->left), std::min(r1->top, r2->top), std::max(r1->right, r2->right),
                std::max(r1->bottom, r2->bottom)};
}

// Rewrites two rectangles as a list without overlap and sets nb to its length. Lst needs room for
// three: 0,0..9,9 with 5,5..14,14 gives 0,0..9,4, then 0,5..14,9, then 5,10..14,14.
void RectMake(rect_t* Lst, int* nb, const rect_t* Rc1, const rect_t* Rc2) {
  if (_RcInRc(Rc1, Rc2) || _RcInRc(Rc2, Rc1)) {
    Lst[0] = _RcInRc(Rc1, Rc2) ? *Rc1 : *Rc2;
    *nb = 1;
    return;
  }
  if (_RcOutRc(Rc1, Rc2)) {
    if (_IsEnableMerge(Rc1, Rc2)) {
      MergeRect(&Lst[0], Rc1, Rc2);
      *nb = 1;
    } else {
      Lst[0] = *Rc1, Lst[1] = *Rc2;
      *nb = 2;
    }
    return;
  }
  const rect_t* A = Rc1->top < Rc2->top ? Rc1 : Rc2;
  const rect_t* B = A == Rc1 ? Rc2 : Rc1;
  rect_t al_Band[3];
  int n = 0;
  // The rows of A above B; with equal tops there are none, and the shared band comes first.
  if (A->top < B->top) al_Band[n++] = rect_t{A->left, A->top, A->right, B->top - 1};
  // In the rows both cover, their columns overlap, so the span from the leftmost to the rightmost
  // edge adds no foreign pixels.
  al_Band[n++] = rect_t{std::min(A->left, B->left), B->top, std::max(A->right, B->right),
                        std::min(A->bottom, B->bottom)};
  // The rest below belongs to whichever reaches further down; equal bottoms leave no third band.
  if (A->bottom > B->bottom) {
    al_Band[n++] = rect_t{A->left, B->bottom + 1, A->right, A->bottom};
  } else if (B->bottom > A->bottom) {
    al_Band[n++] = rect_t{B->left, A->bottom + 1, B->right, B->bottom};
  }
  int k = 0;
  Lst[k] = al_Band[0];
  // Joins neighbouring bands with the same columns: 0,0..9,9 with 2,5..9,14 makes three bands, but
  // the first two merge to 0,0..9,9 and two remain.
  for (int i = 1; i < n; ++i) {
    if (_IsEnableMerge(&Lst[k], &al_Band[i])) {
      // Output and first input may be the same rectangle, because MergeRect builds the whole
      // result before assigning it.
      MergeRect(&Lst[k], &Lst[k], &al_Band[i]);
    } else {
      Lst[++k] = al_Band[i];
    }
  }
  *nb = k + 1;
}

void SubstractRect(rect_t*, const rect_t*, const rect_t*) {}
