// Hive-qualified registry access: path resolution, typed values and the error policy, key copies and
// deletes. Everything happens below HKCU\Software\TavTests\<test>, deleted before and after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Tav.Registry.h"

using Tav::Registry::ERegistryException;
using Tav::Registry::TQuickReg;
using Tav::Registry::TRegDataType;
using Tav::Registry::TRegistryMode;
using Tav::Registry::TWinRegistry;

namespace {

struct TRawValue {
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

std::vector<BYTE> Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(p, p + size);
}

std::vector<BYTE> StringBytes(const std::wstring& text) {
    return Bytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

void DeleteWholeKey(HKEY root, const std::wstring& path, REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
        RegDeleteKeyExW(root, path.c_str(), view, 0);
    }
}

bool RawKeyExists(HKEY root, const std::wstring& path, REGSAM view = 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Each test gets its own key, reached both by a hive-qualified path (Loc) and by an open handle that can
// stand in for a hive (Key), so that a path resolved against the wrong hive lands somewhere harmless.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Base = std::wstring(L"Software\\TavTests\\Registry.") + Widen(info->name());
        Loc = L"HKEY_CURRENT_USER\\" + Base;
        DeleteWholeKey(HKEY_CURRENT_USER, Base);
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_CURRENT_USER, Base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &Key, nullptr),
            ERROR_SUCCESS);
    }
    void TearDown() override {
        if (Key != nullptr)
            RegCloseKey(Key);
        DeleteWholeKey(HKEY_CURRENT_USER, Base);
    }

    static std::wstring Widen(const char* text) { return std::wstring(text, text + std::strlen(text)); }

    void Make(const std::wstring& sub) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(Key, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void Set(const std::wstring& sub, const std::wstring& name, DWORD type, const std::vector<BYTE>& data) {
        Make(sub);
        ASSERT_EQ(RegSetKeyValueW(Key, sub.empty() ? nullptr : sub.c_str(), name.c_str(), type, data.data(),
                                  DWORD(data.size())),
                  ERROR_SUCCESS);
    }
    void SetString(const std::wstring& sub, const std::wstring& name, const std::wstring& value) {
        Set(sub, name, REG_SZ, StringBytes(value));
    }
    void SetDword(const std::wstring& sub, const std::wstring& name, DWORD value) {
        Set(sub, name, REG_DWORD, Bytes(&value, sizeof(value)));
    }
    bool Has(const std::wstring& sub) { return RawKeyExists(Key, sub); }
    // The value as stored; Type REG_NONE with no data when it is missing.
    TRawValue Raw(const std::wstring& sub, const std::wstring& name) {
        TRawValue value;
        DWORD size = 0;
        const wchar_t* subKey = sub.empty() ? nullptr : sub.c_str();
        if (RegGetValueW(Key, subKey, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.Type, nullptr, &size) !=
            ERROR_SUCCESS)
            return {};
        value.Data.resize(size);
        RegGetValueW(Key, subKey, name.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.Type, value.Data.data(), &size);
        value.Data.resize(size);
        return value;
    }
    std::wstring At(const std::wstring& sub) const { return Loc + L"\\" + sub; }

    std::wstring Base;  // below HKEY_CURRENT_USER
    std::wstring Loc;   // hive-qualified
    HKEY Key = nullptr;
    TWinRegistry Reg;
};

// --- Path resolution -------------------------------------------------------------------------------------------

TEST_F(RegistryTest, HiveNamesAndComputerPrefixSelectTheHive) {
    SetString(L"Target", L"Marker", L"here");
    // A path that lost its hive would be looked for below HKEY_LOCAL_MACHINE and not be found.
    Reg.SetDefaultHive(HKEY_LOCAL_MACHINE);
    const std::wstring tail = Base + L"\\Target";
    for (const std::wstring& path :
         {L"Computer\\HKEY_CURRENT_USER\\" + tail, L"HKEY_CURRENT_USER\\" + tail + L"\\", L"HKCU\\" + tail,
          L"hkcu\\" + tail, L"HKEY_USER\\" + tail, L"HkEy_CuRrEnT_uSeR\\" + tail, L"Computer\\hkcu\\" + tail + L"\\"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Reg.GetStringValue(path, L"Marker"), L"here");
    }
}

