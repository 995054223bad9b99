#pragma once
// Published properties: each class lists its properties once (name, kind, accessors, default); subclasses inherit
// and may override them by name, and callers read and write them by name or by dotted path ("Margins.Left").

#include "Platform.SysUtils.h"

#include <any>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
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
    // From literals, as PLATFORM_ENUM_INFO gives them: one call where the strings are made, not one per name.
    TEnumInfo(const wchar_t* Name, std::initializer_list<const wchar_t*> ValueNames);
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
class TPropInfo;

namespace Detail {

// What every property with the same kind and accessor types shares: the kind, the accepted range, and the plain
// functions that call the accessors. There is one constant of this per accessor combination, so that a published
// property costs its name, its accessors' bytes and a pointer to that constant.
using TGetOrd = int64_t (*)(const TPropInfo&, const TObject*);
using TGetFloat = double (*)(const TPropInfo&, const TObject*);
using TGetStr = std::wstring (*)(const TPropInfo&, const TObject*);
using TGetObject = TObject* (*)(const TPropInfo&, const TObject*);
using TGetMethod = std::any (*)(const TPropInfo&, const TObject*);
using TSetOrd = void (*)(const TPropInfo&, TObject*, int64_t);
using TSetFloat = void (*)(const TPropInfo&, TObject*, double);
using TSetStr = void (*)(const TPropInfo&, TObject*, const std::wstring&);
using TSetObject = void (*)(const TPropInfo&, TObject*, TObject*);
using TSetMethod = void (*)(const TPropInfo&, TObject*, const std::any&);

struct TPropTraits {
    TTypeKind Kind = tkUnknown;
    bool Writable = false;
    // tkInteger and tkInt64: the value type's size in bytes and sign, which give the values the setter accepts.
    uint8_t OrdSize = 0;
    bool OrdSigned = false;
    // In the unions, the member that fits Kind is the one set.
    union {
        std::nullptr_t None = nullptr;
        const TEnumInfo& (*EnumType)();    // tkEnumeration
        const TClassInfo& (*PropClass)();  // tkClass; nullptr when the class has no class information
        const std::type_info* MethodType;  // tkMethod
    } Type;
    union {
        std::nullptr_t None = nullptr;
        TGetOrd Ord;
        TGetFloat Float;
        TGetStr Str;
        TGetObject Object;
        TGetMethod Method;
    } Get;
    union {
        std::nullptr_t None = nullptr;
        TSetOrd Ord;
        TSetFloat Float;
        TSetStr Str;
        TSetObject Object;
        TSetMethod Method;
    } Set;
};

inline constexpr TPropTraits NoPropTraits{};

template <class Self>
struct TAccessorCalls;

}  // namespace Detail

// One published property. Its accessors take an instance of the declaring class (or of a subclass) and raise
// EPropertyError for any other instance; the typed ones raise EPropertyConvertError for a property of another kind.
class TPropInfo {
public:
    const std::wstring& Name() const noexcept { return FName; }
    TTypeKind Kind() const noexcept { return FTraits->Kind; }
    // Value names of an enumeration, element names of a set; nullptr for other kinds.
    const TEnumInfo* EnumType() const noexcept { return FEnumType; }
    // Declared class of a class property when it has class information; nullptr otherwise.
    const TClassInfo* PropClass() const;
    // The std::function type of an event property; nullptr for other kinds.
    const std::type_info* MethodType() const noexcept {
        return FTraits->Kind == tkMethod ? FTraits->Type.MethodType : nullptr;
    }
    const TClassInfo& DeclaringClass() const noexcept { return *FDeclaringClass; }
    bool IsWritable() const noexcept { return FTraits->Writable; }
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
    template <class Self>
    friend struct Detail::TAccessorCalls;
    friend class TClassInfoBuilderBase;
    friend class TClassInfo;

