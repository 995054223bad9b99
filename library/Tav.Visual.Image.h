#pragma once
// The picture control: a windowless control that paints a picture (PNG, GIF, JPEG, bitmap, icon) on its parent in
// one of the draw modes, with opacity, smoothing, mirroring and an inflation margin, and plays animated GIFs.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform.CustomControl.h"
#include "Platform.Graphics.h"
#include "Platform.Imaging.h"
#include "Platform.Timers.h"
#include "Tav.Components.h"
#include "Tav.Graphics.h"

namespace Tav::Visual::Image {

using Platform::Classes::TComponent;
using Platform::Classes::TObject;
using Platform::Classes::TPersistent;
using Platform::Controls::TGraphicControl;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TRect;
using Platform::Imaging::TGifImage;
using Platform::Imaging::TPicture;
using Tav::Components::TMPersistent;
using Tav::Graphics::TDrawMode;

class TavImage;

// Where a progressive load stands.
enum class TProgressStage : uint8_t { psStarting, psRunning, psEnding };
PLATFORM_ENUM_INFO(TProgressStage, L"psStarting", L"psRunning", L"psEnding")

// Loading progress of the picture: R is the part of the picture that is new since the last call.
using TProgressEvent = std::function<void(TObject* Sender,
                                          TProgressStage Stage,
                                          uint8_t PercentDone,
                                          bool RedrawNow,
                                          const TRect& R,
                                          const std::wstring& Msg)>;
// Asked while loading which graphic class reads data described by Context (a file extension or class name);
// the handler may set GraphicClass.
using TFindGraphicClassEvent = std::function<
    void(TObject* Sender, const std::wstring& Context, const Platform::TypInfo::TClassInfo*& GraphicClass)>;

// ROLE_SYSTEM_GRAPHIC, the role a named picture is reported with.
inline constexpr LONG ImageAccessibleRole = 0x28;

// How a picture control plays an animated GIF. Published as Enable and AnimationSpeed (percent of the file's
// speed); a change reaches the owner's picture at once when it is a GIF.
class TavImageGif : public TMPersistent {
    PLATFORM_CLASS(TavImageGif, TMPersistent)
public:
    explicit TavImageGif(TPersistent* AOwner);

    bool Enable() const noexcept { return FEnable; }
    void SetEnable(bool Value);
    int AnimationSpeed() const noexcept { return FSpeed; }
    void SetAnimationSpeed(int Value);

private:
    // The owner when it is a picture control, else null.
    TavImage* Image() const;

    bool FEnable = false;
    int FSpeed = 100;
};

// Loads a picture from an RCDATA resource of Instance (PNG, GIF, JPEG, BMP, ICO: chosen by the data). A missing,
// empty or damaged resource empties the picture and gives false; nothing is thrown.
bool LoadPictureFromResource(TPicture& Picture, HINSTANCE Instance, const std::wstring& ResName);
// The same for a picture file held in memory.
bool LoadPictureFromData(TPicture& Picture, const void* Data, size_t Size);
// Starts decoding the named RCDATA pictures of Instance on a worker thread, for a window that shows them as soon
// as it opens: the program's other start-up work runs meanwhile. The next LoadPictureFromResource of each takes
// the decoded picture (waiting for it when the worker is not done yet), with the same outcome as decoding it
// there; later loads decode again. Kinds that only GDI+ decodes are left to LoadPictureFromResource.
void PrefetchPictureResources(HINSTANCE Instance, std::vector<std::wstring> ResNames);

// A windowless picture control. Without a picture it draws nothing (a dashed outline while designing).
//
// Each draw rectangle (ComputeDrawRects of the picture's size in the client area by DrawMode) grows by
// InflationValue on every side; FlipX and FlipY mirror the picture inside it. A GIF with GifSettings.Enable plays
// through its frames on a message timer that exists only while the animation runs.
//
// Screen readers: a picture that carries meaning gets an AccessibleName and is reported as a graphic by that
// name; without one it is decorative and not reported.
class TavImage : public TGraphicControl {
    PLATFORM_CLASS(TavImage, TGraphicControl)
public:
    explicit TavImage(TComponent* AOwner);
    ~TavImage() override;