TEST_F(RegistryTest, MachineHiveFormsAllAddressTheSameKey) {
    Reg.SetDefaultHive(Key);  // a miss falls into the empty test key
    for (const wchar_t* path :
         {L"Computer\\HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet", L"HKLM\\SYSTEM\\CurrentControlSet\\",
          L"hklm\\SYSTEM\\CurrentControlSet", L"HKEY_MACHINE\\SYSTEM\\CurrentControlSet"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Reg.KeyExists(path));
    }
}

TEST_F(RegistryTest, PathsWithoutAKnownHiveAreTakenBelowTheDefaultHive) {
    SetString(L"Target", L"Marker", L"plain");
    SetString(L"computer\\HKLM\\X", L"Marker", L"lower-case computer");
    SetString(L"HKEY_NOWHERE\\Y", L"Marker", L"unknown hive name");
    Reg.SetDefaultHive(Key);
    EXPECT_EQ(Reg.GetStringValue(L"Target", L"Marker"), L"plain");
    EXPECT_EQ(Reg.GetStringValue(L"computer\\HKLM\\X", L"Marker"), L"lower-case computer");
    EXPECT_EQ(Reg.GetStringValue(L"HKEY_NOWHERE\\Y\\", L"Marker"), L"unknown hive name");
}

TEST_F(RegistryTest, ManualHiveTakesHiveNamesAsPlainKeys) {
    SetString(L"HKCU\\Software", L"Marker", L"manual");
    Reg.SetManualHive(Key);
    EXPECT_FALSE(Reg.AutomaticHive());
    EXPECT_EQ(Reg.ManualHive(), Key);
    EXPECT_EQ(Reg.GetStringValue(L"HKCU\\Software", L"Marker"), L"manual");
    EXPECT_EQ(Reg.GetStringValue(L"Computer\\HKCU\\Software\\", L"Marker"), L"manual");
}

TEST(RegistryHives, NamesAndHandles) {
    EXPECT_EQ(TWinRegistry::StringToHive(L"HKCU", HKEY_LOCAL_MACHINE), HKEY_CURRENT_USER);
    EXPECT_EQ(TWinRegistry::StringToHive(L"hkcu", HKEY_LOCAL_MACHINE), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(TWinRegistry::StringToHive(L"HKEY_DD", nullptr), HKEY_DYN_DATA);
    EXPECT_EQ(TWinRegistry::StringToHive(L"HKLM\\", nullptr), nullptr);
    HKEY hive = HKEY_USERS;
    EXPECT_FALSE(TWinRegistry::StringToHiveEx(L"HKEY_LOCAL", hive));
    EXPECT_EQ(hive, HKEY_USERS);

    const HKEY hives[] = {HKEY_CLASSES_ROOT,   HKEY_CURRENT_USER,     HKEY_LOCAL_MACHINE, HKEY_USERS,
                          HKEY_CURRENT_CONFIG, HKEY_PERFORMANCE_DATA, HKEY_DYN_DATA};
    for (const HKEY h : hives)
        EXPECT_EQ(TWinRegistry::StringToHive(TWinRegistry::HiveToString(h), nullptr), h);
    EXPECT_EQ(TWinRegistry::HiveToString(HKEY_CURRENT_CONFIG), L"HKEY_CURRENT_CONFIG");

    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &open), ERROR_SUCCESS);
    EXPECT_EQ(TWinRegistry::HiveToString(open), L"Unknown");
    RegCloseKey(open);
}

// --- Values ----------------------------------------------------------------------------------------------------