    // A getter or setter as it was registered: a member pointer or a small callable kept in place (they are
    // trivially copyable), anything larger on the heap, shared between the copies of the property.
    class TAccessor {
    public:
        template <class F>
        static constexpr bool InPlace = std::is_trivially_copyable_v<F> && sizeof(F) <= 2 * sizeof(void*) &&
                                        alignof(F) <= alignof(void*);

        template <class F>
        void Put(const F& Callable) {
            if constexpr (InPlace<F>)
                ::new (static_cast<void*>(FBytes)) F(Callable);
            else
                FHeld = std::make_shared<F>(Callable);
        }
        template <class F>
        const F& Get() const noexcept {
            if constexpr (InPlace<F>)
                return *std::launder(reinterpret_cast<const F*>(FBytes));
            else
                return *static_cast<const F*>(FHeld.get());
        }

    private:
        alignas(void*) unsigned char FBytes[2 * sizeof(void*)] = {};
        std::shared_ptr<const void> FHeld;
    };

    void CheckInstance(const TObject* Instance) const;
    void CheckKind(TTypeKinds Kinds) const;
    void CheckWritable() const;
    void SetDefault(const TPropValue& Value);

    std::wstring FName;
    const Detail::TPropTraits* FTraits = &Detail::NoPropTraits;
    const TEnumInfo* FEnumType = nullptr;
    const TClassInfo* FDeclaringClass = nullptr;
    std::optional<TPropValue> FDefault;
    TAccessor FGetter;
    TAccessor FSetter;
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
[[noreturn]] void RaiseObjectMismatch(const std::wstring& PropName);
[[noreturn]] void RaiseHandlerMismatch(const std::wstring& PropName);

template <class V>
V CastObject(const TPropInfo& Info, TObject* Value) {
    V Typed = nullptr;
    if (Value) {
        Typed = dynamic_cast<V>(Value);
        if (!Typed)
            RaiseObjectMismatch(Info.Name());
    }
    return Typed;
}

template <class V>
const V& CastHandler(const TPropInfo& Info, const std::any& Value) {
    const V* Typed = std::any_cast<V>(&Value);
    if (!Typed)
        RaiseHandlerMismatch(Info.Name());
    return *Typed;
}

template <class E>
const TEnumInfo& EnumInfoOf() {
    return EnumTypeInfo(E{});
}

template <class X>
constexpr bool IsObjectPointer = std::is_pointer_v<X>&& std::is_class_v<std::remove_pointer_t<X>>;

// A member pointer of a TObject class is kept as a member pointer of TObject: what calls it then depends on the
// member's type alone, not on its class, and all classes share it. The instance is always of the member's class
// (TPropInfo checks it before any call), so the member is there.
template <class T, class F>
struct TAccessorOf {
    using Self = T;
    using Type = F;
};
template <class T, class R, class C>
requires std::is_base_of_v<TObject, C>
struct TAccessorOf<T, R C::*> {
    using Self = TObject;
    using Type = R TObject::*;
};

// The functions that call one accessor type on instances of Self (TObject for member pointers, the builder's class
// for other callables); V is the getter's value type.
template <class Self>
struct TAccessorCalls {
    template <class G>
    static int64_t GetOrd(const TPropInfo& Info, const TObject* I) {
        return int64_t(Detail::Get<Self>(Info.FGetter.template Get<G>(), I));
    }
    template <class G>
    static double GetFloat(const TPropInfo& Info, const TObject* I) {
        return double(Detail::Get<Self>(Info.FGetter.template Get<G>(), I));
    }
    template <class G>
    static std::wstring GetStr(const TPropInfo& Info, const TObject* I) {
        return std::wstring(Detail::Get<Self>(Info.FGetter.template Get<G>(), I));
    }
    template <class G, class C>
    static TObject* GetObject(const TPropInfo& Info, const TObject* I) {
        return const_cast<C*>(Detail::Get<Self>(Info.FGetter.template Get<G>(), I));
    }
    template <class G, class V>
    static std::any GetMethod(const TPropInfo& Info, const TObject* I) {
        return std::any(V(Detail::Get<Self>(Info.FGetter.template Get<G>(), I)));
    }
    // TPropInfo::SetOrd has checked the range; the conversion keeps the bits of a 32-bit unsigned value.
    template <class S, class V>
    static void SetOrd(const TPropInfo& Info, TObject* I, int64_t Value) {
        Detail::Set<Self>(Info.FSetter.template Get<S>(), I, static_cast<V>(Value));
    }
    template <class S, class V>
    static void SetFloat(const TPropInfo& Info, TObject* I, double Value) {
        Detail::Set<Self>(Info.FSetter.template Get<S>(), I, V(Value));
    }
    template <class S>
    static void SetStr(const TPropInfo& Info, TObject* I, const std::wstring& Value) {
        Detail::Set<Self>(Info.FSetter.template Get<S>(), I, Value);
    }
    template <class S, class V>
    static void SetObject(const TPropInfo& Info, TObject* I, TObject* Value) {
        Detail::Set<Self>(Info.FSetter.template Get<S>(), I, Detail::CastObject<V>(Info, Value));
    }
    template <class S, class V>
    static void SetMethod(const TPropInfo& Info, TObject* I, const std::any& Value) {
        Detail::Set<Self>(Info.FSetter.template Get<S>(), I, Detail::CastHandler<V>(Info, Value));
    }
};

// The shared constant of a property with getter G and setter S (void: read-only), both called on Self.
template <class Self, class G, class S>
constexpr TPropTraits MakePropTraits() {
    using V = GetterValue<Self, G>;
    using Calls = TAccessorCalls<Self>;
    constexpr bool Writable = !std::is_void_v<S>;
    TPropTraits Traits;
    Traits.Writable = Writable;
    if constexpr (std::is_same_v<V, std::wstring>) {
        Traits.Kind = tkString;
        Traits.Get.Str = &Calls::template GetStr<G>;
        if constexpr (Writable)
            Traits.Set.Str = &Calls::template SetStr<S>;
    } else if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_integral_v<V>) {
        if constexpr (std::is_same_v<V, bool>) {
            Traits.Kind = tkBoolean;
        } else if constexpr (std::is_enum_v<V>) {
            static_assert(HasEnumInfo<V>, "give the enumeration its names with PLATFORM_ENUM_INFO");
            Traits.Kind = tkEnumeration;
            Traits.Type.EnumType = &EnumInfoOf<V>;
        } else {
            Traits.Kind = sizeof(V) <= 4 ? tkInteger : tkInt64;
            Traits.OrdSize = uint8_t(sizeof(V));
            Traits.OrdSigned = std::is_signed_v<V>;
        }
        Traits.Get.Ord = &Calls::template GetOrd<G>;
        if constexpr (Writable)
            Traits.Set.Ord = &Calls::template SetOrd<S, V>;
    } else if constexpr (std::is_floating_point_v<V>) {
        Traits.Kind = tkFloat;
        Traits.Get.Float = &Calls::template GetFloat<G>;
        if constexpr (Writable)
            Traits.Set.Float = &Calls::template SetFloat<S, V>;
    } else if constexpr (IsObjectPointer<V>) {
        using C = std::remove_cv_t<std::remove_pointer_t<V>>;
        static_assert(std::is_base_of_v<TObject, C>, "a class property holds a TObject");
        Traits.Kind = tkClass;
        Traits.Type.PropClass = nullptr;
        if constexpr (requires { C::StaticClassInfo(); })
            Traits.Type.PropClass = &C::StaticClassInfo;
        Traits.Get.Object = &Calls::template GetObject<G, C>;
        if constexpr (Writable)
            Traits.Set.Object = &Calls::template SetObject<S, V>;
    } else if constexpr (IsStdFunction<V>::value) {
        Traits.Kind = tkMethod;
        Traits.Type.MethodType = &typeid(V);
        Traits.Get.Method = &Calls::template GetMethod<G, V>;
        if constexpr (Writable)
            Traits.Set.Method = &Calls::template SetMethod<S, V>;
    } else {
        static_assert(sizeof(V) == 0, "this value type cannot be published");
    }
    return Traits;
}

