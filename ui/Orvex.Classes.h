#pragma once
// The framework's persistent bases (one that remembers its owner, one that copies itself by published
// properties) and the picture list that image lists hold, with its stored form.

#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Imaging.h"
#include "Platform.Streams.h"

namespace Orvex::Classes {

using Platform::Classes::TNotifyEvent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;
using Platform::Imaging::TPicture;
using Platform::Streams::TStream;

// A persistent sub-object that knows the object it belongs to (usually the control that publishes it).
class FXPersistent : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(FXPersistent, TPersistent)
public:
    explicit FXPersistent(TPersistent* AOwner) : FOwner(AOwner) {}

    // Not a published property: copying or storing objects by their properties must never follow it back up.
    TPersistent* Owner() const noexcept { return FOwner; }
    TPersistent* GetOwner() const override { return FOwner; }

private:
    TPersistent* FOwner;  // not owned
};

// Assign from another FXAssignPersistent of any class copies every published property (events excepted) that
// this object publishes under the same name, in name order, through the properties' setters. Any other source
// raises the platform's EConvertError.
class FXAssignPersistent : public FXPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(FXAssignPersistent, FXPersistent)
public:
    using FXPersistent::FXPersistent;

    void Assign(const TPersistent* Source) override;
};

// An ordered list of owned pictures. OnChange fires once for every call that changes the list (AddNew,
// AddNewFromFile when it loads, Delete, Clear of a non-empty list, SetPicture, AssignTo on the destination,
// ReadData) and whenever a stored picture changes itself.
//
// Stored form (the form file's binary property StoredPropertyName): a little-endian Int32 count, then for each
// picture a little-endian Int64 byte length and that many bytes of the picture's graphic in its own file format
// (PNG, BMP, ...); an empty picture has length 0 and no bytes.
class FXPictureList : public FXPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(FXPictureList, FXPersistent)
public:
    static constexpr const wchar_t* StoredPropertyName = L"Pictures";

    explicit FXPictureList(TPersistent* AOwner);
    ~FXPictureList() override;

    int Count() const noexcept { return int(FPictures.size()); }

    // The stored picture (owned by the list). Outside 0..Count-1: Platform::Classes::EListError.
    TPicture* GetPicture(int AIndex) const;
    // Copies Value into the stored picture (null empties it); EListError outside 0..Count-1.
    void SetPicture(int AIndex, const TPicture* Value);

    // Appends a new picture that copies Picture (null appends an empty picture).
    void AddNew(const TPicture* Picture);
    // Appends the picture in the file; a file that cannot be loaded appends nothing and is not reported.
    void AddNewFromFile(const std::wstring& FileName);
    // Frees the picture at AIndex; the later ones move down. EListError outside 0..Count-1.
    void Delete(int AIndex);
    void Clear();

    // Into another FXPictureList: it is cleared and receives a copy of every picture, in order. Assigning a list
    // to itself changes nothing. Other destinations raise EConvertError.
    void AssignTo(TPersistent* Dest) const override;

    // The stored form, read from and written at the stream's position. Reading replaces the whole list; data
    // that is cut short or damaged (a negative or impossible count or length, bytes that are no picture, pictures
    // larger together than the ceiling on one decoded picture) raises Platform::Streams::EReadError and leaves the
    // list as it was. Nothing is allocated beyond what the stream holds: sizes are checked against it before
    // anything is read, and every picture is decoded within that ceiling and what its own bytes can code
    // (Platform.PictureFormats).
    void ReadData(TStream& Stream);
    void WriteData(TStream& Stream) const;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    void Changed();

private:
    void CheckIndex(int AIndex) const;
    // Takes Picture over and lets its own changes notify this list.
    void Append(std::unique_ptr<TPicture> Picture);
    void DeleteAll();

    std::vector<std::unique_ptr<TPicture>> FPictures;  // owned
    TNotifyEvent FOnChange;
};

}  // namespace Orvex::Classes