TEST_F(RegistryTest, TypedWritesStoreTheDocumentedForms) {
    Reg.WriteValue(Loc, L"Str", L"text");
    Reg.WriteValue(Loc, L"Int", int32_t(-7));
    Reg.WriteValue(Loc, L"Bool", true);
    Reg.WriteBooleanValue(Loc, L"False", false);
    Reg.WriteValue(Loc, L"Float", 3.25);
    Reg.WriteCurrency(Loc, L"Money", 123456789);
    Reg.WriteDateTimeValue(Loc, L"When", 45000.75);
    Reg.WriteValue(Loc, L"", std::wstring(L"default"));

    const int32_t minusSeven = -7, one = 1, zero = 0;
    const double float325 = 3.25, when = 45000.75;
    const int64_t money = 123456789;
    EXPECT_EQ(Raw(L"", L"Str").Type, DWORD(REG_SZ));
    EXPECT_EQ(Raw(L"", L"Str").Data, StringBytes(L"text"));
    EXPECT_EQ(Raw(L"", L"Int").Type, DWORD(REG_DWORD));
    EXPECT_EQ(Raw(L"", L"Int").Data, Bytes(&minusSeven, 4));
    EXPECT_EQ(Raw(L"", L"Bool").Data, Bytes(&one, 4));
    EXPECT_EQ(Raw(L"", L"False").Data, Bytes(&zero, 4));
    EXPECT_EQ(Raw(L"", L"Float").Type, DWORD(REG_BINARY));
    EXPECT_EQ(Raw(L"", L"Float").Data, Bytes(&float325, 8));
    EXPECT_EQ(Raw(L"", L"Money").Type, DWORD(REG_BINARY));
    EXPECT_EQ(Raw(L"", L"Money").Data, Bytes(&money, 8));
    EXPECT_EQ(Raw(L"", L"When").Data, Bytes(&when, 8));
    EXPECT_EQ(Raw(L"", L"").Data, StringBytes(L"default"));

    EXPECT_EQ(Reg.GetStringValue(Loc, L"Str"), L"text");
    EXPECT_EQ(Reg.GetIntValue(Loc, L"Int"), -7);
    EXPECT_TRUE(Reg.GetBooleanValue(Loc, L"Bool"));
    EXPECT_FALSE(Reg.GetBooleanValue(Loc, L"False"));
    EXPECT_EQ(Reg.GetFloatValue(Loc, L"Float"), 3.25);
    EXPECT_EQ(Reg.GetCurrencyValue(Loc, L"Money"), 123456789);
    EXPECT_EQ(Reg.GetDateTimeValue(Loc, L"When"), 45000.75);
    EXPECT_EQ(Reg.GetDateValue(Loc, L"When"), 45000.75);
    EXPECT_EQ(Reg.GetTimeValue(Loc, L"When"), 45000.75);
    EXPECT_EQ(Reg.GetStringValue(Loc, L""), L"default");
}

TEST_F(RegistryTest, ReadsAcceptStoredDataOfTheRightShape) {
    SetDword(L"", L"Five", 5);
    Set(L"", L"Unterminated", REG_SZ, Bytes(L"abc", 6));  // no terminator stored
    Set(L"", L"Expand", REG_EXPAND_SZ, StringBytes(L"%TEMP%\\x"));
    EXPECT_TRUE(Reg.GetBooleanValue(Loc, L"Five"));  // any non-zero
    EXPECT_EQ(Reg.GetStringValue(Loc, L"Unterminated"), L"abc");
    EXPECT_EQ(Reg.GetStringValue(Loc, L"Expand"), L"%TEMP%\\x");  // not expanded
}