template <class Self, class G, class S>
inline constexpr TPropTraits PropTraits = MakePropTraits<Self, G, S>();

// A set: the value (an integer or enumeration type) is a bit mask, bit i standing for element i.
template <class Self, class G, class S>
constexpr TPropTraits MakeSetTraits() {
    using V = GetterValue<Self, G>;
    static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "a set is held as a bit mask");
    TPropTraits Traits;
    Traits.Kind = tkSet;
    Traits.Writable = true;
    Traits.Get.Ord = &TAccessorCalls<Self>::template GetOrd<G>;
    Traits.Set.Ord = &TAccessorCalls<Self>::template SetOrd<S, V>;
    return Traits;
}

template <class Self, class G, class S>
inline constexpr TPropTraits SetTraits = MakeSetTraits<Self, G, S>();

}  // namespace Detail

// The part of every builder that does not depend on the class: the data it collects, adding a property, defaults.
class TClassInfoBuilderBase {
public:
    operator const TClassInfoData&() const noexcept { return FData; }

protected:
    TClassInfoBuilderBase(const wchar_t* ClassName, const TClassInfo* Parent);
    TClassInfoBuilderBase(std::wstring_view ClassName, const TClassInfo* Parent);
    TPropInfo& AddProperty(const Detail::TPropTraits& Traits, const wchar_t* Name);
    TPropInfo& AddProperty(const Detail::TPropTraits& Traits, const std::wstring& Name);
    // The default value of the property registered last; EPropertyError before the first property.
    void DefaultValue(const TPropValue& Value);
    void DefaultBool(bool Value);
    void DefaultInt(int64_t Value);
    void DefaultFloat(double Value);
    void DefaultText(const wchar_t* Value);
    void DefaultNil();

