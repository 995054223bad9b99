#include "Platform.Align.h"

#include <algorithm>

#include "Platform.Control.h"

namespace Platform::Controls {

using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;

void AnchorChildren(const std::vector<TControl*>& Children, int ClientWidth, int ClientHeight, TAnchorState& State) {
    const bool WidthChanged = State.LastClientWidth >= 0 && ClientWidth != State.LastClientWidth;
    const bool HeightChanged = State.LastClientHeight >= 0 && ClientHeight != State.LastClientHeight;
    if (WidthChanged || HeightChanged) {
        // A copy: moving one child may change the list.
        for (TControl* C : std::vector<TControl*>(Children)) {
            const TControl::TAnchorRules Rules = C->AnchorRules();
            const TAnchors Anchors = C->Anchors();
            if ((C->Align() != TAlign::alNone && C->Align() != TAlign::alCustom) || !Rules.Valid ||
                Anchors == AnchorAlign)
                continue;
            int L = C->Left(), T = C->Top(), W = C->Width(), H = C->Height();
            const bool AL = Anchors.Contains(TAnchorKind::akLeft);
            const bool AR = Anchors.Contains(TAnchorKind::akRight);
            const bool AT = Anchors.Contains(TAnchorKind::akTop);
            const bool AB = Anchors.Contains(TAnchorKind::akBottom);
            if (WidthChanged) {
                if (AR && AL)
                    W = ClientWidth - L - Rules.Right;
                else if (AR)
                    L = ClientWidth - Rules.Right - W;
                else if (!AL && State.LastClientWidth > 0)
                    L = MulDiv(L + W / 2, ClientWidth, State.LastClientWidth) - W / 2;
            }
            if (HeightChanged) {
                if (AB && AT)
                    H = ClientHeight - T - Rules.Bottom;
                else if (AB)
                    T = ClientHeight - Rules.Bottom - H;
                else if (!AT && State.LastClientHeight > 0)
                    T = MulDiv(T + H / 2, ClientHeight, State.LastClientHeight) - H / 2;
            }
            C->SetBounds(L, T, std::max(0, W), std::max(0, H));
        }
    }
    State.LastClientWidth = ClientWidth;
    State.LastClientHeight = ClientHeight;
}

namespace {

// Where a child of a kind stands in the order of its kind: the position of the space it takes (its margins
// included), from the edge the kind grows from.
int KindOrder(const TControl* C, TAlign Kind) {
    const TMargins* M = C->AlignWithMargins() ? C->Margins() : nullptr;
    switch (Kind) {
        case TAlign::alTop:
            return C->Top() - (M ? M->Top() : 0);
        case TAlign::alBottom:
            return -(C->Top() + C->Height() + (M ? M->Bottom() : 0));
        case TAlign::alLeft:
            return C->Left() - (M ? M->Left() : 0);
        case TAlign::alRight:
            return -(C->Left() + C->Width() + (M ? M->Right() : 0));
        default:
            return 0;
    }
}

void AlignKind(const std::vector<TControl*>& Children,
               TAlign Kind,
               TRect& Rect,
               const TWinControl* Parent,
               const TCustomAlignPosition& Custom) {
    std::vector<TControl*> List;
    for (TControl* C : Children)
        if (C->Align() == Kind && (C->Visible() || C->IsDesigning()))
            List.push_back(C);
    if (List.empty())
        return;
    std::stable_sort(List.begin(), List.end(),
                     [Kind](const TControl* A, const TControl* B) { return KindOrder(A, Kind) < KindOrder(B, Kind); });
    for (TControl* C : List) {
        if (C->Parent() != Parent)
            continue;  // a handler took it elsewhere meanwhile
        const TMargins* M = C->AlignWithMargins() ? C->Margins() : nullptr;
        const int ML = M ? M->Left() : 0;
        const int MT = M ? M->Top() : 0;
        const int MR = M ? M->Right() : 0;
        const int MB = M ? M->Bottom() : 0;
        const int AvailW = std::max(0, RectWidth(Rect) - ML - MR);
        const int AvailH = std::max(0, RectHeight(Rect) - MT - MB);
        int L = C->Left(), T = C->Top(), W = C->Width(), H = C->Height();
        switch (Kind) {
            case TAlign::alTop:
                L = Rect.left + ML;
                T = Rect.top + MT;
                W = AvailW;
                break;
            case TAlign::alBottom:
                L = Rect.left + ML;
                T = Rect.bottom - MB - H;
                W = AvailW;
                break;
            case TAlign::alLeft:
                L = Rect.left + ML;
                T = Rect.top + MT;
                H = AvailH;
                break;
            case TAlign::alRight:
                L = Rect.right - MR - W;
                T = Rect.top + MT;
                H = AvailH;
                break;
            case TAlign::alClient:
                L = Rect.left + ML;
                T = Rect.top + MT;
                W = AvailW;
                H = AvailH;
                break;
            case TAlign::alCustom:
                if (Custom)
                    Custom(C, L, T, W, H, Rect);
                break;
            default:
                break;
        }
        C->SetBounds(L, T, W, H);
        // The constraints may have given the control another size: the far edges follow what it got.
        if (Kind == TAlign::alBottom && C->Height() != H)
            C->SetBounds(C->Left(), Rect.bottom - MB - C->Height(), C->Width(), C->Height());
        if (Kind == TAlign::alRight && C->Width() != W)
            C->SetBounds(Rect.right - MR - C->Width(), C->Top(), C->Width(), C->Height());
        switch (Kind) {
            case TAlign::alTop:
                Rect.top = C->Top() + C->Height() + MB;
                break;
            case TAlign::alBottom:
                Rect.bottom = C->Top() - MT;
                break;
            case TAlign::alLeft:
                Rect.left = C->Left() + C->Width() + MR;
                break;
            case TAlign::alRight:
                Rect.right = C->Left() - ML;
                break;
            default:
                break;
        }
    }
}

}  // namespace

void AlignChildren(const std::vector<TControl*>& Children,
                   TRect& Rect,
                   const TWinControl* Parent,
                   const TCustomAlignPosition& Custom) {
    for (TAlign Kind :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient, TAlign::alCustom})
        AlignKind(Children, Kind, Rect, Parent, Custom);
}

}  // namespace Platform::Controls
