/*
 * Describes the published properties of classes at run time, and reads, writes, converts and
 * copies them by name. A builder collects property records, and TClassInfo copies them, enters
 * itself as their declaring class and merges them into its parent's list, so the parent's info
 * must exist first and live at least as long. The free functions resolve a dotted path to an
 * object and a TPropInfo and then use its typed accessors, which check instance, kind and, for
 * writing, writability before they call the functions in the property's traits. GetValue and
 * SetValue sit on top of these accessors and convert between kinds, while SetOrd enforces the
 * ranges.
 */
#include "Platform.TypInfo.h"

#include "Platform.Classes.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cwchar>
#include <limits>

namespace Platform::TypInfo {

namespace {

// Only A to Z are folded; other characters compare by their code, so a match does not depend on
// the user's locale.
wchar_t LowerAscii(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    // Equal lengths are established first, which keeps b[i] within bounds in the loop.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// Folds letters the same way as SameName, so two names that count as the same are never ordered
// one before the other.
bool NameLess(const std::wstring& a, const std::wstring& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](wchar_t x, wchar_t y) { return LowerAscii(x) < LowerAscii(y); });
}

// Removes spaces and tabs only. The result is a view into the caller's text and lives no longer
// than that text; a blank text becomes an empty view.
std::wstring_view Trim(std::wstring_view Text) {
    while (!Text.empty() && (Text.front() == L' ' || Text.front() == L'\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == L' ' || Text.back() == L'\t'))
        Text.remove_suffix(1);
    return Text;
}

// Being marked as not returning, it can end a case in SetValue without a break and without falling
// into the next case.
[[noreturn]] void RaiseConvert(const std::wstring& PropName, const std::wstring& What) {
    throw EPropertyConvertError(L"Invalid value for property " + PropName + L": " + What);
}

// Whole-text decimal integer with optional sign.
bool ParseInt64(std::wstring_view Text, int64_t& Value) {
    Text = Trim(Text);
    if (Text.empty())
        return false;
    // wcstoll needs a terminating zero, which a view does not promise, so the text is copied.
    const std::wstring Copy(Text);
    wchar_t* End = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number fail.
    errno = 0;
    const long long Result = std::wcstoll(Copy.c_str(), &End, 10);
    // End must have reached the end of the copy, so "12 px" is refused, and so is
    // 9223372036854775808, one more than fits. Value is left as it was on failure.
    if (errno == ERANGE || End != Copy.c_str() + Copy.size())
        return false;
    Value = Result;
    return true;
}

// Whole-text decimal number with "." as separator, independent of the user's locale:
// [+|-] digits [. [digits]] | . digits, then optionally e|E [+|-] digits. Values beyond the range of double (and
// below its normal range) are refused.
//
// Read here rather than with the C library: its reader comes with hexadecimal, infinity and NaN forms and an
// extended-precision core that the program would carry for this one use. The first 19 significant digits are kept
// (later ones are too small to matter); with up to 15 digits and a power of ten of at most 22, which covers what
// FloatToText writes for every value of ordinary size, the result is exact and correctly rounded (one rounding of
// exact operands); otherwise it is computed in extended precision, within a unit in the last place.
bool ParseDouble(std::wstring_view Text, double& Value) {
    Text = Trim(Text);
    const size_t Count = Text.size();
    size_t At = 0;
    bool Negative = false;
    // The index steps past the sign while the sign is being compared, so the digits start at At
    // either way.
    if (At < Count && (Text[At] == L'+' || Text[At] == L'-'))
        Negative = Text[At++] == L'-';

    uint64_t Digits = 0;  // the significant digits kept
    int Kept = 0;
    int Scale = 0;  // Digits * 10^Scale is the mantissa's value
    bool AnyDigit = false;
    auto IsDigit = [&] { return At < Count && Text[At] >= L'0' && Text[At] <= L'9'; };
    for (; IsDigit(); ++At) {
        AnyDigit = true;
        const unsigned Digit = unsigned(Text[At] - L'0');
        // Leading zeros are not kept and use up none of the 19 places. Nineteen digits always fit:
        // 9999999999999999999 is below the largest uint64_t, 18446744073709551615.
        if (Kept < 19 && (Digits != 0 || Digit != 0)) {
            Digits = Digits * 10 + Digit;
            ++Kept;
        } else if (Digits != 0) {
            ++Scale;  // a dropped integer digit still counts for the magnitude
        }
    }
    // Each kept digit of the fraction lowers Scale by one: 12.50 becomes 1250 with Scale -2. In
    // 0.05 the zero after the point lowers it as well, giving 5 with Scale -2. Fraction digits
    // after the nineteenth are dropped with no effect on Scale.
    if (At < Count && Text[At] == L'.') {
        ++At;
        for (; IsDigit(); ++At) {
            AnyDigit = true;
            const unsigned Digit = unsigned(Text[At] - L'0');
            if (Kept < 19 && (Digits != 0 || Digit != 0)) {
                Digits = Digits * 10 + Digit;
                ++Kept;
                --Scale;
            } else if (Digits == 0) {
                --Scale;  // a leading zero of the fraction
            }
        }
    }
    // Refuses an empty text, a lone sign and a lone point, in which no digit was seen.
    if (!AnyDigit)
        return false;
    if (At < Count && (Text[At] == L'e' || Text[At] == L'E')) {
        ++At;
        bool NegativeExponent = false;
        if (At < Count && (Text[At] == L'+' || Text[At] == L'-'))
            NegativeExponent = Text[At++] == L'-';
        // An exponent mark must be followed by at least one digit, so "1e" and "1e+" are refused.
        if (!IsDigit())
            return false;
        int Exponent = 0;
        // The cap keeps a long exponent from overflowing int: the largest value computed before it
        // is applied is 100000 * 10 + 9.
        for (; IsDigit(); ++At)
            Exponent = std::min(Exponent * 10 + int(Text[At] - L'0'), 100000);  // far beyond any double
        // The written exponent is added to the shift from the fraction: 1.5e3 has digits 15 and
        // Scale -1 + 3 = 2, which makes 1500.
        Scale += NegativeExponent ? -Exponent : Exponent;
    }
    if (At != Count)
        return false;

    double Result = 0.0;
    // Zero needs no scaling, so 0e999 is accepted as 0 instead of being refused for its exponent.
    if (Digits != 0) {
        static constexpr double ExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // Integers up to 2^53 and the powers in the table are exact doubles, so a single operation
        // rounds only once. A negative Scale divides, because 0.01 has no exact double while 100
        // has: 125 with Scale -2 is 125 / 100 = 1.25.
        if (Digits <= (uint64_t(1) << 53) && Scale >= -22 && Scale <= 22) {
            Result = Scale < 0 ? double(Digits) / ExactPowers[-Scale] : double(Digits) * ExactPowers[Scale];
        } else {
            if (Scale > 400 || Scale < -400)  // 19 digits cannot bring such a power back into range
                return false;
            // Builds the power by repeated squaring: for 30, binary 11110, it multiplies 10^2,
            // 10^4, 10^8 and 10^16.
            long double Power = 1.0L, Factor = 10.0L;
            for (unsigned Rest = unsigned(Scale < 0 ? -Scale : Scale); Rest; Rest >>= 1, Factor *= Factor)
                if (Rest & 1)
                    Power *= Factor;
            const long double Exact = Scale < 0 ? (long double)Digits / Power : (long double)Digits * Power;
            // Tested while still in extended precision, because converting a value beyond the
            // range of double is undefined.
            if (Exact > (long double)std::numeric_limits<double>::max() ||
                Exact < (long double)std::numeric_limits<double>::min())
                return false;
            Result = double(Exact);
        }
    }
    Value = Negative ? -Result : Result;
    return true;
}

std::wstring FloatToText(double Value) {
    // Fifteen significant digits show 0.1 as "0.1" and not as its nearest binary value, at the
    // price that a double needing 16 or 17 digits is not given back exactly. The longest such text
    // is far shorter than the buffer.
    wchar_t Buffer[64];
    std::swprintf(Buffer, 64, L"%.15g", Value);
    return Buffer;
}

const std::wstring& BoolName(bool Value) {
    static const std::wstring True = L"True", False = L"False";
    return Value ? True : False;
}

bool ParseBool(std::wstring_view Text, bool& Value) {
    Text = Trim(Text);
    if (SameName(Text, L"True")) {
        Value = true;
        return true;
    }
    if (SameName(Text, L"False")) {
        Value = false;
        return true;
    }
    // After the two names a whole number is accepted too: "0" is false and "2" is true, while
    // "yes" fails.
    int64_t Number = 0;
    if (ParseInt64(Text, Number)) {
        Value = Number != 0;
        return true;
    }
    return false;
}

std::wstring SetToString(const TEnumInfo& Elements, int64_t Mask, bool Brackets) {
    std::wstring Result;
    for (int i = 0; i < Elements.Count() && i < 64; ++i) {
        // Bit i stands for the value with ordinal i, so a mask of 5 lists values 0 and 2. The mask
        // is shifted as unsigned, which keeps bit 63 from spreading. Bits past the last value name
        // are not reached.
        if ((uint64_t(Mask) >> i) & 1) {
            if (!Result.empty())
                Result += L',';
            Result += Elements.ValueName(i);
        }
    }
    return Brackets ? L"[" + Result + L"]" : Result;
}

int64_t StringToSet(const TPropInfo& Info, std::wstring_view Text) {
    Text = Trim(Text);
    if (!Text.empty() && Text.front() == L'[') {
        if (Text.back() != L']')
            RaiseConvert(Info.Name(), std::wstring(Text));
        // The text begins with "[" and ends with "]" here, so it has at least two characters and
        // the subtraction cannot wrap. Text without brackets is read the same way, so both forms
        // that SetToString writes can be read back.
        Text = Trim(Text.substr(1, Text.size() - 2));
    }
    uint64_t Mask = 0;
    while (!Text.empty()) {
        const size_t Comma = Text.find(L',');
        const std::wstring_view Part = Trim(Text.substr(0, Comma));
        const int Ordinal = Info.EnumType()->ValueOf(Part);
        // A negative ordinal means an unknown name; one of 64 or more has no bit in the mask, and
        // shifting by it would be undefined.
        if (Ordinal < 0 || Ordinal >= 64)
            RaiseConvert(Info.Name(), std::wstring(Part));
        Mask |= uint64_t(1) << Ordinal;
        if (Comma == std::wstring_view::npos)
            break;
        Text = Text.substr(Comma + 1);
        // Without this test a comma at the end would go unnoticed, because the loop would simply
        // stop at the empty rest.
        if (Trim(Text).empty())
            RaiseConvert(Info.Name(), L"missing set element");
    }
    return int64_t(Mask);
}

const wchar_t* KindName(TTypeKind Kind) {
    switch (Kind) {
        case tkInteger:
            return L"integer";
        case tkInt64:
            return L"Int64";
        case tkFloat:
            return L"float";
        case tkString:
            return L"string";
        case tkBoolean:
            return L"Boolean";
        case tkEnumeration:
            return L"enumeration";
        case tkSet:
            return L"set";
        case tkClass:
            return L"class";
        case tkMethod:
            return L"event";
        default:
            return L"unknown";
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

void Detail::RaiseRange(const std::wstring& PropName, int64_t Value) {
    RaiseConvert(PropName, SysUtils::IntToStr(Value) + L" is out of range");
}

void Detail::RaiseObjectMismatch(const std::wstring& PropName) {
    throw EPropertyConvertError(L"The object does not fit property " + PropName);
}

void Detail::RaiseHandlerMismatch(const std::wstring& PropName) {
    throw EPropertyConvertError(L"The handler does not fit event " + PropName);
}

TEnumInfo::TEnumInfo(std::wstring Name, std::vector<std::wstring> ValueNames)
    : FName(std::move(Name)), FValueNames(std::move(ValueNames)) {}

TEnumInfo::TEnumInfo(const wchar_t* Name, std::initializer_list<const wchar_t*> ValueNames)
    : FName(Name), FValueNames(ValueNames.begin(), ValueNames.end()) {}

const std::wstring& TEnumInfo::ValueName(int Ordinal) const {
    // The check precedes the index conversion, as a negative ordinal would turn into a huge
    // size_t.
    if (Ordinal < 0 || Ordinal >= Count())
        throw EPropertyConvertError(L"Value " + SysUtils::IntToStr(Ordinal) + L" is out of range for " + FName);
    return FValueNames[size_t(Ordinal)];
}

// Ignores the case of A to Z and returns the first match. An unknown name gives -1 and not an
// exception, so that callers can raise an error that names the property.
int TEnumInfo::ValueOf(std::wstring_view ValueName) const {
    for (size_t i = 0; i < FValueNames.size(); ++i)
        if (SameName(FValueNames[i], ValueName))
            return int(i);
    return -1;
}

const std::wstring& GetEnumName(const TEnumInfo& Info, int Ordinal) {
    return Info.ValueName(Ordinal);
}
int GetEnumValue(const TEnumInfo& Info, std::wstring_view ValueName) {
    return Info.ValueOf(ValueName);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo* TPropInfo::PropClass() const {
    // The traits hold a function that yields the class info, and it is called only when asked for.
    // The result is null for the other kinds, and for a class property whose traits have no such
    // function.
    return Kind() == tkClass && FTraits->Type.PropClass ? &FTraits->Type.PropClass() : nullptr;
}

void TPropInfo::CheckInstance(const TObject* Instance) const {
    if (!Instance)
        throw EPropertyError(L"Property " + FName + L" read or written without an object");
    // The accessors cast the instance to the declaring class; anything else would be reinterpreted memory.
    if (!Instance->ClassInfo().InheritsFrom(*FDeclaringClass))
        throw EPropertyError(L"Property " + FName + L" of " + FDeclaringClass->Name() + L" used on " +
                             Instance->ClassName());
}

void TPropInfo::CheckKind(TTypeKinds Kinds) const {
    if (!KindIn(Kinds, Kind()))
        throw EPropertyConvertError(L"Property " + FName + L" is of " + KindName(Kind()) + L" kind");
}

void TPropInfo::CheckWritable() const {
    if (!FTraits->Writable)
        throw EPropertyError(L"Property " + FName + L" is read-only");
}

void TPropInfo::SetDefault(const TPropValue& Value) {
    // Stored in the kind's canonical form so that IsDefaultValue compares like with like.
    switch (Kind()) {
        case tkString:
            if (Value.Is<std::wstring>()) {
                FDefault = Value;
                return;
            }
            break;
        case tkBoolean:
            if (Value.Is<bool>()) {
                FDefault = Value;
                return;
            }
            // An integer is taken as true unless it is 0, and stored as bool, the form in which
            // GetValue returns this kind.
            if (Value.Is<int64_t>()) {
                FDefault = TPropValue(Value.As<int64_t>() != 0);
                return;
            }
            break;
        case tkInteger:
        case tkInt64:
        case tkEnumeration:
        case tkSet:
            if (Value.Is<int64_t>()) {
                FDefault = Value;
                return;
            }
            break;
        case tkFloat:
            if (Value.Is<double>()) {
                FDefault = Value;
                return;
            }
            // A default of 3 on a float property is stored as 3.0, since GetValue returns a double
            // to compare it with.
            if (Value.Is<int64_t>()) {
                FDefault = TPropValue(double(Value.As<int64_t>()));
                return;
            }
            break;
        case tkClass:
            // Null is the only default an object property can have; any other pointer is refused
            // below.
            if (Value.Is<TObject*>() && !Value.As<TObject*>()) {
                FDefault = Value;
                return;
            }
            break;
        default:
            break;
    }
    throw EPropertyError(L"The default does not fit property " + FName);
}

bool TPropInfo::IsDefaultValue(const TObject* Instance) const {
    // Without a declared default no value counts as the default, whatever the property holds.
    if (!FDefault)
        return false;
    // Raw values are asked for, not names, because the default is stored raw.
    return GetValue(Instance, false) == *FDefault;
}

int64_t TPropInfo::GetOrd(const TObject* Instance) const {
    CheckInstance(Instance);
    // The kind is checked before the accessor is fetched, since the traits keep separate ones for
    // ordinals, floats, strings, objects and methods. The other typed getters and setters follow
    // the same order.
    CheckKind(tkOrdinal);
    return FTraits->Get.Ord(*this, Instance);
}

void TPropInfo::SetOrd(TObject* Instance, int64_t Value) const {
    CheckInstance(Instance);
    CheckKind(tkOrdinal);
    CheckWritable();
    // The range of the value type; the setter converts without checking again.
    switch (Kind()) {
        case tkInteger:
        case tkInt64: {
            // The range of the value type. A 32-bit property travels as a 32-bit integer: an unsigned one (a colour
            // with its high byte set, such as a system colour) comes back as the negative number of the same bits,
            // which the setter's conversion restores.
            const unsigned Bits = 8u * FTraits->OrdSize;
            // For one signed byte Bits is 8, so Max is 128 - 1 = 127 and Min is -128; for one
            // unsigned byte the range is 0 to 255. The initial Max stands for 64 bits, where the
            // shift would go out of range.
            int64_t Min = 0, Max = INT64_MAX;
            if (FTraits->OrdSigned) {
                if (Bits < 64)
                    Max = (int64_t(1) << (Bits - 1)) - 1;
                // Written as -Max - 1 because at 64 bits the positive counterpart of the minimum
                // does not fit into int64_t.
                Min = -Max - 1;
            } else {
                if (Bits < 64)
                    Max = (int64_t(1) << Bits) - 1;
                // The colour 0xFF00000F travels as -16777201, which has the same 32 bits; the
                // lower limit lets it through. As Max stays at 4294967295, the plain unsigned form
                // is accepted as well.
                if (Bits == 32)
                    Min = INT32_MIN;
            }
            if (Value < Min || Value > Max)
                Detail::RaiseRange(FName, Value);
            break;
        }
        case tkEnumeration:
            if (Value < 0 || Value >= FEnumType->Count())
                Detail::RaiseRange(FName, Value);
            break;
        case tkSet: {
            const int Count = FEnumType->Count();
            // Three values give the mask 7, so a set with bit 3 or higher is refused. A count of
            // 64 is handled apart because shifting by the full width is undefined.
            const uint64_t Mask = Count >= 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
            if ((uint64_t(Value) & ~Mask) != 0)
                Detail::RaiseRange(FName, Value);
            break;
        }
        default:  // Boolean: any value but 0 is true
            break;
    }
    FTraits->Set.Ord(*this, Instance, Value);
}

double TPropInfo::GetFloat(const TObject* Instance) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkFloat));
    return FTraits->Get.Float(*this, Instance);
}

void TPropInfo::SetFloat(TObject* Instance, double Value) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkFloat));
    CheckWritable();
    // Unlike SetOrd, no range is tested; the number goes to the property's accessor as given.
    FTraits->Set.Float(*this, Instance, Value);
}

