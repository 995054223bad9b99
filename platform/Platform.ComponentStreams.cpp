#include "Platform.ComponentStreams.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform.SysUtils.h"

namespace Platform::ComponentStreams {

using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;
using Platform::Streams::TSeekOrigin;
using Platform::TypInfo::TPropInfo;
using Platform::TypInfo::TTypeKind;
using namespace Platform::TypInfo;

namespace {

enum TValueTag : uint8_t {
    vaNull = 0,
    vaInt32 = 1,
    vaInt64 = 2,
    vaDouble = 3,
    vaString = 4,
    vaIdent = 5,
    vaFalse = 6,
    vaTrue = 7,
    vaSet = 8,
    vaBinary = 9,
};

// Nested streams (a list of items whose items hold lists) recurse: damaged data must not exhaust the stack.
constexpr int MaxNesting = 64;
// Sub-objects are followed this deep when writing, so that a property cycle cannot loop.
constexpr int MaxObjectDepth = 8;
constexpr uint32_t MaxNameBytes = 1024;

std::wstring Lower(std::wstring_view Text) {
    std::wstring Result(Text);
    for (wchar_t& C : Result)
        if (C >= L'A' && C <= L'Z')
            C = wchar_t(C - L'A' + L'a');
    return Result;
}

struct TRegistry {
    std::mutex Lock;
    std::map<std::wstring, std::pair<const TClassInfo*, TComponentFactory>> Classes;
};
TRegistry& Registry() {
    static TRegistry Instance;
    return Instance;
}

TComponentFactory FindFactory(std::wstring_view ClassName) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    auto It = R.Classes.find(Lower(ClassName));
    return It == R.Classes.end() ? TComponentFactory{} : It->second.second;
}

// --- Writing ------------------------------------------------------------------------------------------------
class TWriter : public TFiler {
public:
    explicit TWriter(TStream& S) : Stream(S) {}

    void Byte(uint8_t Value) { Stream.WriteBuffer(&Value, 1); }
    void UInt32(uint32_t Value) { Stream.WriteBuffer(&Value, 4); }
    void Text(const std::wstring& Value) {
        const std::string Bytes = SysUtils::WideToUtf8(Value);
        UInt32(uint32_t(Bytes.size()));
        if (!Bytes.empty())
            Stream.WriteBuffer(Bytes.data(), Bytes.size());
    }

    void Component(TComponent* Instance) {
        Byte(0);
        Text(Instance->ClassName());
        Text(Instance->Name());
        Properties(Instance, L"", 0);
        Text(L"");     // no properties follow
        Byte(vaNull);  // no child components: containers store their parts as defined data
    }

    void Properties(TObject* Instance, const std::wstring& Prefix, int Depth) {
        for (const TPropInfo* Info : GetPropList(Instance, tkProperties)) {
            if (Prefix.empty() && Info->Name() == L"Name")
                continue;  // in the component's header
            if (Info->Kind() == tkClass) {
                TObject* Value = Info->GetObject(Instance);
                // Other components are references, not parts of this one.
                if (!Value || dynamic_cast<TComponent*>(Value) || Depth >= MaxObjectDepth)
                    continue;
                Properties(Value, Prefix + Info->Name() + L".", Depth + 1);
                continue;
            }
            if (!Info->IsWritable() || Info->IsDefaultValue(Instance))
                continue;
            Text(Prefix + Info->Name());
            Value(*Info, Instance);
        }
        if (auto* Defined = dynamic_cast<IStreamDefinedProperties*>(Instance)) {
            CurrentPrefix = Prefix;
            Defined->DefineProperties(*this);
        }
    }

    void Value(const TPropInfo& Info, TObject* Instance) {
        switch (Info.Kind()) {
            case tkInteger: {
                const int32_t V = int32_t(Info.GetOrd(Instance));
                Byte(vaInt32);
                Stream.WriteBuffer(&V, 4);
                break;
            }
            case tkInt64: {
                const int64_t V = Info.GetOrd(Instance);
                Byte(vaInt64);
                Stream.WriteBuffer(&V, 8);
                break;
            }
            case tkFloat: {
                const double V = Info.GetFloat(Instance);
                Byte(vaDouble);
                Stream.WriteBuffer(&V, 8);
                break;
            }
            case tkString:
                Byte(vaString);
                Text(Info.GetStr(Instance));
                break;
            case tkBoolean:
                Byte(Info.GetOrd(Instance) ? vaTrue : vaFalse);
                break;
            case tkEnumeration:
                Byte(vaIdent);
                Text(Info.EnumType()->ValueName(int(Info.GetOrd(Instance))));
                break;
            case tkSet: {
                Byte(vaSet);
                const uint64_t Bits = uint64_t(Info.GetOrd(Instance));
                for (int I = 0; I < Info.EnumType()->Count() && I < 64; ++I)
                    if (Bits & (uint64_t(1) << I))
                        Text(Info.EnumType()->ValueName(I));
                Text(L"");
                break;
            }
            default:
                break;
        }
    }