TEST_F(RegistryTest, WrongTypeReadsFailPerErrorPolicy) {
    SetString(L"", L"Str", L"12");
    SetDword(L"", L"Int", 12);
    Set(L"", L"Four", REG_BINARY, {1, 2, 3, 4});
    Set(L"", L"Nine", REG_BINARY, {1, 2, 3, 4, 5, 6, 7, 8, 9});

    // Silenced (the default): the failure value.
    EXPECT_EQ(Reg.GetIntValue(Loc, L"Str"), 0);
    EXPECT_FALSE(Reg.GetBooleanValue(Loc, L"Str"));
    EXPECT_EQ(Reg.GetFloatValue(Loc, L"Int"), 0.0);
    EXPECT_EQ(Reg.GetFloatValue(Loc, L"Four"), 0.0);
    EXPECT_EQ(Reg.GetCurrencyValue(Loc, L"Nine"), 0);
    EXPECT_EQ(Reg.GetStringValue(Loc, L"Int"), L"");
    EXPECT_EQ(Reg.GetIntValue(Loc, L"Missing"), 0);

    Reg.SetSilenceErrors(false);
    EXPECT_THROW(Reg.GetIntValue(Loc, L"Str"), ERegistryException);
    EXPECT_THROW(Reg.GetBooleanValue(Loc, L"Str"), ERegistryException);
    EXPECT_THROW(Reg.GetFloatValue(Loc, L"Int"), ERegistryException);
    EXPECT_THROW(Reg.GetFloatValue(Loc, L"Four"), ERegistryException);
    EXPECT_THROW(Reg.GetCurrencyValue(Loc, L"Nine"), ERegistryException);
    EXPECT_THROW(Reg.GetStringValue(Loc, L"Int"), ERegistryException);
    EXPECT_THROW(Reg.GetIntValue(Loc, L"Missing"), ERegistryException);
    // Simply missing is not an error for these.
    EXPECT_EQ(Reg.GetStringValue(Loc, L"Missing"), L"");
    EXPECT_EQ(Reg.GetStringValue(At(L"NoKey"), L"Str"), L"");
    EXPECT_FALSE(Reg.GetValueExists(Loc, L"Missing"));
    EXPECT_FALSE(Reg.GetValueExists(At(L"NoKey"), L"Str"));
    EXPECT_FALSE(Reg.KeyExists(At(L"NoKey")));
    EXPECT_FALSE(Reg.DeleteValue(Loc, L"Missing"));
    EXPECT_FALSE(Reg.DeleteValue(At(L"NoKey"), L"Str"));
    EXPECT_TRUE(Reg.GetKeyNames(At(L"NoKey")).empty());
    EXPECT_TRUE(Reg.GetValueNames(At(L"NoKey")).empty());
    EXPECT_EQ(Reg.GetValueType(Loc, L"Missing"), TRegDataType::rdUnknown);
}

TEST_F(RegistryTest, WriteIntoMissingKeyChangesNothing) {
    Reg.WriteStringValue(At(L"NoKey"), L"Name", L"value");
    Reg.WriteIntValue(At(L"NoKey\\Deeper"), L"Name", 1);
    EXPECT_FALSE(Has(L"NoKey"));

    Reg.SetSilenceErrors(false);
    EXPECT_THROW(Reg.WriteStringValue(At(L"NoKey"), L"Name", L"value"), ERegistryException);
    EXPECT_FALSE(Has(L"NoKey"));

    EXPECT_FALSE(TQuickReg::WriteValue(At(L"NoKey"), L"Name", L"value"));
    EXPECT_FALSE(TQuickReg::WriteValue(At(L"NoKey"), L"Name", int32_t(3)));
    EXPECT_FALSE(Has(L"NoKey"));
}

TEST_F(RegistryTest, QuickRegWritesAndReads) {
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"S", L"text"));
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"I", int32_t(42)));
    EXPECT_TRUE(TQuickReg::WriteValue(Loc, L"B", true));
    EXPECT_EQ(Raw(L"", L"S").Type, DWORD(REG_SZ));
    EXPECT_EQ(TQuickReg::GetStringValue(Loc, L"S"), L"text");
    EXPECT_EQ(TQuickReg::GetIntValue(Loc, L"I"), 42);
    EXPECT_TRUE(TQuickReg::GetBoolValue(Loc, L"B"));
    EXPECT_FALSE(TQuickReg::GetBoolValue(Loc, L"S"));
    EXPECT_TRUE(TQuickReg::ValueExists(Loc, L"S"));
    EXPECT_TRUE(TQuickReg::DeleteValue(Loc, L"S"));
    EXPECT_FALSE(TQuickReg::ValueExists(Loc, L"S"));
    EXPECT_FALSE(TQuickReg::DeleteValue(Loc, L"S"));
}