std::wstring TPropInfo::GetStr(const TObject* Instance) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkString));
    return FTraits->Get.Str(*this, Instance);
}

void TPropInfo::SetStr(TObject* Instance, const std::wstring& Value) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkString));
    CheckWritable();
    FTraits->Set.Str(*this, Instance, Value);
}

TObject* TPropInfo::GetObject(const TObject* Instance) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkClass));
    return FTraits->Get.Object(*this, Instance);
}

void TPropInfo::SetObject(TObject* Instance, TObject* Value) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkClass));
    CheckWritable();
    FTraits->Set.Object(*this, Instance, Value);
}

std::any TPropInfo::GetMethod(const TObject* Instance) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkMethod));
    // Events differ in the type of their handler, so a handler travels inside std::any and the
    // accessor of the property deals with its real type.
    return FTraits->Get.Method(*this, Instance);
}

void TPropInfo::SetMethod(TObject* Instance, const std::any& Value) const {
    CheckInstance(Instance);
    CheckKind(TypeKindBit(tkMethod));
    CheckWritable();
    FTraits->Set.Method(*this, Instance, Value);
}

// PreferStrings affects Boolean, enumeration and set properties only; numbers stay numbers. With
// names wanted, an enumeration value outside its names raises in ValueName, while the raw form
// returns it unchanged. Sets come without brackets.
TPropValue TPropInfo::GetValue(const TObject* Instance, bool PreferStrings) const {
    switch (Kind()) {
        case tkString:
            return GetStr(Instance);
        case tkInteger:
        case tkInt64:
            return GetOrd(Instance);
        case tkBoolean: {
            const bool Value = GetOrd(Instance) != 0;
            return PreferStrings ? TPropValue(BoolName(Value)) : TPropValue(Value);
        }
        case tkEnumeration: {
            const int64_t Value = GetOrd(Instance);
            return PreferStrings ? TPropValue(FEnumType->ValueName(int(Value))) : TPropValue(Value);
        }
        case tkSet: {
            const int64_t Value = GetOrd(Instance);
            return PreferStrings ? TPropValue(SetToString(*FEnumType, Value, false)) : TPropValue(Value);
        }
        case tkFloat:
            return GetFloat(Instance);
        case tkClass:
            return GetObject(Instance);
        default:
            // This branch calls no typed getter, so the instance is checked here; a null object is
            // then reported as such and not as a problem of the kind.
            CheckInstance(Instance);
            throw EPropertyConvertError(L"Property " + FName + L" has no plain value");
    }
}