    // --- Picture --------------------------------------------------------------------------------------
    TPicture* Picture() const noexcept { return FPicture.get(); }
    // Copies Value into the control's own picture (null empties it).
    void SetPicture(const TPicture* Value);
    // LoadPictureFromResource into Picture: false, with the picture empty, when the resource is missing or
    // damaged.
    bool LoadFromResource(HINSTANCE Instance, const std::wstring& ResName);

    // The bitmap picture's canvas to draw on; without a graphic a bitmap of the control's size becomes the
    // picture first. Any other graphic raises EInvalidOperation ("Can only modify an image if it contains a
    // bitmap"). (The control's own paint canvas is TGraphicControl::Canvas.)
    TCanvas& Canvas();
    // The cache bitmap's canvas while the cache exists, else Canvas.
    TCanvas& CachedCanvas();

    // --- Drawing settings ------------------------------------------------------------------------------
    TDrawMode DrawMode() const noexcept { return FDrawMode; }
    void SetDrawMode(TDrawMode Value);
    uint8_t Opacity() const noexcept { return FOpacity; }
    void SetOpacity(uint8_t Value);
    // Smooth scaling (interpolated); off, a scaled picture keeps hard pixel edges.
    bool Smooth() const noexcept { return FSmoothPicture; }
    void SetSmooth(bool Value);
    bool FlipX() const noexcept { return FFlipX; }
    void SetFlipX(bool Value);
    bool FlipY() const noexcept { return FFlipY; }
    void SetFlipY(bool Value);
    // Pixels added on every side of each draw rectangle (negative: removed).
    int InflationValue() const noexcept { return FInflationValue; }
    void SetInflationValue(int Value);
    // Kept and repainted, never applied: the picture is not rotated.
    int RotationAngle() const noexcept { return FRotationAngle; }
    void SetRotationAngle(int Value);
    // The control lets what lies behind it show where the picture does not cover it.
    bool Transparent() const noexcept { return FTransparent; }
    void SetTransparent(bool Value);
    // The graphic's own transparency (colour key of bitmaps); metafiles and icons keep theirs.
    bool TransparentGraphic() const noexcept { return FTransparentGraphic; }
    void SetTransparentGraphic(bool Value);
    bool IncrementalDisplay() const noexcept { return FIncrementalDisplay; }
    void SetIncrementalDisplay(bool Value) { FIncrementalDisplay = Value; }
    // Paint also into a cache bitmap of the control's size (CachedCanvas).
    bool DrawCache() const noexcept { return FDrawCache; }
    void SetDrawCache(bool Value);
    TavImageGif* GifSettings() const noexcept { return FGifSettings.get(); }
    // Copies Value's settings and applies them to the picture.
    void SetGifSettings(const TavImageGif* Value);

    // --- Accessibility ----------------------------------------------------------------------------------
    // Empty: decorative.
    const std::wstring& AccessibleName() const noexcept { return FAccessibleName; }
    void SetAccessibleName(const std::wstring& Value) { FAccessibleName = Value; }
    // ImageAccessibleRole for a named picture, 0 (not reported) for a decorative one.
    LONG AccessibleRole() const noexcept { return FAccessibleName.empty() ? 0 : ImageAccessibleRole; }

    // --- Events ---------------------------------------------------------------------------------------
    const TProgressEvent& OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TProgressEvent Value) { FOnProgress = std::move(Value); }
    const TFindGraphicClassEvent& OnFindGraphicClass() const noexcept { return FOnFindGraphicClass; }
    void SetOnFindGraphicClass(TFindGraphicClassEvent Value) { FOnFindGraphicClass = std::move(Value); }

    // Progress of a progressive load of the picture (a loader that reports it calls this): with
    // IncrementalDisplay the control repaints, then OnProgress fires.
    void Progress(TProgressStage Stage, uint8_t PercentDone, bool RedrawNow, const TRect& R, const std::wstring& Msg);
    // Passes a graphic-class request of a loader on to OnFindGraphicClass.
    void FindGraphicClass(const std::wstring& Context, const Platform::TypInfo::TClassInfo*& GraphicClass);

