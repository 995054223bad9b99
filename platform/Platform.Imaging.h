#pragma once
// Pictures in their file formats: PNG, GIF (with its frames), JPEG, decoded through GDI+; icons; and TPicture,
// which holds a graphic of any of these kinds or a bitmap. GDI+ is started on first use (GdiPlusSession).
// Every file is read by Platform.PictureFormats before the system's decoders see it, and held to its ceiling on
// pictures: damaged, foreign or oversized data raises EInvalidGraphic and leaves the graphic as it was.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform.Classes.h"
#include "Platform.Graphics.h"
#include "Platform.PictureFormats.h"
#include "Platform.Streams.h"

namespace Platform::Imaging {

using Platform::Classes::TNotifyEvent;
using Platform::Classes::TPersistent;
using Platform::Graphics::EInvalidGraphic;
using Platform::Graphics::EInvalidGraphicOperation;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TRect;
using Platform::PictureFormats::TPngTransparencyMode;

// GDI+ for the whole process. Everything in this unit calls Ensure itself; other code that uses GDI+ directly
// calls it before its first GDI+ call.
class GdiPlusSession {
public:
    // Starts GDI+ once (from any thread, any number of times); EInvalidGraphicOperation when it cannot start.
    static void Ensure();
    static bool Active() noexcept;
    // Ends GDI+; call it once at program exit. Images that still exist keep working as far as their pixels go,
    // but give their GDI+ objects up without freeing them, since freeing them after the shutdown would crash.
    static void Shutdown() noexcept;
    // Counts the starts, so that an object can tell whether it was made in the current session.
    static uint32_t Generation() noexcept;
};

// The formats GDI+ decodes. The file's bytes are kept (SaveToStream writes them unchanged); the current frame is
// decoded once into a bitmap that all drawing uses: 32-bit premultiplied when the picture has alpha, else 24-bit.
// That frame is the only decoded copy kept: GDI+'s own image of a picture with one frame is let go after loading
// and made again from the bytes when needed, and a class may decode the everyday kinds of its format itself
// (DecodeOwn). Alpha is always honoured when drawing; Transparent only reports whether there is any.
class TGdiPlusImage : public TGraphic {
    PLATFORM_CLASS_NO_PROPERTIES(TGdiPlusImage, TGraphic)
public:
    ~TGdiPlusImage() override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override;
    // Whether the decoded pixels carry alpha.
    bool HasAlpha() const;

    void Draw(TCanvas& ACanvas, const TRect& Rect) override;
    void DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) override;

    // Data of another format, damaged data or a picture above the ceiling raises EInvalidGraphic and keeps the
    // picture as it was.
    void LoadFromStream(Streams::TStream& Stream) override;
    // Nothing for an empty picture.
    void SaveToStream(Streams::TStream& Stream) const override;
    void LoadFromBytes(std::vector<uint8_t> Bytes);
    // LoadFromBytes for a file that this class decodes itself, without starting GDI+; false, with nothing changed,
    // for any other file (and for no data), which is left to LoadFromBytes. Unlike LoadFromBytes it may run on a
    // worker thread, for a graphic that no other thread uses meanwhile. Damaged data raises as LoadFromBytes does.
    bool LoadFromBytesWithoutGdiPlus(std::vector<uint8_t> Bytes);
    // The file as it was loaded or encoded.
    const std::vector<uint8_t>& Data() const;

    // From the same class: the same file. From any other graphic: its pixels (as a bitmap) encoded in this
    // format. Null empties the picture.
    void Assign(const TPersistent* Source) override;
    // Into a TBitmap: the current frame, 32-bit with straight alpha (afDefined) when the picture has alpha, else
    // 24-bit.
    void AssignTo(TPersistent* Dest) const override;