void TPropInfo::SetValue(TObject* Instance, const TPropValue& Value) const {
    // The property's kind picks the case and the alternative held by the variant picks the
    // conversion, as get_if gives null for any other alternative. Each path ends in a typed setter
    // or an exception, so the setters' checks cover all of them.
    const TPropValue::TVariant& V = Value.Variant();
    switch (Kind()) {
        case tkString:
            if (const auto* S = std::get_if<std::wstring>(&V))
                return SetStr(Instance, *S);
            if (const auto* I = std::get_if<int64_t>(&V))
                return SetStr(Instance, SysUtils::IntToStr(*I));
            if (const auto* D = std::get_if<double>(&V))
                return SetStr(Instance, FloatToText(*D));
            if (const auto* B = std::get_if<bool>(&V))
                return SetStr(Instance, BoolName(*B));
            RaiseConvert(FName, L"the value does not fit");
        case tkInteger:
        case tkInt64: {
            int64_t Number = 0;
            if (const auto* I = std::get_if<int64_t>(&V))
                Number = *I;
            else if (const auto* B = std::get_if<bool>(&V))
                Number = *B ? 1 : 0;
            else if (const auto* D = std::get_if<double>(&V)) {
                // Nearest integer, ties to even.
                const double Rounded = std::nearbyint(*D);
                // The limits are -2^63, which still fits, and 2^63, which does not. The condition
                // is negated as a whole so that NaN, for which both comparisons are false, is
                // refused too.
                if (!(Rounded >= -9.2233720368547758e18 && Rounded < 9.2233720368547758e18))
                    RaiseConvert(FName, FloatToText(*D));
                // Within these limits the conversion is defined. In the default rounding mode 2.5
                // gives 2 and 3.5 gives 4.
                Number = int64_t(Rounded);
            } else if (const auto* S = std::get_if<std::wstring>(&V)) {
                if (!ParseInt64(*S, Number))
                    RaiseConvert(FName, L"\"" + *S + L"\" is not an integer");
            } else
                RaiseConvert(FName, L"the value does not fit");
            return SetOrd(Instance, Number);
        }
        case tkBoolean: {
            // Accepts a bool, an integer and the texts that ParseBool knows. A double is refused
            // here, although integer properties take one.
            bool Flag = false;
            if (const auto* B = std::get_if<bool>(&V))
                Flag = *B;
            else if (const auto* I = std::get_if<int64_t>(&V))
                Flag = *I != 0;
            else if (const auto* S = std::get_if<std::wstring>(&V)) {
                if (!ParseBool(*S, Flag))
                    RaiseConvert(FName, L"\"" + *S + L"\" is not a Boolean");
            } else
                RaiseConvert(FName, L"the value does not fit");
            return SetOrd(Instance, Flag ? 1 : 0);
        }
        case tkEnumeration:
            if (const auto* I = std::get_if<int64_t>(&V))
                return SetOrd(Instance, *I);
            // Text is looked up as a name only, so an ordinal written as "2" is not understood as
            // a number. A real integer is taken above as the ordinal, and SetOrd checks its range.
            if (const auto* S = std::get_if<std::wstring>(&V)) {
                const int Ordinal = FEnumType->ValueOf(Trim(*S));
                if (Ordinal < 0)
                    RaiseConvert(FName, L"\"" + *S + L"\" is not a value of " + FEnumType->Name());
                return SetOrd(Instance, Ordinal);
            }
            RaiseConvert(FName, L"the value does not fit");
        case tkSet:
            // An integer is taken as the finished bit mask; SetOrd refuses bits that belong to no
            // value.
            if (const auto* I = std::get_if<int64_t>(&V))
                return SetOrd(Instance, *I);
            if (const auto* S = std::get_if<std::wstring>(&V))
                return SetOrd(Instance, StringToSet(*this, *S));
            RaiseConvert(FName, L"the value does not fit");
        case tkFloat: {
            // An integer becomes the nearest double, so beyond 2^53 its last digits may change.
            double Number = 0;
            if (const auto* D = std::get_if<double>(&V))
                Number = *D;
            else if (const auto* I = std::get_if<int64_t>(&V))
                Number = double(*I);
            else if (const auto* S = std::get_if<std::wstring>(&V)) {
                if (!ParseDouble(*S, Number))
                    RaiseConvert(FName, L"\"" + *S + L"\" is not a number");
            } else
                RaiseConvert(FName, L"the value does not fit");
            return SetFloat(Instance, Number);
        }
        case tkClass:
            if (const auto* O = std::get_if<TObject*>(&V))
                return SetObject(Instance, *O);
            // An empty value clears the reference, just as a null object does.
            if (Value.IsEmpty())
                return SetObject(Instance, nullptr);
            RaiseConvert(FName, L"the value does not fit");
        default:
            // Properties of the remaining kinds, events among them, cannot be set from a plain
            // value; a null object is still reported first.
            CheckInstance(Instance);
            RaiseConvert(FName, L"the value does not fit");
    }
}