    TClassInfoData FData;
};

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
//
// A class lists many properties and builds its list once: the calls below are inlined into StaticClassInfo so that
// each property there is one call with constants, not a call of its own with its accessors spilled to the stack.
template <class T>
class TClassInfoBuilder : public TClassInfoBuilderBase {
public:
    TClassInfoBuilder() : TClassInfoBuilderBase(T::ClassInfoName, ParentInfo()) { CheckDeclared(); }
    explicit TClassInfoBuilder(std::wstring_view ClassName) : TClassInfoBuilderBase(ClassName, ParentInfo()) {
        CheckDeclared();
    }

    template <class G, class S>
    [[gnu::always_inline]] TClassInfoBuilder& Property(const wchar_t* Name, G Getter, S Setter) {
        return Add(Name, Getter, Setter);
    }
    template <class G, class S>
    TClassInfoBuilder& Property(const std::wstring& Name, G Getter, S Setter) {
        return Add(Name, Getter, Setter);
    }

    // Read-only property.
    template <class G>
    [[gnu::always_inline]] TClassInfoBuilder& Property(const wchar_t* Name, G Getter) {
        return Add(Name, Getter);
    }
    template <class G>
    TClassInfoBuilder& Property(const std::wstring& Name, G Getter) {
        return Add(Name, Getter);
    }

    // A set property; its value (an integer or enumeration type) is a bit mask, bit i standing for element i.
    template <class G, class S>
    [[gnu::always_inline]] TClassInfoBuilder& SetProperty(const wchar_t* Name,
                                                          const TEnumInfo& Elements,
                                                          G Getter,
                                                          S Setter) {
        return AddSet(Name, Elements, Getter, Setter);
    }
    template <class G, class S>
    TClassInfoBuilder& SetProperty(const std::wstring& Name, const TEnumInfo& Elements, G Getter, S Setter) {
        return AddSet(Name, Elements, Getter, Setter);
    }

