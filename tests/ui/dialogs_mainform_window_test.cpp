// The uninstaller's message box (help and fatal error) on the framework's modal dialog: over the application's main
// form while that is visible, standing alone otherwise (also when another form is active), with the title, text and
// buttons asked for. A program of its own: the main form stays the application's for the rest of the process.
// test-needs: window
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "InstallerShared.h"
#include "MessagePump.h"
#include "Orvex.Button.h"
#include "Orvex.Dialogs.h"
#include "Orvex.Forms.h"
#include "Orvex.ThemeManager.h"
#include "Platform.Forms.h"

using namespace Orvex::Dialogs;
using Orvex::Forms::FXForm;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXDarkSetting;
using Platform::Forms::Application;
using TestSupport::PumpFor;
using TestSupport::PumpUntil;
namespace UI = Platform::UITypes;

namespace {

void Press(WORD Key) {
    HWND Target = GetFocus();
    ASSERT_NE(Target, nullptr) << "no window has the focus";
    PostMessageW(Target, WM_KEYDOWN, Key, 1);
    PostMessageW(Target, WM_KEYUP, Key, LPARAM(0xC0000001));
    PumpFor(60);
}

struct Seen {
    Platform::Forms::TCustomForm* Parent = nullptr;
    std::wstring Title, Text;
    std::vector<std::wstring> Buttons;
    bool MainDimmed = false;
};

TEST(ProgramDialog, OverTheVisibleMainFormElseStandingAlone) {
    Application().Initialize();
    ThemeManager().SetDarkThemeMode(FXDarkSetting::ForceLight);
    auto* Main = Application().CreateForm<FXForm>();
    Main->SetBounds(100, 100, 600, 400);
    auto* Other = new FXForm(nullptr);
    Other->AfterConstruction();
    Other->SetBounds(300, 200, 400, 300);
    Other->Show();
    ASSERT_TRUE(PumpUntil([&] { return Platform::Forms::Screen().ActiveForm() == Other; }));

    std::vector<std::vector<WORD>> Keys;
    std::vector<Seen> Dialogs;
    SetDialogShownHook([&](FXBaseDialog& Dialog) {
        auto& Modal = static_cast<FXModalDialog&>(Dialog);
        Seen Item;
        Item.Parent = Dialog.ActualParent();
        Item.Title = Modal.Title();
        Item.Text = Modal.Text();
        for (int I = 0; I < Modal.ButtonCount(); ++I)
            Item.Buttons.push_back(Modal.ButtonControl(I)->Text());
        Item.MainDimmed = Main->SmokeEffect();
        Dialogs.push_back(Item);
        for (WORD Key : Keys[Dialogs.size() - 1])
            Press(Key);
        if (!PumpUntil([&] { return Dialog.Form()->ModalResult() != UI::mrNone; }, 1000)) {
            ADD_FAILURE() << "the dialog stayed open";
            Dialog.Form()->SetModalResult(UI::mrCancel);
        }
    });

    // The main form exists but is hidden: no parent, although another form is active.
    Keys = {{VK_RETURN}, {VK_TAB, VK_RETURN}};
    EXPECT_EQ(InstallerShared::ShowDialog(L"Help", L"Avalabile Parameters:\r\r-help", {TMsgDlgBtn::mbOK}), UI::mrOk);
    Main->Show();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(Main->Handle()) != FALSE; }));
    EXPECT_EQ(InstallerShared::ShowDialog(L"Error", L"It failed.", {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}), UI::mrNo);
    SetDialogShownHook({});

    ASSERT_EQ(Dialogs.size(), 2u);
    EXPECT_EQ(Dialogs[0].Parent, nullptr);
    EXPECT_EQ(Dialogs[0].Title, L"Help");
    EXPECT_EQ(Dialogs[0].Text, L"Avalabile Parameters:\r\r-help");
    EXPECT_EQ(Dialogs[0].Buttons, std::vector<std::wstring>{L"Ok"});
    EXPECT_EQ(Dialogs[1].Parent, Main);
    EXPECT_TRUE(Dialogs[1].MainDimmed);
    EXPECT_EQ(Dialogs[1].Buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
    EXPECT_FALSE(Main->SmokeEffect());
    delete Other;
    PumpFor(50);
}

}  // namespace
