// The dialogs without a window: the platform button set's captions and results, the icon of each kind, the button
// list, the width of measured buttons, the content size that title, text, buttons and icon ask for, and the
// program's message box where no window can be made (this program runs without a desktop).
#include <gtest/gtest.h>

#include <string>

#include "InstallerShared.h"
#include "Orvex.Dialogs.h"
#include "Orvex.Graphics.h"
#include "Platform.Classes.h"
#include "Platform.Forms.h"
#include "Platform.Graphics.h"

using namespace Orvex::Dialogs;
using Orvex::Types::FXStandardIconType;
namespace UI = Platform::UITypes;

namespace {

TEST(DialogTables, EachButtonOfThePlatformSetHasItsCaptionAndModalResult) {
    struct Row {
        TMsgDlgBtn Button;
        const wchar_t* Label;
        UI::TModalResult Result;
    };
    const Row Rows[] = {
        {TMsgDlgBtn::mbYes, L"Yes", UI::mrYes},
        {TMsgDlgBtn::mbNo, L"No", UI::mrNo},
        {TMsgDlgBtn::mbOK, L"Ok", UI::mrOk},
        {TMsgDlgBtn::mbCancel, L"Cancel", UI::mrCancel},
        {TMsgDlgBtn::mbAbort, L"Abort", UI::mrAbort},
        {TMsgDlgBtn::mbRetry, L"Retry", UI::mrRetry},
        {TMsgDlgBtn::mbIgnore, L"Ignore", UI::mrIgnore},
        {TMsgDlgBtn::mbAll, L"All", UI::mrAll},
        {TMsgDlgBtn::mbNoToAll, L"No to All", UI::mrNoToAll},
        {TMsgDlgBtn::mbYesToAll, L"Yes to All", UI::mrYesToAll},
        {TMsgDlgBtn::mbHelp, L"Help", UI::mrHelp},
        {TMsgDlgBtn::mbClose, L"Close", UI::mrClose},
    };
    for (const Row& R : Rows) {
        const int Ordinal = int(R.Button);
        EXPECT_EQ(DefaultButtonLabels()[size_t(Ordinal)], R.Label);
        EXPECT_EQ(ModalResultOfButtonTag(Ordinal), R.Result) << Ordinal;
    }
    EXPECT_EQ(ModalResultOfButtonTag(-1), UI::mrNone);
    EXPECT_EQ(ModalResultOfButtonTag(12), UI::mrNone);

    EXPECT_EQ(StandardIconOfKind(FXDialogKind::None), FXStandardIconType::None);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Information), FXStandardIconType::Information);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Error), FXStandardIconType::Error);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Question), FXStandardIconType::Question);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Success), FXStandardIconType::Checkmark);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Warning), FXStandardIconType::Warning);
    EXPECT_EQ(StandardIconOfKind(FXDialogKind::Star), FXStandardIconType::Star);
}