TEST_F(RegistryTest, ValueTypesAndTextForms) {
    const int32_t minusOne = -1;
    const int64_t big = 5000000000;
    SetDword(L"", L"Dword", 42);
    Set(L"", L"Negative", REG_DWORD, Bytes(&minusOne, 4));
    Set(L"", L"Binary", REG_BINARY, {0x0A, 0xFF});
    SetString(L"", L"Str", L"abc");
    Set(L"", L"Expand", REG_EXPAND_SZ, StringBytes(L"%TEMP%"));
    Set(L"", L"Qword", REG_QWORD, Bytes(&big, 8));
    Set(L"", L"Multi", REG_MULTI_SZ, Bytes(L"a\0b\0", 10));
    Set(L"", L"BigEndian", REG_DWORD_BIG_ENDIAN, {0, 0, 0, 1});
    Set(L"", L"None", REG_NONE, {});

    struct Case {
        const wchar_t* Name;
        TRegDataType Type;
        const wchar_t* Text;
        const wchar_t* TextEx;
    };
    const Case cases[] = {
        {L"Dword", TRegDataType::rdInteger, L"42", L"42"},
        {L"Negative", TRegDataType::rdInteger, L"-1", L"-1"},
        {L"Binary", TRegDataType::rdBinary, L"", L"0AFF"},
        {L"Str", TRegDataType::rdString, L"abc", L"abc"},
        {L"Expand", TRegDataType::rdExpandString, L"%TEMP%", L"%TEMP%"},
        {L"Qword", TRegDataType::rdInt64, L"", L"5000000000"},
        {L"Multi", TRegDataType::rdMultiString, L"", L"61000000620000000000"},
        {L"BigEndian", TRegDataType::rdIntegerBE, L"", L"00000001"},
        {L"None", TRegDataType::rdUnknown, L"", L""},
        {L"Missing", TRegDataType::rdUnknown, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Reg.GetValueType(Loc, c.Name), c.Type);
        EXPECT_EQ(Reg.GetValueAsString(Loc, c.Name), c.Text);
        EXPECT_EQ(Reg.GetValueAsStringEx(Loc, c.Name), c.TextEx);
    }
}

TEST_F(RegistryTest, ListsNamesOfKeysAndValues) {
    SetString(L"", L"One", L"1");
    SetString(L"", L"Two", L"2");
    Make(L"A");
    Make(L"B\\Inner");
    auto values = Reg.GetValueNames(Loc);
    auto keys = Reg.GetKeyNames(Loc + L"\\");
    std::sort(values.begin(), values.end());
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(values, (std::vector<std::wstring>{L"One", L"Two"}));
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"A", L"B"}));
}

// --- Keys ------------------------------------------------------------------------------------------------------

TEST_F(RegistryTest, CreateKeyCreatesMissingParentsAndAcceptsExistingKeys) {
    EXPECT_TRUE(Reg.CreateKey(At(L"A\\B\\C")));
    EXPECT_TRUE(Has(L"A\\B\\C"));
    EXPECT_TRUE(Reg.CreateKey(At(L"A\\B\\C\\")));
    EXPECT_TRUE(Reg.KeyExists(At(L"A\\B")));
    EXPECT_TRUE(TQuickReg::KeyExists(At(L"A\\B\\C")));
}

TEST_F(RegistryTest, DeleteKeyRemovesWholeSubtree) {
    SetString(L"T\\A\\B", L"V", L"x");
    SetString(L"T", L"V", L"y");
    Make(L"Sibling");
    EXPECT_TRUE(Reg.DeleteKey(At(L"T")));
    EXPECT_FALSE(Has(L"T"));
    EXPECT_TRUE(Has(L"Sibling"));
    EXPECT_FALSE(Reg.DeleteKey(At(L"T")));  // already gone
    EXPECT_FALSE(TQuickReg::DeleteKey(At(L"T")));
}

TEST_F(RegistryTest, DeleteKeyNeverTakesAHiveOrAllSubkeysOfAParent) {
    Make(L"T\\Child");
    Reg.SetDefaultHive(Key);
    EXPECT_FALSE(Reg.DeleteKey(L""));       // the (stand-in) hive itself
    EXPECT_FALSE(Reg.DeleteKey(L"T\\\\"));  // empty last component
    EXPECT_FALSE(Reg.MoveKey(L"", L"Elsewhere", true));
    EXPECT_TRUE(Has(L"T\\Child"));
}