    // The current frame as it is drawn (premultiplied when HasAlpha); an empty bitmap for an empty picture.
    const TBitmap& FrameBitmap() const;
    // Gives the decoded frame back, for a user that keeps the picture in a form of its own (drawn at the size it
    // is shown); FrameBitmap decodes it again from the bytes when asked. References to the frame become invalid.
    void ReleaseFrame() const noexcept;

protected:
    TGdiPlusImage();
    // "image/png", ...: the encoder used by Assign.
    virtual const wchar_t* MimeType() const = 0;
    // Throws EInvalidGraphic unless Bytes are a file of this format that the decoder may be given: its structure
    // sound as far as it is cheap to check, its size within the ceiling (Platform.PictureFormats).
    virtual void CheckData(const std::vector<uint8_t>& Bytes) const = 0;
    // After a successful load; subclasses read what they need about the file.
    virtual void Loaded() {}
    // The frame of a file (already accepted by CheckData) that the class decodes without GDI+, 32-bit
    // premultiplied when it has alpha, else 24-bit; null leaves the file to GDI+.
    virtual std::unique_ptr<TBitmap> DecodeOwn(const std::vector<uint8_t>& Bytes) const { return nullptr; }
    // Whether the decoded frame is kept with alpha; the base follows what GDI+ reports.
    virtual bool DecodesWithAlpha() const;
    // An encoder quality 0..100 to pass, or -1 for the encoder's default.
    virtual int EncoderQuality() const { return -1; }

    int GdiFrameCount() const;
    int GdiCurrentFrame() const;
    void GdiSelectFrame(int Index);
    // The raw value of a GDI+ property item of the image (false when it has none).
    bool GdiPropertyBytes(uint32_t PropId, std::vector<uint8_t>& Value) const;
    void EncodeFrom(const TBitmap& Source);
    void CopySettingsFrom(const TGdiPlusImage& Source);

private:
    void AdoptOwnFrame(std::vector<uint8_t> Bytes, std::unique_ptr<TBitmap> Frame);
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

class TPngImage : public TGdiPlusImage {
    PLATFORM_CLASS_NO_PROPERTIES(TPngImage, TGdiPlusImage)
public:
    TPngImage();
    ~TPngImage() override;

    // From the header (IHDR) and the transparency chunk (tRNS); 0 for an empty picture.
    uint8_t BitDepth() const noexcept { return FBitDepth; }
    // 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGB with alpha.
    uint8_t ColorType() const noexcept { return FColorType; }
    TPngTransparencyMode TransparencyMode() const noexcept { return FTransparencyMode; }
    bool SupportsPartialTransparency() const override;

    std::unique_ptr<TGraphic> Clone() const override;
    std::wstring DefaultExtension() const override { return L".png"; }

protected:
    const wchar_t* MimeType() const override { return L"image/png"; }
    void CheckData(const std::vector<uint8_t>& Bytes) const override;
    void Loaded() override;
    bool DecodesWithAlpha() const override { return FTransparencyMode != TPngTransparencyMode::ptmNone; }
    // 8-bit and palette pictures without interlacing or colour management; the rest goes to GDI+.
    std::unique_ptr<TBitmap> DecodeOwn(const std::vector<uint8_t>& Bytes) const override;

private:
    uint8_t FBitDepth = 0;
    uint8_t FColorType = 0;
    TPngTransparencyMode FTransparencyMode = TPngTransparencyMode::ptmNone;
};

// How often an animation runs through its frames: as the file says (its loop count; once without one), without
// end, or once.
enum class TGifLoopMode : uint8_t { glFromFile, glEndless, glOnce };

// A GIF with its frames. Frames are composed by GDI+ (disposal included); SetCurrentFrame chooses the one drawn.
// The animation is driven from outside: a timer calls AdvanceFrame and waits CurrentFrameInterval.
class TGifImage : public TGdiPlusImage {
    PLATFORM_CLASS_NO_PROPERTIES(TGifImage, TGdiPlusImage)
public:
    TGifImage();
    ~TGifImage() override;