TEST(DialogDefaults, WhatANewDialogStartsWith) {
    FXModalDialog Modal;
    EXPECT_EQ(Modal.Parent(), nullptr);
    EXPECT_EQ(Modal.Flags(), (FXDialogFlags{FXDialogFlag::ParentCenter, FXDialogFlag::ParentSmoke,
                                            FXDialogFlag::MoveParent, FXDialogFlag::GetParentActive}));
    EXPECT_EQ(Modal.ContentPadding().cx, 20);
    EXPECT_EQ(Modal.ContentPadding().cy, 5);
    EXPECT_FALSE(Modal.TitlebarIcon());
    EXPECT_FALSE(Modal.TitlebarClose());
    EXPECT_EQ(Modal.Buttons(), TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_TRUE(Modal.ButtonsHighlighted().Empty());
    EXPECT_EQ(Modal.ButtonAlignment(), Orvex::Types::TLayout::Ending);
    EXPECT_EQ(Modal.TextFont().Name(), L"Segoe UI");
    EXPECT_EQ(Modal.TextFont().Size(), 11);
    EXPECT_EQ(Modal.TitleFont().Name(), L"Segoe UI Bold");
    EXPECT_EQ(Modal.TitleFont().Size(), 14);
    FXIconDialog Icon;
    EXPECT_EQ(Icon.Kind(), FXDialogKind::Information);
    EXPECT_EQ(Icon.IconSize(), 50);
    EXPECT_EQ(Icon.ButtonDefault(), -1);
    EXPECT_EQ(Icon.ButtonCancel(), -1);
    EXPECT_EQ(Icon.ClickedButton(), -1);
}

TEST(DialogButtons, AddedRemovedReplacedAndReadBackAsCopies) {
    FXIconDialog Dialog;
    Dialog.AddButton(L"One", L"", true, 10);
    Dialog.AddButton(L"Two", L"\uE8C8", false, 20);
    Dialog.AddButton(L"Three", L"", false, 30);
    Dialog.RemoveButton(1);
    Dialog.RemoveButton(5);  // outside: nothing
    Dialog.RemoveButton(-1);
    ASSERT_EQ(Dialog.ButtonCount(), 2);
    FXDialogButtonInfo Copy = Dialog.GetButton(1);
    EXPECT_EQ(Copy.Text, L"Three");
    EXPECT_EQ(Copy.Tag, 30);
    Copy.Text = L"Changed";
    EXPECT_EQ(Dialog.GetButton(1).Text, L"Three");
    Dialog.SetButton(1, Copy);
    EXPECT_EQ(Dialog.GetButton(1).Text, L"Changed");
    EXPECT_THROW(Dialog.GetButton(2), Platform::Classes::EListError);
    EXPECT_THROW(Dialog.SetButton(-1, Copy), Platform::Classes::EListError);
    Dialog.ClearButtons();
    EXPECT_EQ(Dialog.ButtonCount(), 0);
}

TEST(DialogButtons, MeasuredButtonsAreAtLeastTheButtonWidthAndMakeRoomForTheirIcon) {
    FXIconDialog Dialog;
    Dialog.AddButton(L"Ok", L"", false, 0);
    Dialog.AddButton(L"Remove everything that is left of the program", L"", false, 0);
    Dialog.AddButton(L"Remove everything that is left of the program", L"\uE74D", false, 0);
    EXPECT_EQ(Dialog.MeasureButton(0), Dialog.ButtonWidth());
    const int Plain = Dialog.MeasureButton(1);
    EXPECT_GT(Plain, Dialog.ButtonWidth());
    EXPECT_GT(Dialog.MeasureButton(2), Plain + 5);  // the icon's room besides the 20 of padding

    // Fixed width: (width + spacing) for each, plus one spacing; measured: (measure + spacing) for each.
    EXPECT_EQ(Dialog.GetButtonsWidth(), 3 * (110 + 10) + 10);
    Dialog.SetButtonDynamicSizing(true);
    EXPECT_EQ(Dialog.GetButtonsWidth(),
              Dialog.MeasureButton(0) + Dialog.MeasureButton(1) + Dialog.MeasureButton(2) + 3 * 10);
}

// Width of the text column and height of a dialog with this title and text and one button, no icon.
SIZE ContentOf(const std::wstring& Title, const std::wstring& Text) {
    FXIconDialog Dialog;
    Dialog.SetKind(FXDialogKind::None);
    Dialog.AddButton(L"Ok", L"", true, 0);
    Dialog.SetTitle(Title);
    Dialog.SetText(Text);
    return Dialog.ContentSize();
}

int LineHeightOf(const Platform::Graphics::TFont& Font) {
    Platform::Graphics::TBitmap Scratch(1, 1);
    Scratch.Canvas().Font().Assign(&Font);
    return Scratch.Canvas().TextHeight(L"Abc.");
}

TEST(DialogContentSize, NeverBelow400WiderInStepsOf50ForLongTextsAndAtMost1000) {
    std::wstring Sentence = L"Every file of the installation is removed, and the settings with them. ";
    std::wstring Long;
    for (int I = 0; I < 6; ++I)
        Long += Sentence;
    std::wstring VeryLong;
    for (int I = 0; I < 80; ++I)
        VeryLong += Sentence;

    FXIconDialog Fonts;
    const int TitleLine = LineHeightOf(Fonts.TitleFont());
    const int TextLine = LineHeightOf(Fonts.TextFont());
    const int Buttons = 2 * 10 + 35;

    const SIZE Empty = ContentOf(L"", L"");
    EXPECT_EQ(Empty.cx, 400);
    EXPECT_EQ(Empty.cy, Buttons);

    const SIZE Short = ContentOf(L"Done", L"Removed.");
    EXPECT_EQ(Short.cx, 400);
    EXPECT_EQ(Short.cy, Buttons + TitleLine + 8 + TextLine + 25);

    const SIZE Wide = ContentOf(L"Done", Long);
    EXPECT_GT(Wide.cx, 400);
    EXPECT_LT(Wide.cx, 1000);
    EXPECT_EQ((Wide.cx - 400) % 50, 0);
    const int TextHeight = int(Wide.cy) - Buttons - TitleLine - 8 - 25;
    EXPECT_EQ(TextHeight % TextLine, 0);
    EXPECT_LE(TextHeight, Wide.cx / 3);  // no taller than a third of the width

    const SIZE Widest = ContentOf(L"Done", VeryLong);
    EXPECT_EQ(Widest.cx, 1000);
    EXPECT_GT(Widest.cy - Buttons, 1000 / 3);

    // A title wider than the dialog widens it, up to the same limit.
    const SIZE LongTitle = ContentOf(std::wstring(60, L'W'), L"");
    EXPECT_GT(LongTitle.cx, 400);
    EXPECT_EQ(ContentOf(std::wstring(400, L'W'), L"").cx, 1000);
}

TEST(DialogContentSize, TheIconTakesAColumnAndAMinimumHeightAndManyButtonsWidenTheDialog) {
    std::wstring Long;
    for (int I = 0; I < 8; ++I)
        Long += L"The folder is still in use by another program. ";
    FXIconDialog Dialog;
    Dialog.AddButton(L"Ok", L"", true, 0);
    auto SizeOf = [&](FXDialogKind Kind, const std::wstring& Text) {
        Dialog.SetKind(Kind);
        Dialog.SetText(Text);
        return Dialog.ContentSize();
    };
    // Alone, the icon needs its own height; beside a text wider than the narrowest dialog, its own column.
    const SIZE Bare = SizeOf(FXDialogKind::None, L"");
    const SIZE BareIcon = SizeOf(FXDialogKind::Warning, L"");
    EXPECT_EQ(BareIcon.cx, Bare.cx);
    EXPECT_EQ(BareIcon.cy, Bare.cy + 50 + 10);
    const SIZE Text = SizeOf(FXDialogKind::None, Long);
    const SIZE TextIcon = SizeOf(FXDialogKind::Warning, Long);
    ASSERT_GT(Text.cx, 400);
    EXPECT_EQ(TextIcon.cx, Text.cx + 50 + 10);
    EXPECT_EQ(TextIcon.cy, Text.cy);

    FXIconDialog Many;
    Many.SetKind(FXDialogKind::None);
    for (int I = 0; I < 5; ++I)
        Many.AddButton(L"Choice", L"", false, I);
    EXPECT_EQ(Many.ContentSize().cx, 5 * (110 + 10) + 10);
}

// Started where there is no desktop (a service, a session without one): the message cannot be shown, and the caller
// hears that nobody answered instead of an error, so that a fatal-error exit keeps its own exit code.
TEST(ProgramDialog, WithoutADesktopNobodyAnswersAndNothingIsThrown) {
    Platform::Forms::Application().Initialize();
    SetDialogShownHook([](FXBaseDialog& Dialog) {
        ADD_FAILURE() << "a dialog window opened";
        Dialog.Form()->SetModalResult(UI::mrCancel);
    });
    UI::TModalResult Result = UI::mrOk;
    EXPECT_NO_THROW(Result = InstallerShared::ShowDialog(L"Error", L"Nothing is installed.", {TMsgDlgBtn::mbOK}));
    EXPECT_EQ(Result, UI::mrNone);
    SetDialogShownHook({});
}

}  // namespace