TEST_F(RegistryTest, MissingParentNeverRedirectsToAnotherKey) {
    SetString(L"Victim", L"V", L"keep");
    Reg.SetDefaultHive(Key);  // the test key plays the hive: "Victim" sits directly below it
    EXPECT_FALSE(Reg.KeyExists(L"Missing\\Victim"));
    EXPECT_FALSE(Reg.DeleteKey(L"Missing\\Victim"));
    EXPECT_FALSE(Reg.RenameKey(L"Missing\\Victim", L"Renamed"));
    EXPECT_EQ(Reg.CloneKey(L"Missing\\Victim"), L"Victim(2)");
    EXPECT_TRUE(Reg.MoveKey(L"Missing\\Victim", L"Dest", true));
    EXPECT_EQ(Reg.GetStringValue(L"Missing\\Victim", L"V"), L"");

    EXPECT_TRUE(Has(L"Victim"));
    EXPECT_EQ(Raw(L"Victim", L"V").Data, StringBytes(L"keep"));
    EXPECT_FALSE(Has(L"Renamed"));
    EXPECT_FALSE(Has(L"Victim(2)"));
    EXPECT_TRUE(Has(L"Dest"));
    EXPECT_TRUE(Reg.GetValueNames(L"Dest").empty());

    // CreateKey builds the missing parents instead.
    EXPECT_TRUE(Reg.CreateKey(L"Missing\\New"));
    EXPECT_TRUE(Has(L"Missing\\New"));
    EXPECT_FALSE(Has(L"New"));
}

// A small tree with every kind of value, to see copies keep names, types and bytes.
class RegistryCopyTest : public RegistryTest {
protected:
    void MakeTree(const std::wstring& root) {
        SetString(root, L"", L"default");
        SetDword(root, L"Int", 7);
        Set(root, L"Multi", REG_MULTI_SZ, Bytes(L"a\0b\0", 10));
        Set(root + L"\\Sub\\Deep", L"Expand", REG_EXPAND_SZ, StringBytes(L"%TEMP%"));
        Make(root + L"\\Empty");
    }
    void ExpectTree(const std::wstring& root) {
        SCOPED_TRACE(root);
        EXPECT_EQ(Raw(root, L"").Data, StringBytes(L"default"));
        EXPECT_EQ(Raw(root, L"Int").Type, DWORD(REG_DWORD));
        EXPECT_EQ(Raw(root, L"Multi").Type, DWORD(REG_MULTI_SZ));
        EXPECT_EQ(Raw(root, L"Multi").Data, Bytes(L"a\0b\0", 10));
        EXPECT_EQ(Raw(root + L"\\Sub\\Deep", L"Expand").Type, DWORD(REG_EXPAND_SZ));
        EXPECT_EQ(Raw(root + L"\\Sub\\Deep", L"Expand").Data, StringBytes(L"%TEMP%"));
        EXPECT_TRUE(Has(root + L"\\Empty"));
    }
};

TEST_F(RegistryCopyTest, CloneKeyTakesTheNextFreeNumber) {
    MakeTree(L"A");
    Make(L"A(2)");
    EXPECT_EQ(Reg.CloneKey(At(L"A")), L"A(3)");
    ExpectTree(L"A(3)");
    ExpectTree(L"A");
    EXPECT_EQ(Reg.CloneKey(At(L"A")), L"A(4)");
    EXPECT_EQ(Reg.CloneKey(At(L"Nothing")), L"Nothing(2)");
    EXPECT_FALSE(Has(L"Nothing(2)"));
}

TEST_F(RegistryCopyTest, RenameKeyMovesTheSubtreeToTheSibling) {
    MakeTree(L"Old");
    EXPECT_TRUE(Reg.RenameKey(At(L"Old"), L"New"));
    EXPECT_FALSE(Has(L"Old"));
    ExpectTree(L"New");
    EXPECT_TRUE(TQuickReg::RenameKey(At(L"New"), L"Newer"));
    ExpectTree(L"Newer");
}

