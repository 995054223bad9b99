#include "Orvex.Classes.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "Platform.PictureFormats.h"
#include "Platform.SysUtils.h"
#include "Platform.TypInfo.h"

namespace Orvex::Classes {

using Platform::Classes::EListError;
using Platform::Streams::EReadError;
using Platform::Streams::TMemoryStream;

// ---------------------------------------------------------------------------------------------------------------

void FXAssignPersistent::Assign(const TPersistent* Source) {
    if (Source == this)
        return;
    if (const auto* Other = dynamic_cast<const FXAssignPersistent*>(Source)) {
        Platform::TypInfo::AssignPublishedProps(this, Other);
        return;
    }
    inherited::Assign(Source);
}

// ---------------------------------------------------------------------------------------------------------------

namespace {

// The stored form is little-endian; so is every processor Windows runs this program on, which the static
// assertion below makes sure of, so the integers are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the stored form of picture lists is little-endian");

[[noreturn]] void RaiseDamaged(const std::wstring& Detail) {
    throw EReadError(L"The picture list data is damaged: " + Detail);
}

}  // namespace

FXPictureList::FXPictureList(TPersistent* AOwner) : FXPersistent(AOwner) {}

FXPictureList::~FXPictureList() {
    // The pictures' change events point back at this list.
    for (auto& Picture : FPictures)
        Picture->SetOnChange({});
}

void FXPictureList::Changed() {
    if (FOnChange)
        FOnChange(this);
}

void FXPictureList::CheckIndex(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count())
        throw EListError(L"Picture list index out of bounds (" + std::to_wstring(AIndex) + L")");
}

TPicture* FXPictureList::GetPicture(int AIndex) const {
    CheckIndex(AIndex);
    return FPictures[size_t(AIndex)].get();
}

void FXPictureList::SetPicture(int AIndex, const TPicture* Value) {
    CheckIndex(AIndex);
    TPicture* Stored = FPictures[size_t(AIndex)].get();
    if (Value == Stored)
        return;
    // The stored picture announces a real change itself (and a copy of an empty picture onto an empty one is
    // none), so the list does not fire again here.
    Stored->Assign(Value);
}

void FXPictureList::Append(std::unique_ptr<TPicture> Picture) {
    Picture->SetOnChange([this](TObject*) { Changed(); });
    FPictures.push_back(std::move(Picture));
}

void FXPictureList::AddNew(const TPicture* Picture) {
    auto Copy = std::make_unique<TPicture>();
    Copy->Assign(Picture);
    Append(std::move(Copy));
    Changed();
}

void FXPictureList::AddNewFromFile(const std::wstring& FileName) {
    auto Picture = std::make_unique<TPicture>();
    try {
        Picture->LoadFromFile(FileName);
    } catch (const std::exception&) {
        return;  // a file that is no picture adds nothing, by design
    }
    Append(std::move(Picture));
    Changed();
}

void FXPictureList::Delete(int AIndex) {
    CheckIndex(AIndex);
    FPictures[size_t(AIndex)]->SetOnChange({});
    FPictures.erase(FPictures.begin() + AIndex);
    Changed();
}

void FXPictureList::DeleteAll() {
    for (auto& Picture : FPictures)
        Picture->SetOnChange({});
    FPictures.clear();
}

void FXPictureList::Clear() {
    if (FPictures.empty())
        return;
    DeleteAll();
    Changed();
}

void FXPictureList::AssignTo(TPersistent* Dest) const {
    auto* Other = dynamic_cast<FXPictureList*>(Dest);
    if (!Other) {
        inherited::AssignTo(Dest);
        return;
    }
    // A list copied onto itself would only trade each picture for an equal copy and announce a change.
    if (Other == this)
        return;
    // Copies first, so that a failing copy leaves the destination as it was.
    std::vector<std::unique_ptr<TPicture>> Copies;
    Copies.reserve(FPictures.size());
    for (const auto& Picture : FPictures) {
        auto Copy = std::make_unique<TPicture>();
        Copy->Assign(Picture.get());
        Copies.push_back(std::move(Copy));
    }
    Other->DeleteAll();
    for (auto& Copy : Copies)
        Other->Append(std::move(Copy));
    Other->Changed();
}

