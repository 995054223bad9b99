#pragma once
// Components in binary streams: the class registry that finds a class by its name, and the writer and reader of
// the component stream format (a component's class, name and published properties, and the binary data it
// defines itself, such as a list of sub-items).
//
// Format (little-endian throughout):
//   stream     = signature "OCS1" (4 bytes), component
//   component  = flags (1 byte, 0), class name, component name, property*, an empty name, 0x00 (no child components:
//                a container stores its parts as data it defines itself)
//   property   = name (dotted for a property of a sub-object: "Image.IconType"), value
//   value      = tag (1 byte) and payload: Int32, Int64, Double, String, Ident (an enumeration value name),
//                False, True, Set (names, ended by an empty name), Binary (UInt32 length, bytes)
//   name, text = UInt32 byte count, UTF-8 bytes
// Events are not stored (handlers are code); properties at their default value and read-only ones are left out.
// References to other components are not stored either.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "Platform.Classes.h"
#include "Platform.Streams.h"
#include "Platform.TypInfo.h"

namespace Platform::ComponentStreams {

using Platform::Classes::TComponent;
using Platform::Classes::TPersistent;
using Platform::Streams::TStream;
using Platform::TypInfo::TClassInfo;

inline constexpr char ComponentStreamSignature[4] = {'O', 'C', 'S', '1'};

// --- Class registry -----------------------------------------------------------------------------------------
using TComponentFactory = std::function<TComponent*(TComponent* AOwner)>;
// Registering a name again replaces its factory.
void RegisterClass(const TClassInfo& AClass, TComponentFactory Factory);
template <class T>
void RegisterClass() {
    RegisterClass(T::StaticClassInfo(), [](TComponent* AOwner) -> TComponent* { return new T(AOwner); });
}
void UnRegisterClass(const TClassInfo& AClass);
// By name, without regard to ASCII case; nullptr when the class is not registered.
const TClassInfo* FindClass(std::wstring_view ClassName);

// --- Data a class defines itself -----------------------------------------------------------------------------
// Offered to a DefineProperties override while a component is written or read.
class TFiler {
public:
    virtual ~TFiler() = default;
    // Writing: when HasData, WriteData writes the property's bytes. Reading: when the stream holds the property,
    // ReadData reads it from a stream of exactly its bytes.
    virtual void DefineBinaryProperty(const std::wstring& Name,
                                      const std::function<void(TStream&)>& ReadData,
                                      const std::function<void(TStream&)>& WriteData,
                                      bool HasData) = 0;
};

// A component (or sub-object) that stores data beyond its published properties implements this.
class IStreamDefinedProperties {
public:
    virtual void DefineProperties(TFiler& Filer) = 0;

protected:
    ~IStreamDefinedProperties() = default;
};

// --- Writing and reading --------------------------------------------------------------------------------------
// The signature, then the component.
void WriteComponent(TStream& Stream, TComponent* Instance);
// Reads a component written by WriteComponent into Instance, or, when Instance is null, into a new component of
// the registered class named by the stream, owned by AOwner (freed again when reading fails). The component is
// csLoading and csReading while its properties are read; Loaded runs at the end. Damaged or cut data, an unknown
// class or property, or a class other than Instance's raise Platform::Streams::EReadError.
TComponent* ReadComponent(TStream& Stream, TComponent* Instance, TComponent* AOwner = nullptr);

}  // namespace Platform::ComponentStreams
