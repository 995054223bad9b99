/*
 * Paints a control as if the desktop behind it showed through, using shared pictures the size of
 * the virtual desktop. SyncroniseImage is the hub: handle creation, a changed version, a moved
 * form and the timer all lead there. It compares the wallpaper's stamp or the screenshot's age
 * with the last build, rebuilds if needed and asks for a redraw. PaintBuffer then copies the piece
 * at the control's screen position and lays the tint over it. The builders mark the shared state
 * busy while they work and store a picture only once it is finished.
 */
#include "Orvex.BlurMaterial.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <string>

#include "Orvex.BlurFunctions.h"
#include "Orvex.Graphics.h"
#include "Orvex.ThemeManager.h"
#include "Orvex.Utilities.h"
#include "Platform.Imaging.h"
#include "Platform.Screen.h"
#include "Platform.Timers.h"
#include "Tav.GDI.h"
#include "Tav.Graphics.h"

namespace Orvex::BlurMaterial {

using Orvex::BlurFunctions::FastGaussianBlur;
using Orvex::ThemeManager::ThemeManager;
using Orvex::Types::FXAlphaColor;
using Platform::Graphics::RectHeight;
using Platform::Graphics::RectWidth;
using Platform::Graphics::TCanvas;
using Platform::Graphics::TGraphic;
using Platform::Graphics::TPixelFormat;
using Platform::Graphics::TPoint;
using Platform::Graphics::TRect;
using Platform::TypInfo::TClassInfo;
using Platform::TypInfo::TClassInfoBuilder;
using Tav::Graphics::TDrawMode;

namespace {

// These two values seed the dark and light custom sets and are also the tint itself while custom
// colours are off.
constexpr TColor TintBlack = 0x000000;
constexpr TColor TintWhite = 0xFFFFFF;

// Clears the busy flag however a build ends.
struct TBusyScope {
    FXBlurPictures& Pictures;
    explicit TBusyScope(FXBlurPictures& P) : Pictures(P) { Pictures.Busy = true; }
    ~TBusyScope() {
        Pictures.Busy = false;
        // Taken at the end of the build, so the time spent blurring does not count towards the age
        // of the screenshot.
        Pictures.LastBuild = GetTickCount64();
    }
};

// Left and top are negative when a monitor lies left of or above the primary one. With two
// 1920x1080 monitors, the second on the left, the result is {-1920, 0, 1920, 1080}. Whoever turns
// screen coordinates into picture pixels has to subtract this corner.
TRect VirtualDesktop() {
    const int X = GetSystemMetrics(SM_XVIRTUALSCREEN), Y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    return TRect{X, Y, X + GetSystemMetrics(SM_CXVIRTUALSCREEN), Y + GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

std::wstring ReadDesktopValue(const wchar_t* Name, bool& Found) {
    wchar_t Buffer[64] = {};
    // The size is in bytes, 128 here. A value that does not fit, or one that is not a string,
    // makes the call fail and counts as not found.
    DWORD Size = sizeof Buffer;
    Found = RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", Name, RRF_RT_REG_SZ, nullptr, Buffer, &Size) ==
            ERROR_SUCCESS;
    return Found ? std::wstring(Buffer) : std::wstring();
}

// A number written as text; unparsable text counts as NoValue (the style then falls back to Stretch).
int ParseNumber(const std::wstring& Text, int NoValue) {
    try {
        size_t Used = 0;
        const int Value = std::stoi(Text, &Used);
        // Text with a tail is refused as a whole: "10x" converts to 10 but uses 2 of 3 characters,
        // so NoValue comes back. Empty text and numbers too large for an int throw and end in the
        // handler below.
        return Used == Text.size() ? Value : NoValue;
    } catch (...) {
        return NoValue;
    }
}

// Span differs in kind from the others: one picture runs across all monitors, whereas the other
// styles are drawn monitor by monitor.
enum class TWallpaperStyle { Fill, Fit, Tile, Center, Span, Stretch };

// Combines two registry values, because tiling has no style number of its own. Style "0" with tile
// "1" gives Tile, style "0" alone gives Center, and style "10" gives Fill whatever the tile value
// says. A missing or unknown style ends as Stretch.
TWallpaperStyle ReadWallpaperStyle() {
    bool HasStyle = false, HasTile = false;
    const std::wstring Style = ReadDesktopValue(L"WallpaperStyle", HasStyle);
    const std::wstring Tile = ReadDesktopValue(L"TileWallpaper", HasTile);
    if (!HasStyle)
        return TWallpaperStyle::Stretch;
    // The word "true" is compared separately because ParseNumber turns it into 0, which would read
    // as not tiled.
    const bool Tiled = HasTile && (ParseNumber(Tile, 0) != 0 || _wcsicmp(Tile.c_str(), L"true") == 0);
    switch (ParseNumber(Style, -1)) {
        case 10:
            return TWallpaperStyle::Fill;
        case 6:
            return TWallpaperStyle::Fit;
        case 0:
            return Tiled ? TWallpaperStyle::Tile : TWallpaperStyle::Center;
        case 22:
            return TWallpaperStyle::Span;
        default:
            return TWallpaperStyle::Stretch;
    }
}

// Translates the style into the mode DrawGraphicInRect takes; like ReadWallpaperStyle, it ends in
// Stretch for anything not listed.
TDrawMode PlacementOf(TWallpaperStyle Style) {
    switch (Style) {
        case TWallpaperStyle::Fill:
            return TDrawMode::Center3Fill;
        case TWallpaperStyle::Fit:
            return TDrawMode::CenterFit;
        case TWallpaperStyle::Tile:
            return TDrawMode::Tile;
        case TWallpaperStyle::Center:
            return TDrawMode::Center;
        case TWallpaperStyle::Span:
            return TDrawMode::CenterFill;
        default:
            return TDrawMode::Stretch;
    }
}

bool OldSystem() {
    // The margin absorbs the rounding of 6.1 as a floating-point number; the next version, 6.2, is
    // still clearly above the limit.
    return Orvex::Utilities::GetWindowsVersion() <= 6.1f + 1e-4f;
}

// The result ends with a backslash, since WallpaperFileName appends the bare file name to it.
std::wstring ThemesFolder() {
    // The roaming application-data folder.
    return Orvex::Utilities::GetUserShellFolder(1) + L"\\Microsoft\\Windows\\Themes\\";
}

// A folder of that name counts as missing, and so does a path whose attributes cannot be read for
// whatever reason.
bool FileExists(const std::wstring& Path) {
    const DWORD Attributes = GetFileAttributesW(Path.c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The kind numbers are a contract with SpanImageKind and with the signature check in
// RebuildWallpaperPictures, which supply them. Kind 1 and unknown kinds both get a bitmap; if that
// does not suit the file, loading it fails later in LoadPicture.
std::unique_ptr<TGraphic> NewGraphicForKind(int Kind) {
    using namespace Platform::Imaging;
    switch (Kind) {
        case 2:
            return std::make_unique<TPngImage>();
        case 3:
            return std::make_unique<TJpegImage>();
        case 4:
            return std::make_unique<TGifImage>();
        default:
            return std::make_unique<TBitmap>();
    }
}

// The wallpaper's image kind by the extension of the file the user chose (recorded in TranscodedImageCache).
int SpanImageKind() {
    // This start value stands when the system is old, or when the registry value is missing or
    // larger than the 2048-byte buffer, and it leads to the JPEG kind.
    std::wstring Extension = L".jpeg";
    if (!OldSystem()) {
        BYTE Data[2048] = {};
        DWORD Size = sizeof Data;
        if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TranscodedImageCache", RRF_RT_REG_BINARY,
                         nullptr, Data, &Size) == ERROR_SUCCESS) {
            std::wstring Text;
            // Keeps printable ASCII bytes only. In UTF-16 text the high byte of such a character
            // is zero and drops out, so the bytes of "a.png" close up into readable text. Other
            // printable bytes ahead of the path do no harm, as the cut at the last slash removes
            // them.
            for (DWORD I = 0; I < Size; ++I)
                if (Data[I] >= 32 && Data[I] < 127)
                    Text += wchar_t(Data[I]);
            const size_t Slash = Text.find_last_of(L"\\/");
            std::wstring File = Slash == std::wstring::npos ? Text : Text.substr(Slash + 1);
            const size_t Dot = File.rfind(L'.');
            Extension = Dot == std::wstring::npos ? L"" : File.substr(Dot);
            // A space passes the filter above, so one at the end would otherwise spoil the
            // comparisons. A path ending in "\Sea.PNG" becomes "Sea.PNG", then ".PNG", then
            // ".png", and gives kind 2.
            while (!Extension.empty() && std::iswspace(Extension.back()))
                Extension.pop_back();
            for (wchar_t& C : Extension)
                C = wchar_t(std::towlower(C));
        }
    }
    if (Extension == L".png")
        return 2;
    if (Extension == L".gif")
        return 4;
    if (Extension == L".bmp")
        return 1;
    // Every other extension, including none at all, is treated as JPEG.
    return 3;
}

// The kind selects the decoder before the file is opened. Failure comes back as null rather than
// as an exception, so one bad file does not end the whole build; callers must test the result.
std::unique_ptr<TGraphic> LoadPicture(const std::wstring& File, int Kind) {
    std::unique_ptr<TGraphic> Graphic = NewGraphicForKind(Kind);
    try {
        Graphic->LoadFromFile(File);
    } catch (...) {
        return nullptr;  // a file that is no picture leaves its monitor black
    }
    return Graphic;
}

}  // namespace

// The struct is created at the first call and keeps its address, but the bitmaps in it are
// replaced by each build. Fetch a picture anew for each use instead of keeping the pointer.
FXBlurPictures& BlurPictures() {
    static FXBlurPictures Pictures;
    return Pictures;
}

std::wstring WallpaperFileName(int MonitorIndex, int MonitorCount) {
    const std::wstring Folder = ThemesFolder();
    if (OldSystem())
        return Folder + L"TranscodedWallpaper.jpg";
    wchar_t Number[8] = {};
    // The remainder keeps the number at three digits and within the buffer: index 2 gives "002",
    // index 1002 gives "002" as well.
    swprintf(Number, 8, L"%03d", MonitorIndex % 1000);
    const std::wstring Numbered = Folder + L"Transcoded_" + Number;
    // Because of this fallback, several monitors can resolve to the same shared file, and each of
    // them then gets that picture.
    if (MonitorCount <= 1 || !FileExists(Numbered))
        return Folder + L"TranscodedWallpaper";
    return Numbered;
}

uint32_t CurrentWallpaperStamp() {
    // Index 999 with a count of at least 2 forces the look at the numbered name even on a single
    // monitor. Unless a file numbered 999 exists, the name falls back to the shared wallpaper
    // file, so the stamp follows that one.
    const std::wstring File = WallpaperFileName(999, std::max(Platform::Forms::Screen().MonitorCount(), 2));
    WIN32_FILE_ATTRIBUTE_DATA Data{};
    // Two misses in a row yield the same stamp and compare as equal, so a missing file does not
    // cause a rebuild at every check.
    if (!GetFileAttributesExW(File.c_str(), GetFileExInfoStandard, &Data))
        return 0xFFFFFFFFu;  // the 64-bit -1, cut to its low half
    return Data.ftLastWriteTime.dwLowDateTime;
}

void RebuildWallpaperPictures() {
    FXBlurPictures& Pictures = BlurPictures();
    // On versions up to 5.2 nothing is built and the pictures stay null, so PaintBuffer falls back
    // to a plain fill.
    if (Pictures.Busy || Orvex::Utilities::GetWindowsVersion() <= 5.2f + 1e-4f)
        return;
    // Must follow the test above, because creating it sets the very flag that test reads.
    TBusyScope Busy(Pictures);
    const TRect Desktop = VirtualDesktop();
    auto Picture = std::make_unique<TBitmap>(RectWidth(Desktop), RectHeight(Desktop), TPixelFormat::pf24bit);
    TBitmap& P = *Picture;  // new pixels are 0: black
    const TWallpaperStyle Style = ReadWallpaperStyle();
    const TDrawMode Placement = PlacementOf(Style);
    Platform::Forms::TScreen& Scr = Platform::Forms::Screen();
    const int Monitors = Scr.MonitorCount();
    // The target is the whole bitmap in its own coordinates, so no monitor offsets are needed. A
    // missing or unreadable file leaves the whole picture black.
    if (Style == TWallpaperStyle::Span) {
        const std::wstring File = WallpaperFileName(0, Monitors);
        if (FileExists(File))
            if (auto Graphic = LoadPicture(File, SpanImageKind()))
                Tav::Graphics::DrawGraphicInRect(P.Canvas(), TRect{0, 0, P.Width(), P.Height()}, Graphic.get(),
                                                 TDrawMode::CenterFill);
    } else {
        for (int I = 0; I < Monitors; ++I) {
            const std::wstring File = WallpaperFileName(I, Monitors);
            if (!FileExists(File))
                break;  // the remaining monitors stay black
            // The numbered and shared names carry no extension on newer systems, hence the look at
            // the file's content.
            auto Graphic = LoadPicture(File, Orvex::Utilities::GetFileTypeBySignature(File));
            if (!Graphic)
                continue;
            TRect Bounds = Scr.Monitors(I)->BoundsRect();
            // Moves screen coordinates into the picture. If the desktop starts at -1920, a monitor
            // at -1920..0 lands on 0..1920 and the primary one at 0..1920 on 1920..3840.
            OffsetRect(&Bounds, -Desktop.left, -Desktop.top);
            if (Style == TWallpaperStyle::Fit || Style == TWallpaperStyle::Stretch) {
                Tav::Graphics::DrawGraphicInRect(P.Canvas(), Bounds, Graphic.get(), Placement);
            } else {
                // Drawn on a bitmap of the monitor's size first, so that nothing spills onto a neighbour.
                TBitmap Monitor(RectWidth(Bounds), RectHeight(Bounds), TPixelFormat::pf24bit);
                Tav::Graphics::DrawGraphicInRect(Monitor.Canvas(), TRect{0, 0, Monitor.Width(), Monitor.Height()},
                                                 Graphic.get(), Placement);
                P.Canvas().Draw(Bounds.left, Bounds.top, &Monitor);
            }
        }
    }
    // GDI collects drawing calls in a batch; they must have reached the bitmap before it is copied
    // and blurred.
    GdiFlush();
    auto Plain = std::make_unique<TBitmap>();
    // The copy has to come before the blur, which works on the bitmap in place.
    Plain->Assign(Picture.get());
    FastGaussianBlur(P, 8, 10, false);
    // The shared pictures change only here, after all the work is done. An exception further up
    // leaves the former pictures and their stamp in force.
    Pictures.Wallpaper = std::move(Plain);
    Pictures.WallpaperBlurred = std::move(Picture);
    // Recorded even when no file was found: the black picture then counts as current until the
    // file's stamp changes.
    Pictures.WallpaperStamp = CurrentWallpaperStamp();
    Pictures.WallpaperStampSet = true;
}

void RebuildScreenshotPicture() {
    FXBlurPictures& Pictures = BlurPictures();
    if (Pictures.Busy)
        return;
    TBusyScope Busy(Pictures);
    const TRect Desktop = VirtualDesktop();
    auto Picture = std::make_unique<TBitmap>(RectWidth(Desktop), RectHeight(Desktop), TPixelFormat::pf24bit);
    HDC Screen = GetDC(nullptr);
    if (Screen) {
        // The screen's device context has its origin at the primary monitor, so the source corner
        // is the desktop's left and top, which may be negative. Without a context the picture
        // stays black but is stored all the same.
        BitBlt(Picture->Canvas().Handle(), 0, 0, Picture->Width(), Picture->Height(), Screen, Desktop.left, Desktop.top,
               SRCCOPY);
        ReleaseDC(nullptr, Screen);
    }
    GdiFlush();
    FastGaussianBlur(*Picture, 3, 8, false);
    Pictures.Screenshot = std::move(Picture);
}

// ---------------------------------------------------------------------------------------------------------------

const TClassInfo& FXBlurMaterial::StaticClassInfo() {
    using C = FXBlurMaterial;
    // The defaults repeat the field initialisers of the class; change both together.
    static const TClassInfo Info(TClassInfoBuilder<C>()
                                     .Property(L"Version", &C::Version, &C::SetVersion)
                                     .Default(FXBlurVersion::WallpaperBlurred)
                                     .Property(L"RefreshMode", &C::RefreshMode, &C::SetRefreshMode)
                                     .Default(FXGlassRefreshMode::Automatic)
                                     .Property(L"EnableTinting", &C::EnableTinting, &C::SetEnableTinting)
                                     .Default(true)
                                     .Property(L"DarkTintOpacity", &C::DarkTintOpacity, &C::SetDarkTintOpacity)
                                     .Default(75)
                                     .Property(L"WhiteTintOpacity", &C::WhiteTintOpacity, &C::SetWhiteTintOpacity)
                                     .Default(200)
                                     .Property(L"CustomColors", &C::CustomColors, &C::SetCustomColors));
    return Info;
}

FXBlurMaterial::FXBlurMaterial(TComponent* AOwner) : FXWindowsControl(AOwner) {
    Tick = std::make_unique<Platform::Timers::TTimer>(nullptr);
    Tick->SetInterval(1);
    Tick->SetEnabled(false);
    // The callback holds a plain pointer to this control, which is why the destructor does away
    // with the timer first.
    Tick->SetOnTimer([this](TObject* Sender) { TimerTick(Sender); });
    // The draw colours exist before the custom set, whose setters already update the control's colours.
    FDrawColors = std::make_unique<FXColorSet>();
    FCustomColors = std::make_unique<FXColorSets>(this, false);
    FCustomColors->SetDarkBackGround(TintBlack);
    FCustomColors->SetLightBackGround(TintWhite);
    FCustomColors->SetAccent(ThemeManager().AccentColor());
    SetBounds(Left(), Top(), 150, 200);
}

FXBlurMaterial::~FXBlurMaterial() {
    // The timer goes first so that no tick arrives during destruction, and the window goes while
    // the members its messages use still exist.
    Tick->SetEnabled(false);
    Tick.reset();
    DestroyHandle();
}

void FXBlurMaterial::SetVersion(FXBlurVersion Value) {
    if (FVersion == Value)
        return;
    FVersion = Value;
    // A version set before the control can update is not lost: HandleCreated synchronises the
    // picture later.
    if (CanUpdate())
        SyncroniseImage();
}

void FXBlurMaterial::SetRefreshMode(FXGlassRefreshMode Value) {
    if (FRefreshMode == Value)
        return;
    FRefreshMode = Value;
    // Modes other than Timer stop the timer. Automatic relies on the form-moved message in WndProc
    // instead.
    if (!IsDesigning())
        Tick->SetEnabled(Value == FXGlassRefreshMode::Timer);
}

void FXBlurMaterial::SetEnableTinting(bool Value) {
    FEnableTinting = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetDarkTintOpacity(int Value) {
    // The value is stored as given and limited only when painting: 300 reads back as 300 but is
    // drawn as 255.
    FDarkTintOpacity = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetWhiteTintOpacity(int Value) {
    FWhiteTintOpacity = Value;
    RedrawIfReady();
}

void FXBlurMaterial::SetCustomColors(const FXColorSets* Value) {
    // Null and the control's own set are skipped, so a set is not copied onto itself; the theme
    // update below runs either way.
    if (Value && Value != FCustomColors.get())
        FCustomColors->Assign(Value);
    UpdateTheme(false);
}

TColor FXBlurMaterial::Background() const {
    return FDrawColors->BackGround();
}

void FXBlurMaterial::UpdateColors() {
    const bool Dark = ThemeManager().DarkTheme();
    if (FCustomColors->Enabled()) {
        // The dark flag selects which half of the custom set applies. The other branch uses the
        // theme's accent and a plain black or white background.
        FDrawColors->LoadFrom(*FCustomColors, Dark);
    } else {
        FDrawColors->SetAccent(ThemeManager().AccentColor());
        FDrawColors->SetBackGround(Dark ? TintBlack : TintWhite);
    }
}

// Builds without asking whether the picture is out of date; that test belongs to SyncroniseImage.
// One wallpaper build fills both wallpaper pictures, so switching between those two versions needs
// no new one.
void FXBlurMaterial::RebuildImage() {
    switch (FVersion) {
        case FXBlurVersion::WallpaperBlurred:
        case FXBlurVersion::Wallpaper:
            RebuildWallpaperPictures();
            break;
        case FXBlurVersion::Screenshot:
            RebuildScreenshotPicture();
            break;
        case FXBlurVersion::None:
            break;
    }
}

void FXBlurMaterial::SyncroniseImage() {
    FXBlurPictures& Pictures = BlurPictures();
    switch (FVersion) {
        case FXBlurVersion::WallpaperBlurred:
        case FXBlurVersion::Wallpaper:
            // The stamp is shared by all controls: the first one to notice a change rebuilds, and
            // the others then find it current and only repaint.
            if (!Pictures.WallpaperStampSet || CurrentWallpaperStamp() != Pictures.WallpaperStamp)
                RebuildImage();
            break;
        // The division drops the fraction, so 1999 ms count as 1 and keep the picture, while 2000
        // ms count as 2 and rebuild it.
        case FXBlurVersion::Screenshot:
            // More than one whole second since the last build.
            if (!Pictures.Screenshot || (GetTickCount64() - Pictures.LastBuild) / 1000 > 1)
                RebuildImage();
            break;
        case FXBlurVersion::None:
            break;
    }
    // Needed even when nothing was rebuilt, because a moved control lies over a different part of
    // the picture.
    RedrawIfReady();
}

// The pointer is borrowed and lasts until the next build. Null, for None or before the first
// build, makes PaintBuffer fill with the plain background.
const TBitmap* FXBlurMaterial::CurrentPicture() const {
    const FXBlurPictures& Pictures = BlurPictures();
    switch (FVersion) {
        case FXBlurVersion::WallpaperBlurred:
            return Pictures.WallpaperBlurred.get();
        case FXBlurVersion::Wallpaper:
            return Pictures.Wallpaper.get();
        case FXBlurVersion::Screenshot:
            return Pictures.Screenshot.get();
        default:
            return nullptr;
    }
}

void FXBlurMaterial::PaintBuffer() {
    SetColor(FDrawColors->BackGround());
    TCanvas& Target = Buffer();
    const TRect Client = ClientRect();
    // The designer shows only a dashed frame and returns before the inherited painting.
    if (IsDesigning()) {
        Target.Pen().SetColor(0xFFFF00);  // aqua
        Target.Pen().SetStyle(Platform::Graphics::TPenStyle::psDash);
        Target.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsClear);
        Target.Rectangle(Client);
        return;
    }
    const TBitmap* Picture = CurrentPicture();
    if (BlurPictures().Busy || !Picture || Picture->Width() == 0 || Picture->Height() == 0) {
        Target.Brush().SetStyle(Platform::Graphics::TBrushStyle::bsSolid);
        Target.Brush().SetColor(FDrawColors->BackGround());
        Target.FillRect(Client);
    } else {
        // The part of the desktop picture that lies behind the control on the screen.
        TPoint Origin = HandleAllocated() ? ClientToScreen(TPoint{0, 0}) : TPoint{Left(), Top()};
        const TRect Desktop = VirtualDesktop();
        // From screen to picture coordinates: with the desktop starting at -1920, a control at
        // screen x 100 reads from pixel column 2020.
        Origin.x -= Desktop.left;
        Origin.y -= Desktop.top;
        GdiFlush();
        // The cast is there only to reach the canvas; the picture serves as the source and is not
        // drawn on.
        BitBlt(Target.Handle(), 0, 0, Width(), Height(), const_cast<TBitmap*>(Picture)->Canvas().Handle(), Origin.x,
               Origin.y, SRCCOPY);
        if (FEnableTinting) {
            const bool Dark = ThemeManager().DarkTheme();
            // Limited before the cast to a byte, where 256 would wrap round to 0 and make the tint
            // vanish.
            const int Opacity = std::clamp(Dark ? FDarkTintOpacity : FWhiteTintOpacity, 0, 255);
            TRect Tint = Client;
            // One pixel larger on each side, so that the edges of the fill lie outside the visible
            // area.
            InflateRect(&Tint, 1, 1);
            Orvex::Graphics::GdiFillRect(Target, Tint, FXAlphaColor::Make(FDrawColors->BackGround(), uint8_t(Opacity)));
        }
    }
    inherited::PaintBuffer();
}

void FXBlurMaterial::HandleCreated() {
    inherited::HandleCreated();
    // The first synchronisation: from here on the control has a window, so its true screen
    // position is known to PaintBuffer.
    SyncroniseImage();
}

void FXBlurMaterial::WndProc(Platform::Controls::TMessage& Message) {
    inherited::WndProc(Message);
    // The base class sees the message first. The picture then follows the moving form, but only in
    // Automatic mode and once the control is fully created.
    if (Message.Msg == Orvex::Controls::FXMessageFormMoved && FRefreshMode == FXGlassRefreshMode::Automatic &&
        CanUpdate() && FCreated)
        SyncroniseImage();
}

void FXBlurMaterial::TimerTick(TObject*) {
    // Each tick checks the stamp or age and redraws; a rebuild happens only when that check asks
    // for one.
    if (!IsDesigning())
        SyncroniseImage();
}

}  // namespace Orvex::BlurMaterial