    void DefineBinaryProperty(const std::wstring& Name,
                              const std::function<void(TStream&)>&,
                              const std::function<void(TStream&)>& WriteData,
                              bool HasData) override {
        if (!HasData || !WriteData)
            return;
        TMemoryStream Data;
        WriteData(Data);
        const std::wstring Prefix = CurrentPrefix;  // WriteData may write nested components
        Text(Prefix + Name);
        Byte(vaBinary);
        UInt32(uint32_t(Data.Size()));
        if (Data.Size() > 0)
            Stream.WriteBuffer(Data.Bytes().data(), size_t(Data.Size()));
    }

    TStream& Stream;
    std::wstring CurrentPrefix;
};

// --- Reading ------------------------------------------------------------------------------------------------
[[noreturn]] void Damaged(const std::wstring& What) {
    throw EReadError(L"Invalid component stream: " + What);
}

class TReader : public TFiler {
public:
    explicit TReader(TStream& S) : Stream(S) {}

    int64_t Remaining() { return Stream.Size() - Stream.Position(); }
    void Bytes(void* Buffer, size_t Count) {
        if (int64_t(Count) > Remaining())
            Damaged(L"the data ends early");
        Stream.ReadBuffer(Buffer, Count);
    }
    uint8_t Byte() {
        uint8_t V = 0;
        Bytes(&V, 1);
        return V;
    }
    uint32_t UInt32() {
        uint32_t V = 0;
        Bytes(&V, 4);
        return V;
    }
    std::wstring Text(uint32_t Limit = UINT32_MAX) {
        const uint32_t Count = UInt32();
        if (Count > Limit || int64_t(Count) > Remaining())
            Damaged(L"a text is longer than the data");
        std::string Raw(Count, '\0');
        if (Count)
            Bytes(Raw.data(), Count);
        return SysUtils::Utf8ToWide(Raw);
    }

    void Component(TComponent* Instance) {
        while (true) {
            std::wstring Name = Text(MaxNameBytes);
            if (Name.empty())
                break;
            Property(Instance, Name);
        }
        // Child components: each one a registered class owned by the component.
        while (true) {
            const uint8_t Flags = Byte();
            if (Flags == vaNull)
                break;
            Damaged(L"nested components are not supported");
        }
    }

    // The name's target: the property of a (sub-)object, or defined data of that object.
    void Property(TComponent* Root, const std::wstring& Path) {
        const size_t Dot = Path.rfind(L'.');
        TObject* Target = Root;
        std::wstring Last = Path;
        if (Dot != std::wstring::npos) {
            const TPropInfo* Holder = nullptr;
            TObject* Owner = nullptr;
            if (!FindPropPath(Root, Path.substr(0, Dot), Owner, Holder) || Holder->Kind() != tkClass)
                Damaged(L"unknown property " + Path);
            Target = Holder->GetObject(Owner);
            if (!Target)
                Damaged(L"unknown property " + Path);
            Last = Path.substr(Dot + 1);
        }
        const uint8_t Tag = Byte();
        if (Tag == vaBinary) {
            const uint32_t Count = UInt32();
            if (int64_t(Count) > Remaining())
                Damaged(L"binary data is longer than the stream");
            std::vector<uint8_t> Data(Count);
            if (Count)
                Bytes(Data.data(), Count);
            auto* Defined = dynamic_cast<IStreamDefinedProperties*>(Target);
            if (!Defined)
                Damaged(L"unknown property " + Path);
            PendingName = Last;
            PendingData = &Data;
            Found = false;
            Defined->DefineProperties(*this);
            PendingData = nullptr;
            if (!Found)
                Damaged(L"unknown property " + Path);
            return;
        }
        const TPropInfo* Info = GetPropInfo(Target, Last);
        if (!Info || !Info->IsWritable() || Info->Kind() == tkMethod || Info->Kind() == tkClass)
            Damaged(L"unknown property " + Path);
        try {
            switch (Tag) {
                case vaInt32: {
                    int32_t V = 0;
                    Bytes(&V, 4);
                    Info->SetValue(Target, TPropValue(V));
                    break;
                }
                case vaInt64: {
                    int64_t V = 0;
                    Bytes(&V, 8);
                    Info->SetValue(Target, TPropValue(V));
                    break;
                }
                case vaDouble: {
                    double V = 0;
                    Bytes(&V, 8);
                    Info->SetValue(Target, TPropValue(V));
                    break;
                }
                case vaString:
                case vaIdent:
                    Info->SetValue(Target, TPropValue(Text()));
                    break;
                case vaFalse:
                case vaTrue:
                    Info->SetValue(Target, TPropValue(Tag == vaTrue));
                    break;
                case vaSet: {
                    if (Info->Kind() != tkSet)
                        Damaged(L"a set for property " + Path);
                    uint64_t Bits = 0;
                    while (true) {
                        const std::wstring Element = Text(MaxNameBytes);
                        if (Element.empty())
                            break;
                        const int Ordinal = Info->EnumType()->ValueOf(Element);
                        if (Ordinal < 0 || Ordinal >= 64)
                            Damaged(L"unknown set element " + Element);
                        Bits |= uint64_t(1) << Ordinal;
                    }
                    Info->SetOrd(Target, int64_t(Bits));
                    break;
                }
                default:
                    Damaged(L"unknown value type");
            }
        } catch (const EReadError&) {
            throw;
        } catch (const SysUtils::Exception& E) {
            throw EReadError(L"Invalid component stream: property " + Path + L": " + E.Message());
        }
    }