    int FrameCount() const;
    int CurrentFrame() const;
    // EInvalidGraphicOperation outside 0..FrameCount-1; EInvalidGraphic, with the current frame kept, for a frame
    // whose data cannot be decoded.
    void SetCurrentFrame(int Index);
    // The frame's delay as the file gives it, in milliseconds (0 when it gives none).
    int FrameDelay(int Index) const;
    // The file's loop count: 0 plays for ever; 1 when the file has no loop extension.
    int LoopCount() const noexcept { return FLoopCount; }

    // Settings of whoever animates the picture. Animate fires OnChange when it changes; the others do not.
    bool Animate() const noexcept { return FAnimate; }
    void SetAnimate(bool Value);
    // Percent of the file's speed (100 = as stored); values below 1 are taken as 1.
    int AnimationSpeed() const noexcept { return FAnimationSpeed; }
    void SetAnimationSpeed(int Value);
    TGifLoopMode AnimateLoop() const noexcept { return FAnimateLoop; }
    void SetAnimateLoop(TGifLoopMode Value) { FAnimateLoop = Value; }

    // How long the current frame stays, in milliseconds, at AnimationSpeed. Delays of 10 ms or less (which
    // many files give as "as fast as possible") count as 100 ms, as browsers show them; never below 10 ms.
    int CurrentFrameInterval() const;
    // Moves to the next frame (wrapping to the first while the loop mode allows); false, with nothing changed,
    // when the animation has run its course, there is only one frame or the next frame cannot be decoded. Does not
    // fire OnChange.
    bool AdvanceFrame();
    // Back to the first frame with no loops counted.
    void ResetAnimation();

    std::unique_ptr<TGraphic> Clone() const override;
    std::wstring DefaultExtension() const override { return L".gif"; }

protected:
    const wchar_t* MimeType() const override { return L"image/gif"; }
    void CheckData(const std::vector<uint8_t>& Bytes) const override;
    void Loaded() override;

private:
    std::vector<int> FDelays;  // milliseconds per frame
    int FLoopCount = 1;
    int FLoopsDone = 0;
    bool FAnimate = false;
    int FAnimationSpeed = 100;
    TGifLoopMode FAnimateLoop = TGifLoopMode::glFromFile;
};

class TJpegImage : public TGdiPlusImage {
    PLATFORM_CLASS_NO_PROPERTIES(TJpegImage, TGdiPlusImage)
public:
    TJpegImage();
    ~TJpegImage() override;

    // 1..100, used when a bitmap is assigned (encoded); 90 unless set.
    int CompressionQuality() const noexcept { return FCompressionQuality; }
    void SetCompressionQuality(int Value);

    std::unique_ptr<TGraphic> Clone() const override;
    std::wstring DefaultExtension() const override { return L".jpg"; }

protected:
    const wchar_t* MimeType() const override { return L"image/jpeg"; }
    void CheckData(const std::vector<uint8_t>& Bytes) const override;
    bool DecodesWithAlpha() const override { return false; }
    int EncoderQuality() const override { return FCompressionQuality; }

private:
    int FCompressionQuality = 90;
};

// An icon; it owns its handle. Always transparent. Loading an .ico file takes its largest image (the deepest
// colour among equal sizes) of those the system can make an icon of, passing over images that it cannot (a kind of
// PNG it does not read, say) for the next best, and keeps the file, which SaveToStream writes back unchanged; an
// icon made from a handle saves as a one-image .ico with 32-bit colour and alpha.
class TIcon : public TGraphic {
    PLATFORM_CLASS_NO_PROPERTIES(TIcon, TGraphic)
public:
    TIcon();
    explicit TIcon(HICON Owned);
    ~TIcon() override;

    HICON Handle() const noexcept { return FHandle.get(); }
    // Takes Value over (the previous icon is destroyed); the kept file is dropped.
    void SetHandle(HICON Value);
    // Gives the handle up to the caller; the icon becomes empty.
    HICON ReleaseHandle();

    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    bool Transparent() const override { return true; }
    void SetTransparent(bool) override {}
    bool SupportsPartialTransparency() const override { return true; }