    // The default value of the property registered last, in the kind's terms: a string for a string, a Boolean,
    // an integer for an integer, enumeration or set, a number for a float, nullptr for an object.
    TClassInfoBuilder& Default(const TPropValue& Value) {
        DefaultValue(Value);
        return *this;
    }
    [[gnu::always_inline]] TClassInfoBuilder& Default(bool Value) {
        DefaultBool(Value);
        return *this;
    }
    template <std::integral I>
    requires(!std::same_as<I, bool>) [[gnu::always_inline]] TClassInfoBuilder& Default(I Value) {
        DefaultInt(int64_t(Value));
        return *this;
    }
    template <class E>
    requires std::is_enum_v<E>
    [[gnu::always_inline]] TClassInfoBuilder& Default(E Value) {
        DefaultInt(int64_t(Value));
        return *this;
    }
    template <std::floating_point F>
    [[gnu::always_inline]] TClassInfoBuilder& Default(F Value) {
        DefaultFloat(double(Value));
        return *this;
    }
    [[gnu::always_inline]] TClassInfoBuilder& Default(const wchar_t* Value) {
        DefaultText(Value);
        return *this;
    }
    TClassInfoBuilder& Default(const std::wstring& Value) {
        DefaultText(Value.c_str());
        return *this;
    }
    [[gnu::always_inline]] TClassInfoBuilder& Default(std::nullptr_t) {
        DefaultNil();
        return *this;
    }

private:
    static void CheckDeclared() {
        static_assert(std::is_same_v<typename T::ClassInfoSelf, T>, "declare the class with PLATFORM_CLASS");
    }
    static const TClassInfo* ParentInfo() {
        if constexpr (requires { typename T::inherited; })
            return &T::inherited::StaticClassInfo();
        else
            return nullptr;
    }

    template <class N, class G, class S>
    [[gnu::always_inline]] TClassInfoBuilder& Add(const N& Name, G Getter, S Setter) {
        using GA = Detail::TAccessorOf<T, G>;
        using SA = Detail::TAccessorOf<T, S>;
        using Self = std::conditional_t<std::is_same_v<typename GA::Self, typename SA::Self>, typename GA::Self, T>;
        using GT = std::conditional_t<std::is_same_v<Self, TObject>, typename GA::Type, G>;
        using ST = std::conditional_t<std::is_same_v<Self, TObject>, typename SA::Type, S>;
        TPropInfo& Info = AddProperty(Detail::PropTraits<Self, GT, ST>, Name);
        Info.FGetter.Put(static_cast<GT>(Getter));
        Info.FSetter.Put(static_cast<ST>(Setter));
        return *this;
    }

    template <class N, class G>
    [[gnu::always_inline]] TClassInfoBuilder& Add(const N& Name, G Getter) {
        using GA = Detail::TAccessorOf<T, G>;
        using GT = typename GA::Type;
        TPropInfo& Info = AddProperty(Detail::PropTraits<typename GA::Self, GT, void>, Name);
        Info.FGetter.Put(static_cast<GT>(Getter));
        return *this;
    }

    template <class N, class G, class S>
    [[gnu::always_inline]] TClassInfoBuilder& AddSet(const N& Name, const TEnumInfo& Elements, G Getter, S Setter) {
        using GA = Detail::TAccessorOf<T, G>;
        using SA = Detail::TAccessorOf<T, S>;
        using Self = std::conditional_t<std::is_same_v<typename GA::Self, typename SA::Self>, typename GA::Self, T>;
        using GT = std::conditional_t<std::is_same_v<Self, TObject>, typename GA::Type, G>;
        using ST = std::conditional_t<std::is_same_v<Self, TObject>, typename SA::Type, S>;
        TPropInfo& Info = AddProperty(Detail::SetTraits<Self, GT, ST>, Name);
        Info.FEnumType = &Elements;
        Info.FGetter.Put(static_cast<GT>(Getter));
        Info.FSetter.Put(static_cast<ST>(Setter));
        return *this;
    }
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