    void DefineBinaryProperty(const std::wstring& Name,
                              const std::function<void(TStream&)>& ReadData,
                              const std::function<void(TStream&)>&,
                              bool) override {
        if (!PendingData || Found || Lower(Name) != Lower(PendingName) || !ReadData)
            return;
        Found = true;
        TMemoryStream Data(*PendingData);
        ReadData(Data);
    }

    TStream& Stream;
    std::wstring PendingName;
    const std::vector<uint8_t>* PendingData = nullptr;
    bool Found = false;
};

thread_local int Nesting = 0;

struct TNestingGuard {
    TNestingGuard() {
        if (++Nesting > MaxNesting) {
            --Nesting;
            Damaged(L"components are nested too deep");
        }
    }
    ~TNestingGuard() { --Nesting; }
};

}  // namespace

void RegisterClass(const TClassInfo& AClass, TComponentFactory Factory) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    R.Classes[Lower(AClass.Name())] = {&AClass, std::move(Factory)};
}

void UnRegisterClass(const TClassInfo& AClass) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    R.Classes.erase(Lower(AClass.Name()));
}

const TClassInfo* FindClass(std::wstring_view ClassName) {
    TRegistry& R = Registry();
    std::lock_guard Guard(R.Lock);
    auto It = R.Classes.find(Lower(ClassName));
    return It == R.Classes.end() ? nullptr : It->second.first;
}

void WriteComponent(TStream& Stream, TComponent* Instance) {
    TNestingGuard Guard;
    Stream.WriteBuffer(ComponentStreamSignature, sizeof ComponentStreamSignature);
    TWriter Writer(Stream);
    Writer.Component(Instance);
}

TComponent* ReadComponent(TStream& Stream, TComponent* Instance, TComponent* AOwner) {
    TNestingGuard Guard;
    TReader Reader(Stream);
    char Signature[4] = {};
    Reader.Bytes(Signature, 4);
    if (std::memcmp(Signature, ComponentStreamSignature, 4) != 0)
        Damaged(L"no component stream signature");
    if (Reader.Byte() != 0)
        Damaged(L"unknown component flags");
    const std::wstring ClassName = Reader.Text(MaxNameBytes);
    const std::wstring Name = Reader.Text(MaxNameBytes);
    std::unique_ptr<TComponent> Created;
    if (Instance) {
        if (Lower(Instance->ClassName()) != Lower(ClassName))
            Damaged(L"class " + ClassName + L" where " + Instance->ClassName() + L" was expected");
    } else {
        TComponentFactory Factory = FindFactory(ClassName);
        if (!Factory)
            throw EReadError(L"Class " + ClassName + L" not found");
        Created.reset(Factory(AOwner));
        Instance = Created.get();
    }
    Instance->BeginLoading();
    try {
        if (!Name.empty() && Name != Instance->Name())
            Instance->SetName(Name);
        Reader.Component(Instance);
    } catch (const EReadError&) {
        Instance->EndReading();
        Instance->Loaded();
        throw;
    } catch (const SysUtils::Exception& E) {
        Instance->EndReading();
        Instance->Loaded();
        throw EReadError(L"Invalid component stream: " + E.Message());
    }
    Instance->EndReading();
    Instance->Loaded();
    return Created ? Created.release() : Instance;
}

}  // namespace Platform::ComponentStreams