    void Draw(TCanvas& ACanvas, const TRect& Rect) override;
    void DrawTransparent(TCanvas& ACanvas, const TRect& Rect, uint8_t Opacity) override;

    void LoadFromStream(Streams::TStream& Stream) override;
    void SaveToStream(Streams::TStream& Stream) const override;
    // An RT_GROUP_ICON resource at Size pixels (0: the system's icon size).
    void LoadFromResourceName(HINSTANCE Instance, const std::wstring& ResName, int Size = 0);

    // From a TIcon: a copy of its icon (and kept file). Null empties the icon.
    void Assign(const TPersistent* Source) override;
    // Into a TBitmap: 32-bit with straight alpha (afDefined).
    void AssignTo(TPersistent* Dest) const override;

    std::unique_ptr<TGraphic> Clone() const override;
    std::wstring DefaultExtension() const override { return L".ico"; }

private:
    void Adopt(HICON Value, std::vector<uint8_t> File);
    // The icon's pixels premultiplied, made on first use.
    const TBitmap& Pixels() const;

    Handles::UniqueIcon FHandle;
    int FWidth = 0;
    int FHeight = 0;
    std::vector<uint8_t> FFile;
    mutable std::unique_ptr<TBitmap> FPixels;
};

// Holds one graphic of any kind and tells when it changes (replaced, or changed itself).
class TPicture : public TPersistent {
    PLATFORM_CLASS_NO_PROPERTIES(TPicture, TPersistent)
public:
    TPicture();
    ~TPicture() override;

    // Null when the picture is empty.
    TGraphic* Graphic() const noexcept { return FGraphic.get(); }
    // A copy of Value (null empties the picture).
    void SetGraphic(const TGraphic* Value);
    // Takes Value over.
    void SetGraphic(std::unique_ptr<TGraphic> Value);
    void SetGraphic(std::nullptr_t) { SetGraphic(static_cast<const TGraphic*>(nullptr)); }
    // The graphic as a bitmap; any other graphic, or none, is first replaced by an empty bitmap.
    TBitmap& Bitmap();
    int Width() const;
    int Height() const;

    // The kind is chosen by the data's first bytes, else by the file's extension; unknown data raises
    // EInvalidGraphic ("Unknown picture file extension (.xyz)"). A failed load keeps the picture as it was.
    void LoadFromFile(const std::wstring& FileName);
    void SaveToFile(const std::wstring& FileName) const;
    // By the data's first bytes only; an empty rest of stream empties the picture.
    void LoadFromStream(Streams::TStream& Stream);
    void SaveToStream(Streams::TStream& Stream) const;

    // The form-file payload: the graphic's class name as a length byte and ASCII letters ("" for no graphic),
    // then the graphic's own data. Data cut short or damaged raises EInvalidGraphic.
    void ReadData(Streams::TStream& Stream);
    void WriteData(Streams::TStream& Stream) const;

    // From a TPicture or a TGraphic (copied); null empties the picture.
    void Assign(const TPersistent* Source) override;
    // Into a graphic: the held graphic assigned to it.
    void AssignTo(TPersistent* Dest) const override;

    const TNotifyEvent& OnChange() const noexcept { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

    // A new empty graphic for data that starts like Data (nullptr when no format matches), by extension
    // (".png", without regard to case), or by class name ("TPngImage").
    static std::unique_ptr<TGraphic> GraphicForData(const uint8_t* Data, size_t Size);
    static std::unique_ptr<TGraphic> GraphicForExtension(const std::wstring& Extension);
    static std::unique_ptr<TGraphic> GraphicForClassName(const std::wstring& ClassName);

protected:
    virtual void Changed();

private:
    void Replace(std::unique_ptr<TGraphic> Value);

    std::unique_ptr<TGraphic> FGraphic;
    TNotifyEvent FOnChange;
};

}  // namespace Platform::Imaging