// ---------------------------------------------------------------------------------------------------------------

TClassInfoBuilderBase::TClassInfoBuilderBase(const wchar_t* ClassName, const TClassInfo* Parent) {
    FData.Name = ClassName;
    FData.Parent = Parent;
}

TClassInfoBuilderBase::TClassInfoBuilderBase(std::wstring_view ClassName, const TClassInfo* Parent) {
    FData.Name = ClassName;
    FData.Parent = Parent;
}

TPropInfo& TClassInfoBuilderBase::AddProperty(const Detail::TPropTraits& Traits, const wchar_t* Name) {
    TPropInfo& Info = FData.Properties.emplace_back();
    Info.FName = Name;
    // Only the address is kept, so the traits must outlive each class info made from this builder.
    Info.FTraits = &Traits;
    if (Traits.Kind == tkEnumeration)
        Info.FEnumType = &Traits.Type.EnumType();
    return Info;
}

TPropInfo& TClassInfoBuilderBase::AddProperty(const Detail::TPropTraits& Traits, const std::wstring& Name) {
    TPropInfo& Info = AddProperty(Traits, L"");
    Info.FName = Name;
    return Info;
}

void TClassInfoBuilderBase::DefaultValue(const TPropValue& Value) {
    // A default applies to the property added last, so in a chain of calls it has to follow its
    // own property directly.
    if (FData.Properties.empty())
        throw EPropertyError(L"A default needs a property");
    FData.Properties.back().SetDefault(Value);
}

