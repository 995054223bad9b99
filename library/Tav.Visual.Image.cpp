#include "Tav.Visual.Image.h"

#include <uxtheme.h>

#include <algorithm>
#include <list>
#include <utility>

#include "Platform.Form.h"
#include "Platform.Streams.h"
#include "Tav.GDI.h"

namespace Tav::Visual::Image {

using Platform::Controls::EInvalidOperation;
using Platform::Controls::TAlign;
using Platform::Controls::TControlStyleFlag;
using Platform::Controls::TMessage;
using Platform::Controls::TScopeExit;
using Platform::Controls::TWinControl;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TSize;
using Platform::Imaging::TGdiPlusImage;
using Platform::Imaging::TGifLoopMode;
using Platform::Imaging::TIcon;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;

// ---------------------------------------------------------------------------------------------------------------
// TavImageGif

const TClassInfo& TavImageGif::StaticClassInfo() {
    // No defaults: a picture control's form file always carries both settings.
    static const TClassInfo Info(
        TClassInfoBuilder<TavImageGif>()
            .Property(L"Enable", &TavImageGif::Enable, &TavImageGif::SetEnable)
            .Property(L"AnimationSpeed", &TavImageGif::AnimationSpeed, &TavImageGif::SetAnimationSpeed));
    return Info;
}

TavImageGif::TavImageGif(TPersistent* AOwner) : TMPersistent(AOwner) {}

TavImage* TavImageGif::Image() const {
    return dynamic_cast<TavImage*>(Owner());
}

void TavImageGif::SetEnable(bool Value) {
    if (FEnable == Value)
        return;
    FEnable = Value;
    if (TavImage* Owner = Image())
        Owner->ApplyGifSettings();
}

void TavImageGif::SetAnimationSpeed(int Value) {
    if (FSpeed == Value)
        return;
    FSpeed = Value;
    // Applying again sets the timer to the current frame's interval at the new speed.
    if (TavImage* Owner = Image())
        Owner->ApplyGifSettings();
}

// ---------------------------------------------------------------------------------------------------------------
// Loading from resources

bool LoadPictureFromData(TPicture& Picture, const void* Data, size_t Size) {
    try {
        const auto* Bytes = static_cast<const uint8_t*>(Data);
        if (std::unique_ptr<TGraphic> Graphic = Bytes ? TPicture::GraphicForData(Bytes, Size) : nullptr) {
            Platform::Streams::TMemoryStream Stream(std::vector<uint8_t>(Bytes, Bytes + Size));
            Graphic->LoadFromStream(Stream);
            if (!Graphic->Empty()) {
                Picture.SetGraphic(std::move(Graphic));
                return true;
            }
        }
    } catch (...) {
        // A damaged picture leaves the control empty; the caller decides whether that matters.
    }
    Picture.SetGraphic(nullptr);
    return false;
}

namespace {

// Pictures a worker decodes ahead of their first load.
struct TPrefetchedPicture {
    HINSTANCE Instance = nullptr;
    std::wstring Name;
    bool Done = false;
    bool Decoded = false;               // false: left to the loading thread
    std::unique_ptr<TGraphic> Graphic;  // when Decoded: the picture, or null when it loads as nothing
};

struct TPrefetch {
    SRWLOCK Lock = SRWLOCK_INIT;
    CONDITION_VARIABLE DoneChanged = CONDITION_VARIABLE_INIT;
    std::list<TPrefetchedPicture> Pictures;
};

class TPrefetchLock {
public:
    explicit TPrefetchLock(TPrefetch& P) : FLock(P.Lock) { ::AcquireSRWLockExclusive(&FLock); }
    ~TPrefetchLock() { ::ReleaseSRWLockExclusive(&FLock); }
    TPrefetchLock(const TPrefetchLock&) = delete;
    TPrefetchLock& operator=(const TPrefetchLock&) = delete;

private:
    SRWLOCK& FLock;
};

TPrefetch& Prefetch() {
    static TPrefetch* P = new TPrefetch;  // never freed: a worker may still be decoding as the program ends
    return *P;
}

// The outcome LoadPictureFromResource would have, except for pictures that only the loading thread may decode
// (kinds the platform does not decode without GDI+), which stay not Decoded.
void DecodeAhead(TPrefetchedPicture& Entry) {
    try {
        Platform::Streams::TResourceStream Stream(Entry.Instance, Entry.Name, RT_RCDATA);
        const auto* Bytes = static_cast<const uint8_t*>(Stream.Memory());
        const size_t Size = size_t(Stream.Size());
        std::unique_ptr<TGraphic> Graphic = Bytes ? TPicture::GraphicForData(Bytes, Size) : nullptr;
        if (Graphic) {
            auto* Image = dynamic_cast<TGdiPlusImage*>(Graphic.get());
            if (!Image || !Image->LoadFromBytesWithoutGdiPlus(std::vector<uint8_t>(Bytes, Bytes + Size)))
                return;
            if (!Image->Empty())
                Entry.Graphic = std::move(Graphic);
        }
        Entry.Decoded = true;
    } catch (...) {
        Entry.Decoded = true;  // missing or damaged: it loads as nothing
    }
}

// The prefetched entry of the picture, taken out of the list; false when none was asked for.
bool TakePrefetched(HINSTANCE Instance, const std::wstring& ResName, TPrefetchedPicture& Result) {
    TPrefetch& P = Prefetch();
    TPrefetchLock Guard(P);
    const auto It = std::find_if(P.Pictures.begin(), P.Pictures.end(), [&](const TPrefetchedPicture& Entry) {
        return Entry.Instance == Instance && Entry.Name == ResName;
    });
    if (It == P.Pictures.end())
        return false;
    while (!It->Done)
        ::SleepConditionVariableSRW(&P.DoneChanged, &P.Lock, INFINITE, 0);
    Result = std::move(*It);
    P.Pictures.erase(It);
    return true;
}

}  // namespace

void PrefetchPictureResources(HINSTANCE Instance, std::vector<std::wstring> ResNames) {
    TPrefetch& P = Prefetch();
    std::vector<TPrefetchedPicture*> Entries;
    {
        TPrefetchLock Guard(P);
        for (std::wstring& Name : ResNames) {
            TPrefetchedPicture& Entry = P.Pictures.emplace_back();
            Entry.Instance = Instance;
            Entry.Name = std::move(Name);
            Entries.push_back(&Entry);
        }
    }
    auto* Work = new std::vector<TPrefetchedPicture*>(std::move(Entries));
    const LPTHREAD_START_ROUTINE Decode = [](void* Param) -> DWORD {
        const std::unique_ptr<std::vector<TPrefetchedPicture*>> Entries(
            static_cast<std::vector<TPrefetchedPicture*>*>(Param));
        TPrefetch& P = Prefetch();
        for (TPrefetchedPicture* Entry : *Entries) {
            DecodeAhead(*Entry);  // the entry is the worker's until Done
            {
                TPrefetchLock Guard(P);
                Entry->Done = true;
            }
            ::WakeAllConditionVariable(&P.DoneChanged);
        }
        return 0;
    };
    if (HANDLE Thread = ::CreateThread(nullptr, 0, Decode, Work, 0, nullptr))
        ::CloseHandle(Thread);
    else
        Decode(Work);  // no thread to be had: decoded here, the loads find them done
}

bool LoadPictureFromResource(TPicture& Picture, HINSTANCE Instance, const std::wstring& ResName) {
    if (TPrefetchedPicture Ahead; TakePrefetched(Instance, ResName, Ahead) && Ahead.Decoded) {
        const bool Loaded = Ahead.Graphic != nullptr;
        Picture.SetGraphic(std::move(Ahead.Graphic));
        return Loaded;
    }
    try {
        Platform::Streams::TResourceStream Stream(Instance, ResName, RT_RCDATA);
        return LoadPictureFromData(Picture, Stream.Memory(), size_t(Stream.Size()));
    } catch (...) {
        // No such resource.
    }
    Picture.SetGraphic(nullptr);
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// TavImage

const TClassInfo& TavImage::StaticClassInfo() {
    static const TClassInfo Info(
        TClassInfoBuilder<TavImage>()
            .Property(L"FlipX", &TavImage::FlipX, &TavImage::SetFlipX)
            .Default(false)
            .Property(L"FlipY", &TavImage::FlipY, &TavImage::SetFlipY)
            .Default(false)
            .Property(L"DrawCache", &TavImage::DrawCache, &TavImage::SetDrawCache)
            .Default(false)
            .Property(L"TransparentGraphic", &TavImage::TransparentGraphic, &TavImage::SetTransparentGraphic)
            .Default(false)
            .Property(L"Smooth", &TavImage::Smooth, &TavImage::SetSmooth)
            .Default(true)
            .Property(L"Opacity", &TavImage::Opacity, &TavImage::SetOpacity)
            .Default(255)
            .Property(L"RotationAngle", &TavImage::RotationAngle, &TavImage::SetRotationAngle)
            .Default(0)
            .Property(L"InflationValue", &TavImage::InflationValue, &TavImage::SetInflationValue)
            .Default(0)
            .Property(L"GifSettings", &TavImage::GifSettings,
                      [](TavImage& I, TavImageGif* Value) { I.SetGifSettings(Value); })
            .Property(L"DrawMode", &TavImage::DrawMode, &TavImage::SetDrawMode)
            .Default(TDrawMode::CenterFit)
            .Property(L"IncrementalDisplay", &TavImage::IncrementalDisplay, &TavImage::SetIncrementalDisplay)
            .Default(false)
            .Property(L"Picture", &TavImage::Picture, [](TavImage& I, TPicture* Value) { I.SetPicture(Value); })
            .Property(L"Transparent", &TavImage::Transparent, &TavImage::SetTransparent)
            .Default(true)
            .Property(L"AccessibleName", &TavImage::AccessibleName, &TavImage::SetAccessibleName)
            .Default(L"")
            .Property(L"OnProgress", &TavImage::OnProgress, &TavImage::SetOnProgress)
            .Property(L"OnFindGraphicClass", &TavImage::OnFindGraphicClass, &TavImage::SetOnFindGraphicClass));
    return Info;
}

TavImage::TavImage(TComponent* AOwner)
    : TGraphicControl(AOwner),
      FPicture(std::make_unique<TPicture>()),
      FGifSettings(std::make_unique<TavImageGif>(this)) {
    auto Style = ControlStyle();
    Style.Include(TControlStyleFlag::csReplicatable);
    Style.Include(TControlStyleFlag::csPixelHitTest);
    SetControlStyle(Style);
    FPicture->SetOnChange([this](TObject* Sender) { PictureChanged(Sender); });
    SetBounds(Left(), Top(), 150, 100);
}

TavImage::~TavImage() {
    // Nothing of the control may run while its parts go.
    StopAnimation();
    FPicture->SetOnChange({});
}

TGifImage* TavImage::Gif() const {
    return dynamic_cast<TGifImage*>(FPicture->Graphic());
}

void TavImage::SetPicture(const TPicture* Value) {
    FPicture->Assign(Value);
}

bool TavImage::LoadFromResource(HINSTANCE Instance, const std::wstring& ResName) {
    return LoadPictureFromResource(*FPicture, Instance, ResName);
}

TCanvas& TavImage::Canvas() {
    if (!FPicture->Graphic()) {
        auto Bitmap = std::make_unique<TBitmap>();
        Bitmap->SetSize(Width(), Height());
        FPicture->SetGraphic(std::move(Bitmap));
    }
    if (auto* Bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic()))
        return Bitmap->Canvas();
    throw EInvalidOperation(L"Can only modify an image if it contains a bitmap");
}

TCanvas& TavImage::CachedCanvas() {
    if (FCached)
        return FCached->Canvas();
    return Canvas();
}

// --- Settings ---------------------------------------------------------------------------------------------

void TavImage::SetDrawMode(TDrawMode Value) {
    if (FDrawMode == Value)
        return;
    FDrawMode = Value;
    UpdateOpaque();
    InvalidateControl();
}

void TavImage::SetOpacity(uint8_t Value) {
    if (FOpacity == Value)
        return;
    FOpacity = Value;
    UpdateOpaque();
    Repaint();
}

void TavImage::SetSmooth(bool Value) {
    if (FSmoothPicture == Value)
        return;
    FSmoothPicture = Value;
    Invalidate();
}

void TavImage::SetFlipX(bool Value) {
    if (FFlipX == Value)
        return;
    FFlipX = Value;
    Invalidate();
}

void TavImage::SetFlipY(bool Value) {
    if (FFlipY == Value)
        return;
    FFlipY = Value;
    Invalidate();
}

void TavImage::SetInflationValue(int Value) {
    if (FInflationValue == Value)
        return;
    FInflationValue = Value;
    UpdateOpaque();
    Repaint();
}

void TavImage::SetRotationAngle(int Value) {
    if (FRotationAngle == Value)
        return;
    FRotationAngle = Value;
    Repaint();
}

void TavImage::SetTransparent(bool Value) {
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    PictureChanged(this);
}

void TavImage::SetTransparentGraphic(bool Value) {
    if (FTransparentGraphic == Value)
        return;
    FTransparentGraphic = Value;
    PictureChanged(this);
}

void TavImage::SetDrawCache(bool Value) {
    if (FDrawCache == Value)
        return;
    FDrawCache = Value;
    UpdateCache();
}

void TavImage::SetGifSettings(const TavImageGif* Value) {
    if (Value && Value != FGifSettings.get())
        FGifSettings->Assign(Value);
    ApplyGifSettings();
}

// --- Notifications ----------------------------------------------------------------------------------------

void TavImage::Progress(TProgressStage Stage,
                        uint8_t PercentDone,
                        bool RedrawNow,
                        const TRect& R,
                        const std::wstring& Msg) {
    if (FIncrementalDisplay && RedrawNow)
        Repaint();
    if (FOnProgress)
        FireEvent([&] { FOnProgress(this, Stage, PercentDone, RedrawNow, R, Msg); });
}

void TavImage::FindGraphicClass(const std::wstring& Context, const TClassInfo*& GraphicClass) {
    if (FOnFindGraphicClass)
        FOnFindGraphicClass(this, Context, GraphicClass);
}

void TavImage::PictureChanged(TObject*) {
    FConverted.reset();
    FShown.reset();
    FShownStale = true;
    TGraphic* Graphic = FPicture->Graphic();
    if (AutoSize() && Graphic && FPicture->Width() > 0 && FPicture->Height() > 0)
        AdjustSize();
    // An icon's transparency is its own.
    if (Graphic && !dynamic_cast<TIcon*>(Graphic))
        Graphic->SetTransparent(FTransparentGraphic);
    UpdateOpaque();
    if (!FDrawing)
        Invalidate();
    ApplyGifSettings();
}

void TavImage::UpdateOpaque() {
    // The parent leaves out what lies under an opaque control, so only a picture that covers every pixel of it
    // at full strength may claim to be one.
    bool Opaque = !FTransparent;
    if (!Opaque) {
        const TGraphic* Graphic = FPicture->Graphic();
        if (Graphic && !Graphic->Empty() && !Graphic->Transparent() && FOpacity == 255) {
            const auto* GdiImage = dynamic_cast<const TGdiPlusImage*>(Graphic);
            const bool Alpha = Graphic->SupportsPartialTransparency() || (GdiImage && GdiImage->HasAlpha()) ||
                               dynamic_cast<const TIcon*>(Graphic);
            const std::vector<TRect> Rects = DrawRects();
            if (!Alpha && !Rects.empty()) {
                TRect First = Rects.front();
                if (First.left > First.right)
                    std::swap(First.left, First.right);
                if (First.top > First.bottom)
                    std::swap(First.top, First.bottom);
                const TRect Client = ClientRect();
                Opaque = First.left <= Client.left && First.top <= Client.top && First.right >= Client.right &&
                         First.bottom >= Client.bottom;
            }
        }
    }
    auto Style = ControlStyle();
    if (Opaque)
        Style.Include(TControlStyleFlag::csOpaque);
    else
        Style.Exclude(TControlStyleFlag::csOpaque);
    SetControlStyle(Style);
}

void TavImage::Resize() {
    UpdateCache();
    UpdateOpaque();
    inherited::Resize();
}

void TavImage::UpdateCache() {
    if (!FDrawCache) {
        FCached.reset();
        return;
    }
    if (!FCached)
        FCached = std::make_unique<TBitmap>();
    if (FCached->Width() != Width() || FCached->Height() != Height())
        Tav::GDI::CreateAlphaBitmap(*FCached, Width(), Height());
}

bool TavImage::CanAutoSize(int& NewWidth, int& NewHeight) {
    const int PictureWidth = FPicture->Width(), PictureHeight = FPicture->Height();
    if (IsDesigning() && (PictureWidth <= 0 || PictureHeight <= 0))
        return false;
    const TAlign A = Align();
    if (A == TAlign::alNone || A == TAlign::alLeft || A == TAlign::alRight)
        NewWidth = PictureWidth;
    if (A == TAlign::alNone || A == TAlign::alTop || A == TAlign::alBottom)
        NewHeight = PictureHeight;
    return true;
}

void TavImage::Loaded() {
    inherited::Loaded();
    UpdateCache();
    ApplyGifSettings();
}

void TavImage::SetParent(TWinControl* AParent) {
    inherited::SetParent(AParent);
    ApplyGifSettings();
}

void TavImage::CMVisibleChanged(TMessage& Message) {
    inherited::CMVisibleChanged(Message);
    ApplyGifSettings();
}

// --- GIF animation ----------------------------------------------------------------------------------------

void TavImage::ApplyGifSettings() {
    // Switching the animation fires the picture's change notification, which comes back here.
    if (FApplyingGif)
        return;
    FApplyingGif = true;
    TScopeExit Done([this] { FApplyingGif = false; });
    TGifImage* Image = Gif();
    if (!Image) {
        StopAnimation();
        return;
    }
    Image->SetAnimationSpeed(FGifSettings->AnimationSpeed());
    Image->SetAnimateLoop(TGifLoopMode::glEndless);
    Image->SetAnimate(FGifSettings->Enable());
    // A timer only while there is something to see move.
    if (Image->Animate() && Image->FrameCount() > 1 && Visible() && Parent() && !IsDesigning() && !IsDestroying())
        StartAnimation();
    else
        StopAnimation();
}

void TavImage::StartAnimation() {
    TGifImage* Image = Gif();
    if (!Image)
        return;
    if (!FAnimationTimer) {
        FAnimationTimer = std::make_unique<Platform::Timers::TTimer>(nullptr);
        FAnimationTimer->SetEnabled(false);
        FAnimationTimer->SetOnTimer([this](TObject* Sender) { AnimationTick(Sender); });
    }
    FAnimationTimer->SetInterval(uint32_t(Image->CurrentFrameInterval()));
    FAnimationTimer->SetEnabled(true);
}

void TavImage::StopAnimation() {
    FAnimationTimer.reset();
}

void TavImage::AnimationTick(TObject*) {
    TGifImage* Image = Gif();
    if (!Image || !Image->Animate() || !Image->AdvanceFrame()) {
        // The animation has run its course (or its next frame cannot be decoded): the last frame stays. The timer
        // is inside its own handler here, so it is only switched off; the next change of settings frees it.
        FAnimationTimer->SetEnabled(false);
        return;
    }
    FAnimationTimer->SetInterval(uint32_t(Image->CurrentFrameInterval()));
    Invalidate();
}

// --- Painting ---------------------------------------------------------------------------------------------

std::vector<TRect> TavImage::PlacementRects() {
    const TRect Client = ClientRect();
    const TGraphic* Graphic = FPicture->Graphic();
    if (!Graphic || Graphic->Width() <= 0 || Graphic->Height() <= 0)
        return {Client};
    try {
        std::vector<TRect> Rects = Tav::Graphics::ComputeDrawRects(TSize{Graphic->Width(), Graphic->Height()}, Client,
                                                                   Tav::Graphics::DrawModeToSettings(FDrawMode));
        if (!Rects.empty())
            return Rects;
    } catch (...) {
    }
    return {Client};
}

std::vector<TRect> TavImage::DrawRects() {
    std::vector<TRect> Rects = PlacementRects();
    for (TRect& R : Rects) {
        R.left -= FInflationValue;
        R.top -= FInflationValue;
        R.right += FInflationValue;
        R.bottom += FInflationValue;
        if (FFlipX)
            std::swap(R.left, R.right);
        if (FFlipY)
            std::swap(R.top, R.bottom);
    }
    return Rects;
}

bool TavImage::PaintingOnGlass() {
    auto* Form = dynamic_cast<Platform::Forms::TCustomForm*>(Parent());
    if (!Form || !Form->GlassFrame().FrameExtended())
        return false;
    const auto& Glass = Form->GlassFrame();
    if (Glass.SheetOfGlass())
        return true;
    const TRect Client = Form->ClientRect();
    const TRect Inner{Client.left + Glass.Left(), Client.top + Glass.Top(), Client.right - Glass.Right(),
                      Client.bottom - Glass.Bottom()};
    const TRect Bounds = BoundsRect();
    return Bounds.left < Inner.left || Bounds.top < Inner.top || Bounds.right > Inner.right ||
           Bounds.bottom > Inner.bottom;
}

void TavImage::DrawPicture(TCanvas& Target, uint8_t Alpha, bool AlsoCache) {
    TGraphic* Graphic = FPicture->Graphic();
    if (!Graphic || Graphic->Empty())
        return;
    const std::vector<TRect> Rects = DrawRects();
    TCanvas* Cache = AlsoCache && FCached ? &FCached->Canvas() : nullptr;
    if (Cache)
        Tav::GDI::CreateAlphaBitmap(*FCached, Width(), Height());

    const TGifImage* Image = Gif();
    if (Image && Image->Animate()) {
        // The frame that the animation is at.
        for (const TRect& R : Rects) {
            Tav::GDI::DrawGraphicOpacity(Target, R, Graphic, Alpha);
            if (Cache)
                Tav::GDI::DrawGraphicOpacity(*Cache, R, Graphic, Alpha);
        }
        return;
    }

    // A smoothed decoded picture is blended from its pixels at the shown size.
    const auto* Decoded = dynamic_cast<const TGdiPlusImage*>(Graphic);
    if (Decoded && FSmoothPicture) {
        const auto SameRect = [](const TRect& A, const TRect& B) {
            return A.left == B.left && A.top == B.top && A.right == B.right && A.bottom == B.bottom;
        };
        if (FShownStale || !std::equal(Rects.begin(), Rects.end(), FShownRects.begin(), FShownRects.end(), SameRect))
            UpdateShown(*Decoded, Rects);
        if (!FShown)
            return;
        ::GdiFlush();
        const BLENDFUNCTION Blend{AC_SRC_OVER, 0, Alpha, AC_SRC_ALPHA};
        const int W = RectWidth(FShownArea), H = RectHeight(FShownArea);
        for (TCanvas* On : {&Target, Cache}) {
            if (!On)
                continue;
            On->Changing();
            ::GdiAlphaBlend(On->Handle(), FShownArea.left, FShownArea.top, W, H, FShown->Canvas().Handle(), 0, 0, W, H,
                            Blend);
            On->Changed();
        }
        return;
    }

    // A bitmap is drawn as it is, a decoded picture from its own decoded frame; any other picture through its
    // converted copy, made once per picture.
    const TBitmap* Source = dynamic_cast<const TBitmap*>(Graphic);
    if (!Source && Decoded)
        Source = &Decoded->FrameBitmap();
    if (!Source) {
        if (!FConverted) {
            FConverted = std::make_unique<TBitmap>();
            Tav::GDI::AssignGraphicToBitmap(*FConverted, Graphic);
        }
        Source = FConverted.get();
    }
    if (FSmoothPicture) {
        // Tiled wrapping mirrors the picture beyond its edges, so that interpolation does not fade its border
        // into transparency.
        for (const TRect& R : Rects) {
            Tav::GDI::GdiDrawBitmap(Target.Handle(), R, *Source, Alpha, !FSmoothPicture, true);
            if (Cache)
                Tav::GDI::GdiDrawBitmap(Cache->Handle(), R, *Source, Alpha, !FSmoothPicture, true);
        }
        Target.Changed();
        return;
    }
    // Without smoothing every target pixel takes one source pixel: the system's stretch without interpolation.
    auto* Unsmoothed = const_cast<TBitmap*>(Source);
    auto DrawPlain = [&](TCanvas& On, const TRect& R) {
        const HDC DC = On.Handle();
        const int Previous = ::SetStretchBltMode(DC, COLORONCOLOR);
        On.StretchDraw(R, Unsmoothed, Alpha);
        if (Previous)
            ::SetStretchBltMode(DC, Previous);
    };
    for (const TRect& R : Rects) {
        DrawPlain(Target, R);
        if (Cache)
            DrawPlain(*Cache, R);
    }
}

void TavImage::UpdateShown(const TGdiPlusImage& Picture, const std::vector<TRect>& Rects) {
    FShown.reset();
    FShownRects = Rects;
    FShownStale = false;
    // The bounds of the rectangles (mirrored ones have their edges exchanged), inside the control.
    TRect Area{};
    for (const TRect& R : Rects) {
        const TRect Normal{std::min(R.left, R.right), std::min(R.top, R.bottom), std::max(R.left, R.right),
                           std::max(R.top, R.bottom)};
        ::UnionRect(&Area, &Area, &Normal);
    }
    const TRect Client{0, 0, Width(), Height()};
    if (!::IntersectRect(&FShownArea, &Area, &Client))
        return;
    const TBitmap& Source = Picture.FrameBitmap();
    auto Shown = std::make_unique<TBitmap>();
    Tav::GDI::CreateAlphaBitmap(*Shown, RectWidth(FShownArea), RectHeight(FShownArea));
    // Resampled by our own filter (interpolated, pixel centres at half, the picture mirrored beyond its edges so
    // that the border does not fade), into the premultiplied pixels themselves, so that the edges and any
    // transparency keep their alpha.
    for (const TRect& R : Rects) {
        TRect Local = R;
        ::OffsetRect(&Local, -FShownArea.left, -FShownArea.top);
        Tav::GDI::DrawBitmapResampled(*Shown, Local, Source);
    }
    FShown = std::move(Shown);
    // The shown pixels are all a paint needs from now on.
    Picture.ReleaseFrame();
}

void TavImage::Paint() {
    FDrawing = true;
    TScopeExit Done([this] { FDrawing = false; });
    TCanvas& Target = TGraphicControl::Canvas();
    const TRect Client = ClientRect();

    if (IsDesigning()) {
        Target.Pen().SetStyle(Platform::Graphics::TPenStyle::psDash);
        Target.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        Target.Rectangle(Client);
    }
    if (!FTransparent) {
        Target.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
        Target.Brush().SetColor(Color());
        Target.FillRect(Client);
    }

    TGraphic* Graphic = FPicture->Graphic();
    if (!Graphic || Graphic->Empty())
        return;

    if (PaintingOnGlass() && !Graphic->SupportsPartialTransparency()) {
        // GDI leaves the alpha of what it draws at 0, which glass shows as see-through: draw into a buffer and make
        // the picture's pixels opaque there.
        const HDC DC = Target.Handle();
        const RECT Area = Client;
        BP_PAINTPARAMS Params{};
        Params.cbSize = sizeof(Params);
        HDC BufferDC = nullptr;
        const HPAINTBUFFER Buffer = ::BeginBufferedPaint(DC, &Area, BPBF_TOPDOWNDIB, &Params, &BufferDC);
        if (Buffer && BufferDC) {
            {
                TCanvas BufferCanvas(BufferDC);
                DrawPicture(BufferCanvas, 255, true);
            }
            for (TRect R : DrawRects()) {
                if (R.left > R.right)
                    std::swap(R.left, R.right);
                if (R.top > R.bottom)
                    std::swap(R.top, R.bottom);
                RECT Covered{};
                if (::IntersectRect(&Covered, &R, &Area))
                    ::BufferedPaintSetAlpha(Buffer, &Covered, 255);
            }
            ::EndBufferedPaint(Buffer, TRUE);
            return;
        }
    }
    DrawPicture(Target, FOpacity, true);
}

void TavImage::InvalidateControl() {
    Invalidate();
    Update();
}

void TavImage::Inflate(int Up, int Right, int Down, int Lft) {
    SetBounds(Left() - Lft, Top() - Up, Width() + Right + Lft, Height() + Up + Down);
}

}  // namespace Tav::Visual::Image
