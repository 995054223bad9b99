#pragma once
// The alignment pass of a container, as free routines over a list of children: anchored children follow a change
// of the client size, aligned children are placed side by side within the alignment rectangle. A windowed control
// runs them on its own children (TWinControl::AlignControls); they need neither a window nor a parent.

#include <functional>
#include <vector>

#include "Platform.ControlTypes.h"

namespace Platform::Controls {

class TControl;
class TWinControl;

// The client size of the previous pass, against which anchored children measure a change (-1: no pass yet).
struct TAnchorState {
    int LastClientWidth = -1;
    int LastClientHeight = -1;
};

// Children that are not aligned (or aligned alCustom) and anchored other than left and top keep, when ClientWidth
// or ClientHeight differ from the previous pass: their distance to an anchored right or bottom edge (stretching
// when the opposite side is anchored too), or, with neither side of an axis anchored, their centre's share of the
// client size. Distances are those the children last measured (TControl::AnchorRules). State takes the new size.
void AnchorChildren(const std::vector<TControl*>& Children, int ClientWidth, int ClientHeight, TAnchorState& State);

// Places the custom-aligned Control: its proposed bounds in, its bounds out; AlignRect is the area left.
using TCustomAlignPosition =
    std::function<void(TControl* Control, int& NewLeft, int& NewTop, int& NewWidth, int& NewHeight, TRect& AlignRect)>;

// Places the aligned children within Rect, kind by kind: alTop, alBottom, alLeft, alRight, alClient, alCustom.
// Within a kind by position (top edges for alTop, bottom edges from the bottom up for alBottom, ...; the outer edge
// of the margins for a child aligned with margins), equal positions in list order. Hidden children take no space
// (while designing they do). Each placed child takes its strip off Rect, so Rect ends as the area left over; a
// child that its constraints keep from the size it is given keeps its far edge at the side it is aligned to.
//
// Children is read again for every kind (it may be the parent's live list); a child whose parent is no longer
// Parent (a handler moved it meanwhile) is left out. Custom places alCustom children (none: they stay as they are).
void AlignChildren(const std::vector<TControl*>& Children,
                   TRect& Rect,
                   const TWinControl* Parent,
                   const TCustomAlignPosition& Custom = nullptr);

}  // namespace Platform::Controls