TEST_F(RegistryCopyTest, RenameKeyChangesNothingWhenItCannotRename) {
    MakeTree(L"A");
    SetString(L"B", L"Own", L"b");
    EXPECT_TRUE(Reg.RenameKey(At(L"A"), L"B"));  // the sibling exists already
    ExpectTree(L"A");
    EXPECT_FALSE(Has(L"B\\Sub"));
    EXPECT_TRUE(Reg.RenameKey(At(L"A"), L"a"));  // the same key in other letters
    ExpectTree(L"A");

    EXPECT_FALSE(Reg.RenameKey(At(L"Missing"), L"C"));
    EXPECT_TRUE(Reg.RenameKey(At(L"Missing"), L"B"));  // tells whether the new name is there
    EXPECT_FALSE(Has(L"C"));

    // A path is not a name: "A\Inside" would be a copy of A into itself.
    EXPECT_FALSE(Reg.RenameKey(At(L"A"), L"A\\Inside"));
    ExpectTree(L"A");
    EXPECT_FALSE(Has(L"A\\Inside"));
}

TEST_F(RegistryCopyTest, MoveAndCopyKeyToAPathOfTheSameHive) {
    MakeTree(L"Src");
    EXPECT_TRUE(Reg.CopyKey(At(L"Src"), Base + L"\\Copies\\One\\"));
    ExpectTree(L"Src");
    ExpectTree(L"Copies\\One");

    EXPECT_TRUE(Reg.MoveKey(At(L"Src"), Base + L"\\Moved", true));
    EXPECT_FALSE(Has(L"Src"));
    ExpectTree(L"Moved");

    EXPECT_TRUE(Reg.MoveKey(At(L"Gone"), Base + L"\\FromNothing", true));
    EXPECT_TRUE(Has(L"FromNothing"));
    EXPECT_TRUE(Reg.GetValueNames(At(L"FromNothing")).empty());
}

TEST_F(RegistryCopyTest, MoveKeyIntoItselfIsRefused) {
    MakeTree(L"Src");
    EXPECT_FALSE(Reg.MoveKey(At(L"Src"), Base + L"\\Src\\Sub\\Copy", true));
    EXPECT_FALSE(Reg.MoveKey(At(L"Src"), Base + L"\\src", true));
    EXPECT_FALSE(Reg.CopyKey(At(L"Src"), Base + L"\\Src\\Inner"));
    ExpectTree(L"Src");
    EXPECT_FALSE(Has(L"Src\\Sub\\Copy"));
    EXPECT_FALSE(Has(L"Src\\Inner"));
    Reg.SetSilenceErrors(false);
    EXPECT_THROW(Reg.MoveKey(At(L"Src"), Base + L"\\Src", true), ERegistryException);
    ExpectTree(L"Src");
    // A sibling whose name merely begins like the source is fine.
    EXPECT_TRUE(Reg.CopyKey(At(L"Src"), Base + L"\\Src2"));
    ExpectTree(L"Src2");
}

// --- Registry views --------------------------------------------------------------------------------------------

TEST(RegistryViews, ModeSelectsTheView) {
    TWinRegistry reg;
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::Unloaded);
    EXPECT_TRUE(reg.WinModeLoaded());
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::Windows64);
    reg.SetRegistryMode(TRegistryMode::Windows32);
    EXPECT_TRUE(reg.WinModeLoaded());
    EXPECT_EQ(reg.RegistryMode(), TRegistryMode::Windows32);

    // HKLM\SOFTWARE is the one place where the two views differ.
    const std::wstring path = L"SOFTWARE\\TavTests\\RegistryViews";
    DeleteWholeKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
    DeleteWholeKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
    ASSERT_TRUE(reg.CreateKey(L"HKLM\\" + path + L"\\Inner"));
    EXPECT_TRUE(RawKeyExists(HKEY_LOCAL_MACHINE, path + L"\\Inner", KEY_WOW64_32KEY));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY));
    EXPECT_TRUE(reg.KeyExists(L"HKLM\\" + path));
    EXPECT_FALSE(TQuickReg::KeyExists(L"HKLM\\" + path));  // no view flag: the 64-bit view
    EXPECT_TRUE(reg.DeleteKey(L"HKLM\\" + path));
    EXPECT_FALSE(RawKeyExists(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY));
    DeleteWholeKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_32KEY);
    DeleteWholeKey(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
    for (const REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY})  // only when no other test still uses it
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\TavTests", view, 0);
}

}  // namespace