void FXPictureList::ReadData(TStream& Stream) {
    // Every size is checked against what the stream still holds before anything is allocated, so a damaged
    // count or length cannot make the reader reserve memory the data does not back.
    auto Remaining = [&Stream]() -> int64_t {
        const int64_t Left = Stream.Size() - Stream.Position();
        return Left > 0 ? Left : 0;
    };

    int32_t StoredCount = 0;
    if (Remaining() < int64_t(sizeof(StoredCount)))
        RaiseDamaged(L"the picture count is missing");
    Stream.ReadBuffer(&StoredCount, sizeof(StoredCount));
    if (StoredCount < 0)
        RaiseDamaged(L"the picture count " + std::to_wstring(StoredCount) + L" is negative");
    // Each entry needs at least its length field.
    if (int64_t(StoredCount) > Remaining() / int64_t(sizeof(int64_t)))
        RaiseDamaged(L"the data ends before its " + std::to_wstring(StoredCount) + L" pictures");

    std::vector<std::unique_ptr<TPicture>> Pictures;
    Pictures.reserve(size_t(StoredCount));
    // Each picture is held to the ceiling on decoded pictures and to what its own bytes can code; the pictures of
    // one list together are held to that ceiling as well, so that a few bytes of list cannot add up to gigabytes.
    uint64_t TotalPixels = 0;
    for (int32_t Index = 0; Index < StoredCount; ++Index) {
        const std::wstring Entry = L"picture " + std::to_wstring(Index);
        int64_t Length = 0;
        if (Remaining() < int64_t(sizeof(Length)))
            RaiseDamaged(L"the length of " + Entry + L" is missing");
        Stream.ReadBuffer(&Length, sizeof(Length));
        if (Length < 0)
            RaiseDamaged(L"the length of " + Entry + L" is negative");
        if (Length > Remaining())
            RaiseDamaged(Entry + L" is cut short (" + std::to_wstring(Length) + L" bytes announced, " +
                         std::to_wstring(Remaining()) + L" left)");

        auto Picture = std::make_unique<TPicture>();
        if (Length > 0) {
            std::vector<uint8_t> Bytes(static_cast<size_t>(Length));
            Stream.ReadBuffer(Bytes.data(), Bytes.size());
            TMemoryStream Data(std::move(Bytes));
            try {
                Picture->LoadFromStream(Data);
            } catch (const Platform::SysUtils::Exception& E) {
                RaiseDamaged(Entry + L" cannot be read (" + E.Message() + L")");
            } catch (const std::exception&) {
                RaiseDamaged(Entry + L" cannot be read");
            }
            TotalPixels += uint64_t(std::max(Picture->Width(), 0)) * uint64_t(std::max(Picture->Height(), 0));
            if (TotalPixels > Platform::PictureFormats::MaxPicturePixels)
                RaiseDamaged(L"its pictures up to " + Entry + L" are larger together than a picture may be");
        }
        Pictures.push_back(std::move(Picture));
    }

    DeleteAll();
    for (auto& Picture : Pictures)
        Append(std::move(Picture));
    Changed();
}

void FXPictureList::WriteData(TStream& Stream) const {
    const int32_t StoredCount = int32_t(FPictures.size());
    Stream.WriteBuffer(&StoredCount, sizeof(StoredCount));
    for (const auto& Picture : FPictures) {
        const auto* Graphic = Picture->Graphic();
        if (!Graphic || Graphic->Empty()) {
            const int64_t Length = 0;
            Stream.WriteBuffer(&Length, sizeof(Length));
            continue;
        }
        TMemoryStream Data;
        Graphic->SaveToStream(Data);
        const int64_t Length = Data.Size();
        Stream.WriteBuffer(&Length, sizeof(Length));
        if (Length > 0)
            Stream.WriteBuffer(Data.Memory(), size_t(Length));
    }
}

}  // namespace Orvex::Classes