void TClassInfoBuilderBase::DefaultBool(bool Value) {
    DefaultValue(TPropValue(Value));
}

void TClassInfoBuilderBase::DefaultInt(int64_t Value) {
    DefaultValue(TPropValue(Value));
}

void TClassInfoBuilderBase::DefaultFloat(double Value) {
    DefaultValue(TPropValue(Value));
}

void TClassInfoBuilderBase::DefaultText(const wchar_t* Value) {
    DefaultValue(TPropValue(Value));
}

void TClassInfoBuilderBase::DefaultNil() {
    DefaultValue(TPropValue(nullptr));
}

// ---------------------------------------------------------------------------------------------------------------

TClassInfo::TClassInfo(const TClassInfoData& Data) : FName(Data.Name), FParent(Data.Parent), FOwn(Data.Properties) {
    for (size_t i = 0; i < FOwn.size(); ++i) {
        // The declaring class is known only now that the info has its address. FOwn and FAll then
        // hold pointers tied to this object, so it must stay where it was built.
        FOwn[i].FDeclaringClass = this;
        // Compares with the properties before it, ignoring case, so "Height" and "height" count as
        // the same name published twice.
        for (size_t j = 0; j < i; ++j)
            if (SameName(FOwn[j].Name(), FOwn[i].Name()))
                throw EPropertyError(L"Property " + FOwn[i].Name() + L" is published twice by " + FName);
    }
    // The parent's list already contains what it inherited, so a single copy brings in all
    // ancestors, in their order.
    if (FParent)
        FAll = FParent->FAll;
    for (const TPropInfo& Own : FOwn) {
        const auto Inherited =
            std::find_if(FAll.begin(), FAll.end(), [&](const TPropInfo* P) { return SameName(P->Name(), Own.Name()); });
        // A redeclared property takes the place of the inherited one, so a name occurs once and
        // keeps its position: a parent's A, B with own B, C gives A, own B, C. The parent's list
        // is not touched, since FAll is a copy.
        if (Inherited != FAll.end())
            *Inherited = &Own;
        else
            FAll.push_back(&Own);
    }
}