    // --- Operations -----------------------------------------------------------------------------------
    // Invalidate, then paint at once.
    void InvalidateControl();
    // Grows the bounds by the given amounts on each side.
    void Inflate(int Up, int Right, int Down, int Lft);

    // The rectangles Paint draws the picture into, in client coordinates: inflated, and with left and right
    // (top and bottom) exchanged when mirrored. The whole client rectangle when there is no picture to place.
    std::vector<TRect> DrawRects();
    // Whether the GIF animation timer runs (a GIF is playing).
    bool Animating() const noexcept { return FAnimationTimer && FAnimationTimer->Enabled(); }
    bool CacheCreated() const noexcept { return FCached != nullptr; }
    // The cache bitmap (null without one).
    TBitmap* CachedBitmap() const noexcept { return FCached.get(); }

    // Applies GifSettings to a GIF picture: animation on or off, speed, endless loop; starts or stops the timer.
    void ApplyGifSettings();

    void Loaded() override;
    // The animation runs only while the control is visible in a parent.
    void SetParent(Platform::Controls::TWinControl* AParent) override;

protected:
    void Paint() override;
    void Resize() override;
    bool CanAutoSize(int& NewWidth, int& NewHeight) override;
    void CMVisibleChanged(Platform::Controls::TMessage& Message) override;

    // The picture was replaced or changed itself.
    virtual void PictureChanged(TObject* Sender);

private:
    TGifImage* Gif() const;
    // The draw rectangles before inflation and mirroring.
    std::vector<TRect> PlacementRects();
    void DrawPicture(TCanvas& Target, uint8_t Alpha, bool AlsoCache);
    // FShown made anew for these draw rectangles (null when none of them lies in the control).
    void UpdateShown(const Platform::Imaging::TGdiPlusImage& Picture, const std::vector<TRect>& Rects);
    bool PaintingOnGlass();
    void UpdateCache();
    void StartAnimation();
    void StopAnimation();
    void AnimationTick(TObject* Sender);
    // csOpaque follows whether the picture covers the whole control without any transparency.
    void UpdateOpaque();

    std::unique_ptr<TPicture> FPicture;
    TProgressEvent FOnProgress;
    TFindGraphicClassEvent FOnFindGraphicClass;
    bool FIncrementalDisplay = false;
    bool FTransparent = true;
    bool FDrawing = false;
    TDrawMode FDrawMode = TDrawMode::CenterFit;
    std::unique_ptr<TavImageGif> FGifSettings;
    uint8_t FOpacity = 255;
    bool FSmoothPicture = true;
    bool FTransparentGraphic = false;
    int FInflationValue = 0;
    int FRotationAngle = 0;
    bool FDrawCache = false;
    std::unique_ptr<TBitmap> FCached;
    // The picture as a 32-bit bitmap when it is neither a bitmap nor a decoded picture (which keeps its frame as a
    // bitmap itself): converted on the first paint and kept until the picture changes, so that a paint only draws.
    std::unique_ptr<TBitmap> FConverted;
    // A smoothed decoded picture (PNG, JPEG, a still GIF) drawn once at the size and place it is shown: the
    // premultiplied pixels of the draw rectangles' bounds (FShownArea, clipped to the control), which a paint
    // blends. The picture's full-size frame is given back once this exists, so the control holds only the pixels
    // it shows. Made again when the draw rectangles (size, draw mode, inflation, mirroring) or the picture change.
    std::unique_ptr<TBitmap> FShown;
    TRect FShownArea{};
    std::vector<TRect> FShownRects;
    bool FShownStale = true;
    bool FFlipX = false;
    bool FFlipY = false;
    std::wstring FAccessibleName;
    bool FApplyingGif = false;
    // Advances the GIF's frames; exists only while an animation plays.
    std::unique_ptr<Platform::Timers::TTimer> FAnimationTimer;
};

}  // namespace Tav::Visual::Image
