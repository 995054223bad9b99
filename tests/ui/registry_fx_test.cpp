// The UI framework's registry class: only the five long hive names select a hive, a missing key or value is an
// answer and never a message, and real errors go to the message box (a hook here) with the fixed texts.
// Everything happens below HKCU\Software\TavTests\FXRegistry.<test>, deleted before and after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "Orvex.Registry.h"

using Orvex::Registry::AccessDeniedText;
using Orvex::Registry::FXQuickReg;
using Orvex::Registry::FXRegistry;
using Orvex::Registry::KeyNoExistText;
using Orvex::Registry::ReadErrorText;
using Orvex::Registry::TRegDataType;
using Orvex::Registry::TRegistryError;

namespace {

// RegDeleteTreeW with a null subkey empties the opened key but leaves the key itself, so that is
// deleted by name afterwards, once the handle is closed. A key that is not there is passed over,
// which lets SetUp call this on a first run.
void DeleteWholeKey(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyW(root, path.c_str());
    }
}

// Asks Windows directly, so the results of FXRegistry are not checked with its own code. Any
// failure to open counts as missing.
bool RawKeyExists(HKEY root, const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Widens char by char, which is right for ASCII only. That is enough for the names of the tests
// here.
std::wstring Widen(const char* text) {
    return std::wstring(text, text + std::strlen(text));
}

// Gives each test its own key, named after it, and an open handle to that key. Messages of the
// registry class are collected in a list instead of being shown, so a test can also check that
// there were none.
class FXRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Base =
            L"Software\\TavTests\\FXRegistry." + Widen(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Loc = L"HKEY_CURRENT_USER\\" + Base;
        // Clears what an interrupted earlier run may have left, since values found there would
        // change the results.
        DeleteWholeKey(HKEY_CURRENT_USER, Base);
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, Base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr),
            ERROR_SUCCESS);
        // The hook holds a pointer to this fixture, so TearDown has to take it out before the
        // fixture is destroyed.
        Orvex::Registry::SetRegistryMessageHook([this](const std::wstring& text) { Messages.push_back(text); });
    }
    void TearDown() override {
        Orvex::Registry::SetRegistryMessageHook(nullptr);
        // TearDown also runs when the assertion in SetUp failed, and then there may be no handle
        // to close.
        if (Key != nullptr)
            RegCloseKey(Key);
        DeleteWholeKey(HKEY_CURRENT_USER, Base);
    }

    // Creates missing parents along the way and leaves an existing key as it is. A failed
    // assertion here ends only this helper; the test goes on, marked as failed.
    void Make(const std::wstring& sub, DWORD options = REG_OPTION_NON_VOLATILE) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(Key, sub.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& value) {
        Make(sub);
        // The size is in bytes and includes the closing null: "value" takes (5 + 1) * 2 = 12.
        ASSERT_EQ(RegSetKeyValueW(Key, sub.c_str(), name.c_str(), REG_SZ, value.c_str(),
                                  DWORD((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    bool Has(const std::wstring& sub) { return RawKeyExists(Key, sub); }
    // Gives the full path with the hive name, as the registry class expects it, while Has and Make
    // take the part below the test key.
    std::wstring At(const std::wstring& sub) const { return Loc + L"\\" + sub; }

    std::wstring Base;  // below HKEY_CURRENT_USER
    std::wstring Loc;   // hive-qualified
    // Stays open for the whole test; Make, SetString and Has work relative to it.
    HKEY Key = nullptr;
    // One object serves the whole test and keeps its last error and hive settings between calls.
    FXRegistry Reg;
    // In order of arrival, so comparing the whole list also proves that nothing was reported
    // twice.
    std::vector<std::wstring> Messages;
};

// --- Paths -----------------------------------------------------------------------------------------------------

TEST_F(FXRegistryTest, OnlyTheFiveLongHiveNamesSelectAHive) {
    Make(L"Root");
    HKEY root = nullptr;
    ASSERT_EQ(RegOpenKeyExW(Key, L"Root", 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    // Without a default of its own, the unrecognised paths of this test would end up outside the
    // key that TearDown deletes.
    Reg.SetDefaultHive(root);  // a path without a recognised hive lands below Root

    struct TCase {
        std::wstring Path;
        std::wstring Lands;  // below the test key
    };
    // The names are matched exactly, including case, and so is the Computer prefix. A recognised
    // hive name is removed from the path, and a closing backslash is dropped. Anything else stays
    // part of the key: HKCU\Short becomes Root\HKCU\Short.
    const std::vector<TCase> cases = {
        {L"HKEY_CURRENT_USER\\" + Base + L"\\Long", L"Long"},
        {L"Computer\\HKEY_CURRENT_USER\\" + Base + L"\\Prefixed\\", L"Prefixed"},
        // A key named Computer below the hive is a key, not a second prefix.
        {L"HKEY_CURRENT_USER\\" + Base + L"\\Computer\\Kept", L"Computer\\Kept"},
        {L"HKCU\\Short", L"Root\\HKCU\\Short"},
        {L"HKEY_USER\\Alias", L"Root\\HKEY_USER\\Alias"},
        {L"hkey_current_user\\Lower", L"Root\\hkey_current_user\\Lower"},
        {L"computer\\HKEY_CURRENT_USER\\X", L"Root\\computer\\HKEY_CURRENT_USER\\X"},
        {L"Plain\\Key", L"Root\\Plain\\Key"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_TRUE(Reg.CreateKey(c.Path));
        EXPECT_TRUE(Has(c.Lands));
    }
    // Reg still holds this handle as its default hive, so no call that relies on it may follow.
    RegCloseKey(root);
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FXRegistryTest, EveryLongHiveNameReachesItsHive) {
    Reg.SetDefaultHive(Key);  // a name taken as a key would be looked for in the empty test key
    for (const wchar_t* path : {L"HKEY_LOCAL_MACHINE\\SOFTWARE", L"HKEY_CLASSES_ROOT\\CLSID", L"HKEY_USERS\\.DEFAULT",
                                L"HKEY_CURRENT_USER\\Software", L"Computer\\HKEY_LOCAL_MACHINE\\SYSTEM\\"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Reg.KeyExists(path));
    }
    // HKEY_CURRENT_CONFIG has no key that every system holds: one is made through the long name and looked for.
    const std::wstring config = L"Software\\TavTests.FXRegistry.Config";
    // This key lies outside the test's own key, where TearDown does not reach, so the test deletes
    // it itself.
    EXPECT_TRUE(Reg.CreateKey(L"HKEY_CURRENT_CONFIG\\" + config));
    EXPECT_TRUE(RawKeyExists(HKEY_CURRENT_CONFIG, config));
    EXPECT_TRUE(Reg.DeleteKey(L"HKEY_CURRENT_CONFIG\\" + config));
    EXPECT_FALSE(RawKeyExists(HKEY_CURRENT_CONFIG, config));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FXRegistryTest, ManualHiveTakesEveryPathBelowIt) {
    Reg.SetManualHive(Key);
    // Choosing a hive by hand also switches the recognition of hive names off, so the long name
    // below becomes an ordinary key.
    EXPECT_FALSE(Reg.AutomaticHive());
    EXPECT_TRUE(Reg.CreateKey(L"HKEY_CURRENT_USER\\Inner"));
    EXPECT_TRUE(Has(L"HKEY_CURRENT_USER\\Inner"));
}

TEST_F(FXRegistryTest, ValuesRoundTripThroughTheLongHivePath) {
    // The key has to exist first, because WriteValue does not create it.
    Make(L"V");
    Reg.WriteValue(At(L"V"), L"Text", L"hello");
    // The cast picks the integer overload; the type read back further down depends on it.
    Reg.WriteValue(At(L"V"), L"Number", int32_t(-42));
    Reg.WriteValue(At(L"V"), L"Flag", true);
    Reg.WriteValue(At(L"V"), L"Real", 2.5);
    EXPECT_EQ(Reg.GetStringValue(At(L"V"), L"Text"), L"hello");
    EXPECT_EQ(Reg.GetIntValue(At(L"V"), L"Number"), -42);
    EXPECT_TRUE(Reg.GetBooleanValue(At(L"V"), L"Flag"));
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(Reg.GetFloatValue(At(L"V"), L"Real"), 2.5);
    EXPECT_EQ(Reg.GetValueType(At(L"V"), L"Number"), TRegDataType::rdInteger);
    EXPECT_EQ(Reg.GetValueAsString(At(L"V"), L"Number"), L"-42");
    EXPECT_EQ(Reg.GetValueNames(At(L"V")).size(), 4u);
    EXPECT_EQ(Reg.LastError(), TRegistryError::reNone);
    EXPECT_TRUE(Messages.empty());
}

// --- Missing is not an error -----------------------------------------------------------------------------------

TEST_F(FXRegistryTest, MissingKeysAndValuesGiveTheFailureValueWithoutAMessage) {
    Make(L"Empty");
    // Three ways to be missing: the key is there without the value, the key is not there, and its
    // parent is not there either. All must give the same answers.
    for (const std::wstring& key : {At(L"Empty"), At(L"Nowhere"), At(L"Nowhere\\Deeper")}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Reg.GetIntValue(key, L"Missing"), 0);
        // The error is recorded even though no message appears, and it is the same one whether the
        // key or only the value is missing.
        EXPECT_EQ(Reg.LastError(), TRegistryError::reKeyNoExist);
        EXPECT_FALSE(Reg.GetBooleanValue(key, L"Missing"));
        EXPECT_EQ(Reg.GetFloatValue(key, L"Missing"), 0.0);
        EXPECT_EQ(Reg.GetCurrencyValue(key, L"Missing"), 0);
        EXPECT_EQ(Reg.GetStringValue(key, L"Missing"), L"");
        EXPECT_EQ(Reg.GetValueAsString(key, L"Missing"), L"");
        EXPECT_EQ(Reg.GetValueAsStringEx(key, L"Missing"), L"");
        EXPECT_EQ(Reg.GetValueType(key, L"Missing"), TRegDataType::rdUnknown);
        EXPECT_FALSE(Reg.GetValueExists(key, L"Missing"));
        EXPECT_FALSE(Reg.DeleteValue(key, L"Missing"));
        EXPECT_TRUE(Reg.GetValueNames(key).empty());
        EXPECT_TRUE(Reg.GetKeyNames(key).empty());
    }
    EXPECT_FALSE(Reg.KeyExists(At(L"Nowhere")));
    // Key operations on a key that is not there (or whose parent is not there) change nothing and say nothing;
    // a move or copy of one makes its destination empty.
    const std::pair<std::wstring, std::wstring> absent[] = {{At(L"Nowhere"), L"Nowhere(2)"},
                                                            {At(L"Nowhere\\Deeper"), L"Deeper(2)"}};
    for (const auto& [key, clone] : absent) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(Reg.DeleteKey(key));
        EXPECT_FALSE(Reg.RenameKey(key, L"Renamed"));
        EXPECT_EQ(Reg.CloneKey(key), clone);
        // Unlike the reads above, these key operations leave no error behind.
        EXPECT_EQ(Reg.LastError(), TRegistryError::reNone);
    }
    EXPECT_FALSE(Has(L"Nowhere(2)"));
    EXPECT_FALSE(Has(L"Renamed"));
    // The source carries the hive name, but the destination is given below the hive without it.
    EXPECT_TRUE(Reg.MoveKey(At(L"Nowhere"), Base + L"\\Moved", true));
    EXPECT_TRUE(Reg.CopyKey(At(L"Nowhere\\Deeper"), Base + L"\\Copied"));
    EXPECT_TRUE(Has(L"Moved"));
    EXPECT_TRUE(Has(L"Copied"));
    // The quick functions need no object and must give the same answers as the class.
    EXPECT_FALSE(FXQuickReg::RenameKey(At(L"Nowhere"), L"Renamed"));
    EXPECT_FALSE(FXQuickReg::DeleteKey(At(L"Nowhere")));
    EXPECT_FALSE(FXQuickReg::DeleteValue(At(L"Nowhere"), L"Missing"));
    EXPECT_FALSE(FXQuickReg::KeyExists(At(L"Nowhere")));
    EXPECT_EQ(FXQuickReg::GetStringValue(At(L"Nowhere"), L"Missing"), L"");
    EXPECT_FALSE(FXQuickReg::GetValueExists(At(L"Empty"), L"Missing"));
    EXPECT_TRUE(Messages.empty());
}

// --- Real errors -----------------------------------------------------------------------------------------------

TEST_F(FXRegistryTest, AValueOfAnotherTypeIsAReadError) {
    SetString(L"V", L"Text", L"not a number");
    EXPECT_EQ(Reg.GetIntValue(At(L"V"), L"Text"), 0);
    EXPECT_EQ(Reg.LastError(), TRegistryError::reReadError);
    // Exactly one message, although the read also returned its failure value of 0.
    EXPECT_EQ(Messages, std::vector<std::wstring>{ReadErrorText});

    // The next operation that succeeds clears the error.
    EXPECT_EQ(Reg.GetStringValue(At(L"V"), L"Text"), L"not a number");
    EXPECT_EQ(Reg.LastError(), TRegistryError::reNone);
}

TEST_F(FXRegistryTest, AWriteIntoAMissingKeyIsReportedAndCreatesNothing) {
    Reg.WriteValue(At(L"Absent"), L"Name", L"value");
    EXPECT_FALSE(Has(L"Absent"));
    EXPECT_EQ(Messages, std::vector<std::wstring>{AccessDeniedText});
    // Only the presence of an error is fixed here, not which one.
    EXPECT_NE(Reg.LastError(), TRegistryError::reNone);
}

TEST_F(FXRegistryTest, AKeyThatCannotBeCreatedIsReported) {
    // The system keeps no permanent key below a volatile one.
    Make(L"Volatile", REG_OPTION_VOLATILE);
    EXPECT_FALSE(Reg.CreateKey(At(L"Volatile\\Child")));
    EXPECT_FALSE(Has(L"Volatile\\Child"));
    EXPECT_EQ(Reg.LastError(), TRegistryError::reAccessDenied);
    EXPECT_EQ(Messages, std::vector<std::wstring>{AccessDeniedText});

    // Emptied so that the next comparison counts only the message of the quick function.
    Messages.clear();
    EXPECT_FALSE(FXQuickReg::CreateKey(At(L"Volatile\\Child")));
    EXPECT_EQ(Messages, std::vector<std::wstring>{AccessDeniedText});
}

TEST_F(FXRegistryTest, AFailedRenameIsReportedAsAMissingKey) {
    // The copy under the new name would have to be a permanent key below a volatile one.
    Make(L"Volatile", REG_OPTION_VOLATILE);
    Make(L"Volatile\\Old", REG_OPTION_VOLATILE);
    EXPECT_FALSE(Reg.RenameKey(At(L"Volatile\\Old"), L"New"));
    // The old key is still there after the failure, so a rename that cannot finish loses nothing.
    EXPECT_TRUE(Has(L"Volatile\\Old"));
    // The error is the one for a missing key, although the old key exists and it was the new one
    // that could not be made.
    EXPECT_EQ(Reg.LastError(), TRegistryError::reKeyNoExist);
    EXPECT_EQ(Messages, std::vector<std::wstring>{KeyNoExistText});
}

TEST_F(FXRegistryTest, WithErrorMessageOffErrorsAreOnlyRecorded) {
    SetString(L"V", L"Text", L"not a number");
    // Switches off only the messages. Return values and LastError stay as in the tests above, once
    // for a read and once for a write.
    Reg.SetErrorMessage(false);
    EXPECT_EQ(Reg.GetIntValue(At(L"V"), L"Text"), 0);
    EXPECT_EQ(Reg.LastError(), TRegistryError::reReadError);
    Reg.WriteValue(At(L"Absent"), L"Name", int32_t(1));
    EXPECT_NE(Reg.LastError(), TRegistryError::reNone);
    EXPECT_TRUE(Messages.empty());
}

// --- Keys ------------------------------------------------------------------------------------------------------

TEST_F(FXRegistryTest, QuickKeyOperationsWorkOnLongHivePaths) {
    EXPECT_TRUE(FXQuickReg::CreateKey(At(L"A\\B")));
    EXPECT_TRUE(FXQuickReg::KeyExists(At(L"A\\B")));
    // The new name is a bare name and not a path; the key stays under its parent.
    EXPECT_TRUE(FXQuickReg::RenameKey(At(L"A"), L"C"));
    // The subkey came along, so renaming covers the whole tree.
    EXPECT_TRUE(Has(L"C\\B"));
    EXPECT_FALSE(Has(L"A"));
    SetString(L"C", L"Name", L"value");
    EXPECT_TRUE(FXQuickReg::GetValueExists(At(L"C"), L"Name"));
    EXPECT_TRUE(FXQuickReg::DeleteValue(At(L"C"), L"Name"));
    EXPECT_TRUE(FXQuickReg::DeleteKey(At(L"C")));
    EXPECT_FALSE(Has(L"C"));
    EXPECT_TRUE(Messages.empty());
}

TEST_F(FXRegistryTest, CloneAndMoveCopyWholeKeys) {
    // Creates Src and Sub together, with a value only in the lower one, so copying just the top
    // level would be noticed.
    SetString(L"Src\\Sub", L"Name", L"value");
    // The clone sits beside the source, and the call returns its name, not its path.
    EXPECT_EQ(Reg.CloneKey(At(L"Src")), L"Src(2)");
    EXPECT_TRUE(Has(L"Src(2)\\Sub"));
    EXPECT_TRUE(Reg.MoveKey(At(L"Src"), Base + L"\\Dst", true));
    EXPECT_FALSE(Has(L"Src"));
    // Read at the new place, which shows that values in subkeys moved too.
    EXPECT_EQ(Reg.GetStringValue(At(L"Dst\\Sub"), L"Name"), L"value");
    EXPECT_TRUE(Messages.empty());
}

}  // namespace