bool TClassInfo::InheritsFrom(const TClassInfo& AClass) const noexcept {
    // A class counts as inheriting from itself. Classes are compared by address, which requires a
    // single info object for each class.
    for (const TClassInfo* C = this; C; C = C->FParent)
        if (C == &AClass)
            return true;
    return false;
}

// Searches the merged list, so inherited properties are found and a redeclared one hides the
// parent's. Letter case is ignored.
const TPropInfo* TClassInfo::FindProperty(std::wstring_view PropName) const noexcept {
    for (const TPropInfo* P : FAll)
        if (SameName(P->Name(), PropName))
            return P;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

const TPropInfo* GetPropInfo(const TObject* Instance, std::wstring_view PropName) {
    // Takes a single name; a path with dots is not split here and is looked up as it stands. A
    // null instance gives null and not an exception.
    return Instance ? Instance->ClassInfo().FindProperty(PropName) : nullptr;
}

const TPropInfo* GetPropInfo(const TClassInfo& AClass, std::wstring_view PropName) {
    return AClass.FindProperty(PropName);
}

std::vector<const TPropInfo*> GetPropList(const TClassInfo& AClass, TTypeKinds Kinds, bool SortList) {
    std::vector<const TPropInfo*> Result;
    for (const TPropInfo* P : AClass.Properties())
        if (KindIn(Kinds, P->Kind()))
            Result.push_back(P);
    // Without sorting, the order of Properties() is kept. The sort ignores case and orders the
    // pointers only, so the class info is unchanged.
    if (SortList)
        std::stable_sort(Result.begin(), Result.end(),
                         [](const TPropInfo* a, const TPropInfo* b) { return NameLess(a->Name(), b->Name()); });
    return Result;
}

std::vector<const TPropInfo*> GetPropList(const TObject* Instance, TTypeKinds Kinds, bool SortList) {
    if (!Instance)
        return {};
    return GetPropList(Instance->ClassInfo(), Kinds, SortList);
}

namespace {

// Walks the path; on failure gives the reason instead of raising, so both the raising and the quiet form use it.
TObject* WalkPath(TObject* Instance, std::wstring_view Path, const TPropInfo*& PropInfo, std::wstring& Error) {
    // Cleared first, so that PropInfo is null after each failure.
    PropInfo = nullptr;
    if (!Instance) {
        Error = L"Property " + std::wstring(Path) + L" read or written without an object";
        return nullptr;
    }
    TObject* Current = Instance;
    std::wstring_view Rest = Path;
    for (;;) {
        // For "Font.Size" the first round reads Font from the instance and moves on to that
        // object; the second finds no further dot and returns the font object with its Size
        // property. Without a dot substr takes the whole rest.
        const size_t Dot = Rest.find(L'.');
        const std::wstring_view Part = Rest.substr(0, Dot);
        // An empty part comes from an empty path, from two dots in a row or from a dot at the end,
        // and is reported as a property that does not exist.
        const TPropInfo* Info = Part.empty() ? nullptr : Current->ClassInfo().FindProperty(Part);
        if (!Info) {
            Error = L"Property " + std::wstring(Path) + L" does not exist";
            return nullptr;
        }
        if (Dot == std::wstring_view::npos) {
            PropInfo = Info;
            return Current;
        }
        if (Info->Kind() != tkClass) {
            Error = L"Property " + std::wstring(Part) + L" of path " + std::wstring(Path) + L" holds no object";
            return nullptr;
        }
        // This runs the property's own getter, which may raise; the exception passes through to
        // the caller.
        TObject* Next = Info->GetObject(Current);
        if (!Next) {
            Error = L"Property " + std::wstring(Part) + L" of path " + std::wstring(Path) + L" is not assigned";
            return nullptr;
        }
        Current = Next;
        Rest = Rest.substr(Dot + 1);
    }
}

struct TResolved {
    TObject* Target;
    const TPropInfo* Info;
};

TResolved Resolve(const TObject* Instance, std::wstring_view Path) {
    TResolved Result{};
    // One resolver serves reading and writing. Dropping const changes nothing by itself, and the
    // functions that only read pass the target on to getters that take it as const.
    Result.Target = ResolvePropPath(const_cast<TObject*>(Instance), Path, Result.Info);
    return Result;
}

}  // namespace

TObject* ResolvePropPath(TObject* Instance, std::wstring_view Path, const TPropInfo*& PropInfo) {
    std::wstring Error;
    TObject* Target = WalkPath(Instance, Path, PropInfo, Error);
    // A null target means failure, and Error then holds the reason. Callers can therefore use both
    // the target and PropInfo without testing them.
    if (!Target)
        throw EPropertyError(Error);
    return Target;
}

bool FindPropPath(TObject* Instance, std::wstring_view Path, TObject*& Target, const TPropInfo*& PropInfo) noexcept {
    try {
        // The reason is discarded; only success or failure is passed on. Building the text can
        // itself fail for lack of memory, and the handler below covers that too.
        std::wstring Error;
        Target = WalkPath(Instance, Path, PropInfo, Error);
        return Target != nullptr;
    } catch (...) {
        // A getter on the way raised: the path does not lead anywhere.
        Target = nullptr;
        PropInfo = nullptr;
        return false;
    }
}

// Accepts a path as well as a name. The answer depends on the current objects: it is false while
// an object on the way is unassigned.
bool IsPublishedProp(const TObject* Instance, std::wstring_view PropName) noexcept {
    TObject* Target = nullptr;
    const TPropInfo* Info = nullptr;
    return FindPropPath(const_cast<TObject*>(Instance), PropName, Target, Info);
}

// Raises when the path leads nowhere, unlike IsPublishedProp, so use that one first if the
// property may be absent.
TTypeKind PropType(const TObject* Instance, std::wstring_view PropName) {
    return Resolve(Instance, PropName).Info->Kind();
}

bool PropIsType(const TObject* Instance, std::wstring_view PropName, TTypeKind Kind) {
    return PropType(Instance, PropName) == Kind;
}

bool IsWritableProp(const TObject* Instance, std::wstring_view PropName) {
    return Resolve(Instance, PropName).Info->IsWritable();
}

std::wstring GetStrProp(const TObject* Instance, std::wstring_view PropName) {
    // R.Target is the object that holds the last property of the path and may differ from
    // Instance: for "Font.Size" the call goes to the font. The accessors below work the same way.
    const TResolved R = Resolve(Instance, PropName);
    return R.Info->GetStr(R.Target);
}

void SetStrProp(TObject* Instance, std::wstring_view PropName, const std::wstring& Value) {
    const TResolved R = Resolve(Instance, PropName);
    R.Info->SetStr(R.Target, Value);
}

int64_t GetOrdProp(const TObject* Instance, std::wstring_view PropName) {
    const TResolved R = Resolve(Instance, PropName);
    return R.Info->GetOrd(R.Target);
}

void SetOrdProp(TObject* Instance, std::wstring_view PropName, int64_t Value) {
    const TResolved R = Resolve(Instance, PropName);
    R.Info->SetOrd(R.Target, Value);
}

double GetFloatProp(const TObject* Instance, std::wstring_view PropName) {
    const TResolved R = Resolve(Instance, PropName);
    return R.Info->GetFloat(R.Target);
}

void SetFloatProp(TObject* Instance, std::wstring_view PropName, double Value) {
    const TResolved R = Resolve(Instance, PropName);
    R.Info->SetFloat(R.Target, Value);
}

std::wstring GetEnumProp(const TObject* Instance, std::wstring_view PropName) {
    const TResolved R = Resolve(Instance, PropName);
    // A Boolean is treated as an enumeration with the names True and False.
    if (R.Info->Kind() == tkBoolean)
        return BoolName(R.Info->GetOrd(R.Target) != 0);
    if (R.Info->Kind() != tkEnumeration)
        throw EPropertyConvertError(L"Property " + R.Info->Name() + L" is not an enumeration");
    return R.Info->EnumType()->ValueName(int(R.Info->GetOrd(R.Target)));
}

void SetEnumProp(TObject* Instance, std::wstring_view PropName, std::wstring_view ValueName) {
    const TResolved R = Resolve(Instance, PropName);
    if (R.Info->Kind() == tkBoolean) {
        const std::wstring_view Name = Trim(ValueName);
        // Only the two names are accepted, so "1" is refused here although SetPropValue would take
        // it for a Boolean.
        if (!SameName(Name, L"True") && !SameName(Name, L"False"))
            RaiseConvert(R.Info->Name(), L"\"" + std::wstring(ValueName) + L"\" is not a Boolean");
        return R.Info->SetOrd(R.Target, SameName(Name, L"True") ? 1 : 0);
    }
    if (R.Info->Kind() != tkEnumeration)
        throw EPropertyConvertError(L"Property " + R.Info->Name() + L" is not an enumeration");
    // Spaces around the name are ignored, and the message below quotes the text as it was given.
    const int Ordinal = R.Info->EnumType()->ValueOf(Trim(ValueName));
    if (Ordinal < 0)
        RaiseConvert(R.Info->Name(),
                     L"\"" + std::wstring(ValueName) + L"\" is not a value of " + R.Info->EnumType()->Name());
    R.Info->SetOrd(R.Target, Ordinal);
}

std::wstring GetSetProp(const TObject* Instance, std::wstring_view PropName, bool Brackets) {
    const TResolved R = Resolve(Instance, PropName);
    if (R.Info->Kind() != tkSet)
        throw EPropertyConvertError(L"Property " + R.Info->Name() + L" is not a set");
    // Brackets only adds the enclosing pair; the names inside are separated by commas without
    // spaces in both forms.
    return SetToString(*R.Info->EnumType(), R.Info->GetOrd(R.Target), Brackets);
}

void SetSetProp(TObject* Instance, std::wstring_view PropName, std::wstring_view Value) {
    const TResolved R = Resolve(Instance, PropName);
    if (R.Info->Kind() != tkSet)
        throw EPropertyConvertError(L"Property " + R.Info->Name() + L" is not a set");
    // The text is converted completely before the property is written, so one unknown name leaves
    // the old set in place.
    R.Info->SetOrd(R.Target, StringToSet(*R.Info, Value));
}

TObject* GetObjectProp(const TObject* Instance, std::wstring_view PropName) {
    const TResolved R = Resolve(Instance, PropName);
    return R.Info->GetObject(R.Target);
}

void SetObjectProp(TObject* Instance, std::wstring_view PropName, TObject* Value) {
    const TResolved R = Resolve(Instance, PropName);
    R.Info->SetObject(R.Target, Value);
}

TPropValue GetPropValue(const TObject* Instance, std::wstring_view PropName, bool PreferStrings) {
    const TResolved R = Resolve(Instance, PropName);
    return R.Info->GetValue(R.Target, PreferStrings);
}

void SetPropValue(TObject* Instance, std::wstring_view PropName, const TPropValue& Value) {
    const TResolved R = Resolve(Instance, PropName);
    R.Info->SetValue(R.Target, Value);
}

void AssignPublishedProps(TObject* Dest, const TObject* Source, TTypeKinds Kinds) {
    if (!Dest || !Source)
        throw EPropertyError(L"Properties copied without an object");
    // The mask removes kinds outside tkProperties even when the caller asks for them. Sorting
    // makes the order of the writes depend on the names and not on the declarations, which matters
    // when one setter affects another property.
    for (const TPropInfo* From : GetPropList(Source, Kinds & tkProperties, true)) {
        const TPropInfo* To = GetPropInfo(Dest, From->Name());
        // The two objects may be of different classes: what Dest lacks or cannot write is skipped
        // without an error.
        if (!To || !To->IsWritable())
            continue;
        // Enumerations, sets and Booleans travel as text, so values match by name even where the
        // ordinals of the two classes differ. An object property passes on the pointer itself. A
        // value that does not fit raises and leaves the properties already written in place.
        To->SetValue(Dest, From->GetValue(Source, true));
    }
}

}  // namespace Platform::TypInfo
