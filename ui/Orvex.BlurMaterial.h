#pragma once
// A frosted-glass backdrop drawn without the window system's help: the part of a blurred picture of the
// desktop wallpaper (or of a blurred screenshot) that lies behind the control on the screen, under a translucent
// white or black tint. The pictures are built once per process and shared by every blur control.

#include <cstdint>
#include <memory>

#include "Orvex.Colors.h"
#include "Orvex.Controls.h"
#include "Orvex.Types.h"
#include "Platform.Graphics.h"

namespace Platform::Timers {
class TTimer;
}

namespace Orvex::BlurMaterial {

using Orvex::Colors::FXColorSet;
using Orvex::Colors::FXColorSets;
using Orvex::Controls::FXWindowsControl;
using Orvex::Types::FXBlurVersion;
using Orvex::Types::FXGlassRefreshMode;
using Platform::Classes::TComponent;
using Platform::Graphics::TBitmap;
using Platform::Graphics::TColor;

// The per-process pictures all blur controls share. All of them cover the whole virtual desktop, its top-left
// corner at pixel (0, 0); a picture not built yet is null.
struct FXBlurPictures {
    std::unique_ptr<TBitmap> WallpaperBlurred;
    std::unique_ptr<TBitmap> Wallpaper;
    std::unique_ptr<TBitmap> Screenshot;
    // Set while a picture is being built: controls paint their plain background meanwhile, and no second build
    // starts.
    bool Busy = false;
    // The low 32 bits of the wallpaper file's last-write time at the last wallpaper build.
    uint32_t WallpaperStamp = 0;
    bool WallpaperStampSet = false;
    // GetTickCount64 at the last build; 0 before the first.
    uint64_t LastBuild = 0;
};
FXBlurPictures& BlurPictures();

// The wallpaper file of a monitor ("...\Themes\Transcoded_000" and so on, or "TranscodedWallpaper" with one
// monitor or when the numbered file is missing; "TranscodedWallpaper.jpg" on systems up to version 6.1).
std::wstring WallpaperFileName(int MonitorIndex, int MonitorCount);
// The low 32 bits of the wallpaper file's last-write time; 0xFFFFFFFF when the file is missing.
uint32_t CurrentWallpaperStamp();

// The backdrop control. Published: Version (WallpaperBlurred), RefreshMode (Automatic), EnableTinting (true),
// DarkTintOpacity (75), WhiteTintOpacity (200), CustomColors.
class FXBlurMaterial : public FXWindowsControl {
    PLATFORM_CLASS(FXBlurMaterial, FXWindowsControl)
public:
    explicit FXBlurMaterial(TComponent* AOwner);
    ~FXBlurMaterial() override;

    FXBlurVersion Version() const noexcept { return FVersion; }
    void SetVersion(FXBlurVersion Value);
    FXGlassRefreshMode RefreshMode() const noexcept { return FRefreshMode; }
    // The 1 ms timer runs exactly in Timer mode (never in the designer).
    void SetRefreshMode(FXGlassRefreshMode Value);
    bool EnableTinting() const noexcept { return FEnableTinting; }
    void SetEnableTinting(bool Value);
    // 0 transparent to 255 opaque.
    int DarkTintOpacity() const noexcept { return FDarkTintOpacity; }
    void SetDarkTintOpacity(int Value);
    int WhiteTintOpacity() const noexcept { return FWhiteTintOpacity; }
    void SetWhiteTintOpacity(int Value);
    FXColorSets* CustomColors() const noexcept { return FCustomColors.get(); }
    // Copies the set and updates the control's colours.
    void SetCustomColors(const FXColorSets* Value);
    const FXColorSet& DrawColors() const noexcept { return *FDrawColors; }

    // Builds the shared picture of this control's Version (none for None).
    void RebuildImage();
    // Rebuilds the shared picture when it is out of date (wallpaper changed; screenshot missing or older than a
    // second), then repaints.
    void SyncroniseImage();

    TColor Background() const override;

protected:
    void UpdateColors() override;
    void PaintBuffer() override;
    void HandleCreated() override;
    void WndProc(Platform::Controls::TMessage& Message) override;

private:
    void TimerTick(TObject* Sender);
    const TBitmap* CurrentPicture() const;

    FXGlassRefreshMode FRefreshMode = FXGlassRefreshMode::Automatic;
    std::unique_ptr<Platform::Timers::TTimer> Tick;
    FXBlurVersion FVersion = FXBlurVersion::WallpaperBlurred;
    int FDarkTintOpacity = 75;
    int FWhiteTintOpacity = 200;
    std::unique_ptr<FXColorSets> FCustomColors;
    std::unique_ptr<FXColorSet> FDrawColors;
    bool FEnableTinting = true;
};

// The wallpaper pictures (blurred and not), built from the user's wallpaper files and style.
void RebuildWallpaperPictures();
// The blurred screenshot of the whole virtual desktop.
void RebuildScreenshotPicture();

}  // namespace Orvex::BlurMaterial
