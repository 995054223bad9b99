#pragma once
// Published properties: each class lists its properties once (name, kind, accessors, default); subclasses inherit
// and may override them by name, and callers read and write them by name or by dotted path ("Margins.Left").

#include "Platform.SysUtils.h"

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace Platform::Classes {
class TObject;
}

namespace Platform::TypInfo {

using Platform::Classes::TObject;

enum TTypeKind { tkUnknown, tkInteger, tkInt64, tkFloat, tkString, tkBoolean, tkEnumeration, tkSet, tkClass, tkMethod };

// A set of kinds, one bit per TTypeKind.
using TTypeKinds = uint32_t;
constexpr TTypeKinds TypeKindBit(TTypeKind Kind) {
    return TTypeKinds(1) << unsigned(Kind);
}
constexpr bool KindIn(TTypeKinds Kinds, TTypeKind Kind) {
    return (Kinds & TypeKindBit(Kind)) != 0;
}
constexpr TTypeKinds tkAny = ~TTypeKinds(0);
constexpr TTypeKinds tkProperties = tkAny & ~TypeKindBit(tkMethod);  // everything but events
constexpr TTypeKinds tkOrdinal = TypeKindBit(tkInteger) | TypeKindBit(tkInt64) | TypeKindBit(tkBoolean) |
                                 TypeKindBit(tkEnumeration) | TypeKindBit(tkSet);

// An unknown property or path, or a write to a read-only property.
class EPropertyError : public SysUtils::Exception {
public:
    using Exception::Exception;
};
// A value that does not fit the property (wrong kind, out of range, unknown enumeration name).
class EPropertyConvertError : public SysUtils::Exception {
public:
    using Exception::Exception;
};

// The value names of an enumeration whose values run from 0 upwards without gaps; also the element names of a set
// (element i is bit i).
class TEnumInfo {
public:
    TEnumInfo(std::wstring Name, std::vector<std::wstring> ValueNames);
    const std::wstring& Name() const noexcept { return FName; }
    int Count() const noexcept { return int(FValueNames.size()); }
    // EPropertyConvertError outside 0..Count-1.
    const std::wstring& ValueName(int Ordinal) const;
    // -1 when no value has that name (compared without regard to ASCII case).
    int ValueOf(std::wstring_view ValueName) const;

private:
    std::wstring FName;
    std::vector<std::wstring> FValueNames;
};

#define PLATFORM_TYPINFO_WIDEN2(x) L##x
#define PLATFORM_TYPINFO_WIDEN(x) PLATFORM_TYPINFO_WIDEN2(x)

// Gives an enumeration its value names, found through argument-dependent lookup by the registry. Place it in the
// enumeration's namespace (for an enumeration nested in a class, write `friend PLATFORM_ENUM_INFO(...)` inside it):
//   enum class FXAnimationKind { Linear, Exponential };
//   PLATFORM_ENUM_INFO(FXAnimationKind, L"Linear", L"Exponential")
#define PLATFORM_ENUM_INFO(EnumType, ...)                                                                   \
    inline const ::Platform::TypInfo::TEnumInfo& EnumTypeInfo(EnumType) {                                   \
        static const ::Platform::TypInfo::TEnumInfo Info(PLATFORM_TYPINFO_WIDEN(#EnumType), {__VA_ARGS__}); \
        return Info;                                                                                        \
    }

template <class E>
concept HasEnumInfo = std::is_enum_v<E> && requires(E Value) {
    { EnumTypeInfo(Value) } -> std::same_as<const TEnumInfo&>;
};

// The name of an enumeration value, e.g. GetEnumName(FXAnimationKind::Linear) == L"Linear".
template <HasEnumInfo E>
const std::wstring& GetEnumName(E Value) {
    return EnumTypeInfo(Value).ValueName(int(Value));
}
const std::wstring& GetEnumName(const TEnumInfo& Info, int Ordinal);
int GetEnumValue(const TEnumInfo& Info, std::wstring_view ValueName);  // -1 when unknown

// A property value of any kind, as GetPropValue gives it and SetPropValue takes it: empty, Boolean, integer (all
// ordinal kinds), float, string (also enumeration and set names), or object.
class TPropValue {
public:
    using TVariant = std::variant<std::monostate, bool, int64_t, double, std::wstring, TObject*>;

    TPropValue() = default;
    TPropValue(bool Value) : FValue(Value) {}
    template <std::integral I>
    requires(!std::same_as<I, bool>) TPropValue(I Value) : FValue(int64_t(Value)) {}
    template <class E>
    requires std::is_enum_v<E> TPropValue(E Value) : FValue(int64_t(Value)) {}
    template <std::floating_point F>
    TPropValue(F Value) : FValue(double(Value)) {}
    TPropValue(std::wstring Value) : FValue(std::move(Value)) {}
    TPropValue(const wchar_t* Value) : FValue(std::wstring(Value)) {}
    TPropValue(TObject* Value) : FValue(Value) {}
    TPropValue(std::nullptr_t) : FValue(static_cast<TObject*>(nullptr)) {}

    bool IsEmpty() const noexcept { return std::holds_alternative<std::monostate>(FValue); }
    template <class X>
    bool Is() const noexcept {
        return std::holds_alternative<X>(FValue);
    }
    // std::bad_variant_access when the value holds another type.
    template <class X>
    const X& As() const {
        return std::get<X>(FValue);
    }
    const TVariant& Variant() const noexcept { return FValue; }
    bool operator==(const TPropValue&) const = default;

private:
    TVariant FValue;
};

class TClassInfo;

// One published property. Its accessors take an instance of the declaring class (or of a subclass) and raise
// EPropertyError for any other instance; the typed ones raise EPropertyConvertError for a property of another kind.
class TPropInfo {
public:
    const std::wstring& Name() const noexcept { return FName; }
    TTypeKind Kind() const noexcept { return FKind; }
    // Value names of an enumeration, element names of a set; nullptr for other kinds.
    const TEnumInfo* EnumType() const noexcept { return FEnumType; }
    // Declared class of a class property when it has class information; nullptr otherwise.
    const TClassInfo* PropClass() const;
    // The std::function type of an event property; nullptr for other kinds.
    const std::type_info* MethodType() const noexcept { return FMethodType; }
    const TClassInfo& DeclaringClass() const noexcept { return *FDeclaringClass; }
    bool IsWritable() const noexcept { return FWritable; }
    // The value a stream omits; canonical form of the kind (string, Boolean, integer, float, object).
    const std::optional<TPropValue>& Default() const noexcept { return FDefault; }
    bool IsDefaultValue(const TObject* Instance) const;

    int64_t GetOrd(const TObject* Instance) const;  // integer, Int64, Boolean (0/1), enumeration, set (bit mask)
    void SetOrd(TObject* Instance, int64_t Value) const;
    double GetFloat(const TObject* Instance) const;
    void SetFloat(TObject* Instance, double Value) const;
    std::wstring GetStr(const TObject* Instance) const;
    void SetStr(TObject* Instance, const std::wstring& Value) const;
    TObject* GetObject(const TObject* Instance) const;
    void SetObject(TObject* Instance, TObject* Value) const;  // EPropertyConvertError for an object of another class
    std::any GetMethod(const TObject* Instance) const;
    void SetMethod(TObject* Instance, const std::any& Value) const;
    // Variant-like access; with PreferStrings, enumerations, sets and Booleans come as their names.
    TPropValue GetValue(const TObject* Instance, bool PreferStrings = true) const;
    void SetValue(TObject* Instance, const TPropValue& Value) const;

private:
    template <class T>
    friend class TClassInfoBuilder;
    friend class TClassInfo;

    void CheckInstance(const TObject* Instance) const;
    void CheckKind(TTypeKinds Kinds) const;
    void CheckWritable() const;
    void SetDefault(const TPropValue& Value);

    std::wstring FName;
    TTypeKind FKind = tkUnknown;
    bool FWritable = false;
    const TEnumInfo* FEnumType = nullptr;
    const TClassInfo& (*FPropClass)() = nullptr;
    const std::type_info* FMethodType = nullptr;
    const TClassInfo* FDeclaringClass = nullptr;
    std::optional<TPropValue> FDefault;
    std::function<int64_t(const TObject*)> FGetOrd;
    std::function<void(TObject*, int64_t)> FSetOrd;
    std::function<double(const TObject*)> FGetFloat;
    std::function<void(TObject*, double)> FSetFloat;
    std::function<std::wstring(const TObject*)> FGetStr;
    std::function<void(TObject*, const std::wstring&)> FSetStr;
    std::function<TObject*(const TObject*)> FGetObject;
    std::function<void(TObject*, TObject*)> FSetObject;
    std::function<std::any(const TObject*)> FGetMethod;
    std::function<void(TObject*, const std::any&)> FSetMethod;
};

// What a builder collects; TClassInfo is made from it.
struct TClassInfoData {
    std::wstring Name;
    const TClassInfo* Parent = nullptr;
    std::vector<TPropInfo> Properties;
};

// The class information of one class: its name, its parent's information and its published properties (the
// parent's list with this class's own properties; an own property with a parent's name takes that property's
// place, new ones follow in registration order). Immutable once built, so any thread may read it.
class TClassInfo {
public:
    // EPropertyError when Data lists one name twice.
    explicit TClassInfo(const TClassInfoData& Data);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::wstring& Name() const noexcept { return FName; }
    const TClassInfo* Parent() const noexcept { return FParent; }
    bool InheritsFrom(const TClassInfo& AClass) const noexcept;  // true for the class itself
    const std::vector<const TPropInfo*>& Properties() const noexcept { return FAll; }
    const TPropInfo* FindProperty(std::wstring_view PropName) const noexcept;  // without regard to ASCII case

private:
    std::wstring FName;
    const TClassInfo* FParent;
    std::vector<TPropInfo> FOwn;
    std::vector<const TPropInfo*> FAll;
};

namespace Detail {

template <class X>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

template <class T, class G>
using GetterResult = decltype(std::invoke(std::declval<const G&>(), std::declval<T&>()));

template <class T, class G>
using GetterValue = std::remove_cvref_t<GetterResult<T, G>>;

template <class T, class G>
decltype(auto) Get(const G& Getter, const TObject* Instance) {
    // Getters may be non-const member functions; instances are never const objects, only const views.
    return std::invoke(Getter, const_cast<T&>(*static_cast<const T*>(Instance)));
}

template <class T, class S, class V>
void Set(const S& Setter, TObject* Instance, V&& Value) {
    T& Object = *static_cast<T*>(Instance);
    if constexpr (std::is_member_object_pointer_v<S>)
        std::invoke(Setter, Object) = std::forward<V>(Value);
    else
        std::invoke(Setter, Object, std::forward<V>(Value));
}

[[noreturn]] void RaiseRange(const std::wstring& PropName, int64_t Value);

template <class V>
V CheckedOrdinal(const std::wstring& PropName, int64_t Value) {
    if constexpr (std::is_same_v<V, bool>) {
        return Value != 0;
    } else {
        // A 32-bit property travels as a 32-bit integer: an unsigned one (a colour with its high byte set,
        // such as a system colour) comes back as the negative number of the same bits.
        if constexpr (std::is_unsigned_v<V> && sizeof(V) == sizeof(int32_t))
            if (Value < 0 && Value >= INT32_MIN)
                return V(uint32_t(int32_t(Value)));
        if (!std::in_range<V>(Value))
            RaiseRange(PropName, Value);
        return V(Value);
    }
}

template <class X>
constexpr bool IsObjectPointer = std::is_pointer_v<X>&& std::is_class_v<std::remove_pointer_t<X>>;

}  // namespace Detail

// Builds the class information of T inside T::StaticClassInfo (T declares itself with PLATFORM_CLASS):
//   const TClassInfo& TMyLabel::StaticClassInfo() {
//       static const TClassInfo Info(TClassInfoBuilder<TMyLabel>()
//           .Property(L"Caption", &TMyLabel::GetCaption, &TMyLabel::SetCaption)
//           .Property(L"Tag", &TMyLabel::FTag, &TMyLabel::FTag).Default(0)  // a field read and written directly
//           .Property(L"Percent", &TMyLabel::GetPercent));                  // no setter: read-only
//       return Info;
//   }
// Getters and setters are member functions, data members or callables taking T&. The kind follows from the
// getter's type: std::wstring, bool, integers (up to 32 bits: tkInteger, 64 bits: tkInt64), floating point,
// enumerations with PLATFORM_ENUM_INFO, pointers to TObject classes (tkClass), std::function (tkMethod). Sets are
// registered with SetProperty and their element enumeration.
template <class T>
class TClassInfoBuilder {
public:
    TClassInfoBuilder() : TClassInfoBuilder(T::ClassInfoName) {}
    explicit TClassInfoBuilder(std::wstring ClassName) {
        static_assert(std::is_same_v<typename T::ClassInfoSelf, T>, "declare the class with PLATFORM_CLASS");
        FData.Name = std::move(ClassName);
        if constexpr (requires { typename T::inherited; })
            FData.Parent = &T::inherited::StaticClassInfo();
    }

    template <class G, class S>
    TClassInfoBuilder& Property(std::wstring Name, G Getter, S Setter) {
        TPropInfo& Info = Add<G>(std::move(Name), Getter);
        Info.FWritable = true;
        using V = Detail::GetterValue<T, G>;
        if constexpr (std::is_same_v<V, std::wstring>) {
            Info.FSetStr = [Setter](TObject* I, const std::wstring& Value) { Detail::Set<T>(Setter, I, Value); };
        } else if constexpr (std::is_enum_v<V>) {
            Info.FSetOrd = [Setter, Enum = Info.FEnumType, PropName = Info.FName](TObject* I, int64_t Value) {
                if (Value < 0 || Value >= Enum->Count())
                    Detail::RaiseRange(PropName, Value);
                Detail::Set<T>(Setter, I, V(Value));
            };
        } else if constexpr (std::is_integral_v<V>) {
            Info.FSetOrd = [Setter, PropName = Info.FName](TObject* I, int64_t Value) {
                Detail::Set<T>(Setter, I, Detail::CheckedOrdinal<V>(PropName, Value));
            };
        } else if constexpr (std::is_floating_point_v<V>) {
            Info.FSetFloat = [Setter](TObject* I, double Value) { Detail::Set<T>(Setter, I, V(Value)); };
        } else if constexpr (Detail::IsObjectPointer<V>) {
            Info.FSetObject = [Setter, PropName = Info.FName](TObject* I, TObject* Value) {
                V Typed = nullptr;
                if (Value) {
                    Typed = dynamic_cast<V>(Value);
                    if (!Typed)
                        throw EPropertyConvertError(L"The object does not fit property " + PropName);
                }
                Detail::Set<T>(Setter, I, Typed);
            };
        } else if constexpr (Detail::IsStdFunction<V>::value) {
            Info.FSetMethod = [Setter, PropName = Info.FName](TObject* I, const std::any& Value) {
                const V* Typed = std::any_cast<V>(&Value);
                if (!Typed)
                    throw EPropertyConvertError(L"The handler does not fit event " + PropName);
                Detail::Set<T>(Setter, I, *Typed);
            };
        }
        return *this;
    }

    // Read-only property.
    template <class G>
    TClassInfoBuilder& Property(std::wstring Name, G Getter) {
        Add<G>(std::move(Name), Getter);
        return *this;
    }

    // A set property; its value (an integer or enumeration type) is a bit mask, bit i standing for element i.
    template <class G, class S>
    TClassInfoBuilder& SetProperty(std::wstring Name, const TEnumInfo& Elements, G Getter, S Setter) {
        using V = Detail::GetterValue<T, G>;
        static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "a set is held as a bit mask");
        TPropInfo& Info = NewProperty(std::move(Name), tkSet);
        Info.FEnumType = &Elements;
        Info.FGetOrd = [Getter](const TObject* I) { return int64_t(static_cast<uint64_t>(Detail::Get<T>(Getter, I))); };
        Info.FWritable = true;
        Info.FSetOrd = [Setter, Count = Elements.Count(), PropName = Info.FName](TObject* I, int64_t Value) {
            const uint64_t Mask = Count >= 64 ? ~uint64_t(0) : (uint64_t(1) << Count) - 1;
            if ((uint64_t(Value) & ~Mask) != 0)
                Detail::RaiseRange(PropName, Value);
            Detail::Set<T>(Setter, I, static_cast<V>(Value));
        };
        return *this;
    }

    // The default value of the property registered last.
    TClassInfoBuilder& Default(const TPropValue& Value) {
        if (FData.Properties.empty())
            throw EPropertyError(L"A default needs a property");
        FData.Properties.back().SetDefault(Value);
        return *this;
    }

    operator const TClassInfoData&() const noexcept { return FData; }

private:
    TPropInfo& NewProperty(std::wstring Name, TTypeKind Kind) {
        TPropInfo& Info = FData.Properties.emplace_back();
        Info.FName = std::move(Name);
        Info.FKind = Kind;
        return Info;
    }

    template <class G>
    TPropInfo& Add(std::wstring Name, G Getter) {
        using V = Detail::GetterValue<T, G>;
        if constexpr (std::is_same_v<V, std::wstring>) {
            TPropInfo& Info = NewProperty(std::move(Name), tkString);
            Info.FGetStr = [Getter](const TObject* I) { return std::wstring(Detail::Get<T>(Getter, I)); };
            return Info;
        } else if constexpr (std::is_same_v<V, bool>) {
            TPropInfo& Info = NewProperty(std::move(Name), tkBoolean);
            Info.FGetOrd = [Getter](const TObject* I) { return int64_t(Detail::Get<T>(Getter, I) ? 1 : 0); };
            return Info;
        } else if constexpr (std::is_enum_v<V>) {
            static_assert(HasEnumInfo<V>, "give the enumeration its names with PLATFORM_ENUM_INFO");
            TPropInfo& Info = NewProperty(std::move(Name), tkEnumeration);
            Info.FEnumType = &EnumTypeInfo(V{});
            Info.FGetOrd = [Getter](const TObject* I) { return int64_t(Detail::Get<T>(Getter, I)); };
            return Info;
        } else if constexpr (std::is_integral_v<V>) {
            TPropInfo& Info = NewProperty(std::move(Name), sizeof(V) <= 4 ? tkInteger : tkInt64);
            Info.FGetOrd = [Getter](const TObject* I) { return int64_t(Detail::Get<T>(Getter, I)); };
            return Info;
        } else if constexpr (std::is_floating_point_v<V>) {
            TPropInfo& Info = NewProperty(std::move(Name), tkFloat);
            Info.FGetFloat = [Getter](const TObject* I) { return double(Detail::Get<T>(Getter, I)); };
            return Info;
        } else if constexpr (Detail::IsObjectPointer<V>) {
            using C = std::remove_cv_t<std::remove_pointer_t<V>>;
            static_assert(std::is_base_of_v<TObject, C>, "a class property holds a TObject");
            TPropInfo& Info = NewProperty(std::move(Name), tkClass);
            if constexpr (requires { C::StaticClassInfo(); })
                Info.FPropClass = &C::StaticClassInfo;
            Info.FGetObject = [Getter](const TObject* I) -> TObject* {
                return const_cast<C*>(Detail::Get<T>(Getter, I));
            };
            return Info;
        } else if constexpr (Detail::IsStdFunction<V>::value) {
            TPropInfo& Info = NewProperty(std::move(Name), tkMethod);
            Info.FMethodType = &typeid(V);
            Info.FGetMethod = [Getter](const TObject* I) { return std::any(V(Detail::Get<T>(Getter, I))); };
            return Info;
        } else {
            static_assert(sizeof(V) == 0, "this value type cannot be published");
        }
    }

    TClassInfoData FData;
};

// Declares the class information of a class; write it first in the class body (it leaves the access private):
//   class TMyLabel : public Platform::Classes::TComponent {
//       PLATFORM_CLASS(TMyLabel, Platform::Classes::TComponent)
//   public: ...
// and define TMyLabel::StaticClassInfo with a TClassInfoBuilder. ClassName() and ClassInfo() of an instance give
// the most derived class that declares itself this way.
#define PLATFORM_CLASS(ClassType, BaseType)                                             \
public:                                                                                 \
    using inherited = BaseType;                                                         \
    using ClassInfoSelf = ClassType;                                                    \
    static constexpr const wchar_t* ClassInfoName = PLATFORM_TYPINFO_WIDEN(#ClassType); \
    static const ::Platform::TypInfo::TClassInfo& StaticClassInfo();                    \
    const ::Platform::TypInfo::TClassInfo& ClassInfo() const override {                 \
        return StaticClassInfo();                                                       \
    }                                                                                   \
                                                                                        \
private:

// The same for a class that publishes nothing of its own (StaticClassInfo is defined inline).
#define PLATFORM_CLASS_NO_PROPERTIES(ClassType, BaseType)                                                       \
public:                                                                                                         \
    using inherited = BaseType;                                                                                 \
    using ClassInfoSelf = ClassType;                                                                            \
    static constexpr const wchar_t* ClassInfoName = PLATFORM_TYPINFO_WIDEN(#ClassType);                         \
    static const ::Platform::TypInfo::TClassInfo& StaticClassInfo() {                                           \
        static const ::Platform::TypInfo::TClassInfo Info(::Platform::TypInfo::TClassInfoBuilder<ClassType>{}); \
        return Info;                                                                                            \
    }                                                                                                           \
    const ::Platform::TypInfo::TClassInfo& ClassInfo() const override {                                         \
        return StaticClassInfo();                                                                               \
    }                                                                                                           \
                                                                                                                \
private:

// Lookup by one property name (nullptr when the class does not publish it).
const TPropInfo* GetPropInfo(const TObject* Instance, std::wstring_view PropName);
const TPropInfo* GetPropInfo(const TClassInfo& AClass, std::wstring_view PropName);

// The published properties whose kind is in Kinds, in declaration order or sorted by name.
std::vector<const TPropInfo*> GetPropList(const TObject* Instance, TTypeKinds Kinds = tkAny, bool SortList = false);
std::vector<const TPropInfo*> GetPropList(const TClassInfo& AClass, TTypeKinds Kinds = tkAny, bool SortList = false);

// Dotted paths: every part but the last names a class property whose (non-nil) value is the next object.
// ResolvePropPath gives the object that owns the final property, or raises EPropertyError; FindPropPath gives
// false instead. The functions below that take a name accept such a path too.
TObject* ResolvePropPath(TObject* Instance, std::wstring_view Path, const TPropInfo*& PropInfo);
bool FindPropPath(TObject* Instance, std::wstring_view Path, TObject*& Target, const TPropInfo*& PropInfo) noexcept;

bool IsPublishedProp(const TObject* Instance, std::wstring_view PropName) noexcept;
TTypeKind PropType(const TObject* Instance, std::wstring_view PropName);
bool PropIsType(const TObject* Instance, std::wstring_view PropName, TTypeKind Kind);
bool IsWritableProp(const TObject* Instance, std::wstring_view PropName);

std::wstring GetStrProp(const TObject* Instance, std::wstring_view PropName);
void SetStrProp(TObject* Instance, std::wstring_view PropName, const std::wstring& Value);
int64_t GetOrdProp(const TObject* Instance, std::wstring_view PropName);
void SetOrdProp(TObject* Instance, std::wstring_view PropName, int64_t Value);
double GetFloatProp(const TObject* Instance, std::wstring_view PropName);
void SetFloatProp(TObject* Instance, std::wstring_view PropName, double Value);
// Enumerations and Booleans by value name ("True"/"False").
std::wstring GetEnumProp(const TObject* Instance, std::wstring_view PropName);
void SetEnumProp(TObject* Instance, std::wstring_view PropName, std::wstring_view ValueName);
// Sets as comma-separated element names, optionally in brackets; SetSetProp accepts either form.
std::wstring GetSetProp(const TObject* Instance, std::wstring_view PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, std::wstring_view PropName, std::wstring_view Value);
TObject* GetObjectProp(const TObject* Instance, std::wstring_view PropName);
void SetObjectProp(TObject* Instance, std::wstring_view PropName, TObject* Value);
TPropValue GetPropValue(const TObject* Instance, std::wstring_view PropName, bool PreferStrings = true);
// Converts between kinds where the meaning is plain (integer text to an integer, a name to an enumeration, ...);
// EPropertyConvertError otherwise.
void SetPropValue(TObject* Instance, std::wstring_view PropName, const TPropValue& Value);

template <class F>
F GetMethodProp(const TObject* Instance, std::wstring_view PropName) {
    const TPropInfo* Info = nullptr;
    TObject* Target = ResolvePropPath(const_cast<TObject*>(Instance), PropName, Info);
    std::any Value = Info->GetMethod(Target);
    if (F* Typed = std::any_cast<F>(&Value))
        return *Typed;
    throw EPropertyConvertError(L"The handler type does not fit event " + Info->Name());
}
template <class F>
void SetMethodProp(TObject* Instance, std::wstring_view PropName, F Handler) {
    const TPropInfo* Info = nullptr;
    TObject* Target = ResolvePropPath(Instance, PropName, Info);
    Info->SetMethod(Target, std::any(std::move(Handler)));
}

// Copies every property of Source whose kind is in Kinds (events never) to the property of the same name of Dest,
// in name order, strings preferred; properties that Dest lacks or cannot write are left out.
void AssignPublishedProps(TObject* Dest, const TObject* Source, TTypeKinds Kinds = tkProperties);

}  // namespace Platform::TypInfo
