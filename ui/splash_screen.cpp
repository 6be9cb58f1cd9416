// The splash screen and the About box.
#include "ui/splash_screen.h"

#include <memory>

#include "platform/painter.h"
#include "platform/ui_resources.h"
#include "platform/window_system.h"

namespace {
bool g_splashEnabled = false;
std::unique_ptr<CSplashScreen> g_splash;
Window* g_splashFrame = nullptr;
constexpr unsigned kSplashTimer = 1;
} // namespace

CSplashScreen::CSplashScreen() {
    OnMessage(WM_CREATE, [this](WParam, LParam) {
        SetTimer(kSplashTimer, 2000);
        return 0;
    });
    // Any tick ends the splash.
    OnMessage(WM_TIMER, [](WParam, LParam) {
        HideSplash();
        return 0;
    });
    OnPaint([this](Painter& painter) { painter.DrawBitmap(0, 0, m_bitmap); });
}

CSplashScreen::~CSplashScreen() {
    Destroy();
}

bool CSplashScreen::Create(Window* frame) {
    auto bitmap = LoadBitmapResource(IDB_SPLASH);
    if (!bitmap)
        return false;
    m_bitmap = std::move(*bitmap);
    // A popup owned by the frame, as large as the picture; the window system centres it.
    if (!Window::Create(WindowKind::Popup, frame, Rect{0, 0, m_bitmap.width, m_bitmap.height}))
        return false;
    Show(true);
    UpdateWindow();
    return true;
}

void EnableSplash(bool enable) {
    g_splashEnabled = enable;
}

void ShowSplash(Window* frame) {
    if (!g_splashEnabled || g_splash)
        return;
    auto splash = std::make_unique<CSplashScreen>();
    if (!splash->Create(frame))
        return; // no bitmap: start continues without a splash
    g_splash = std::move(splash);
    g_splashFrame = frame;
}

void HideSplash() {
    if (!g_splash)
        return;
    // The object may be running its own timer handler: delete it once that returns.
    CSplashScreen* splash = g_splash.release();
    splash->Destroy();
    if (WindowSystem* system = CurrentWindowSystem())
        system->PostTask([splash] { delete splash; });
    else
        delete splash;
    if (g_splashFrame && IsWindowAlive(g_splashFrame)) {
        g_splashFrame->Invalidate(true);
        g_splashFrame->UpdateWindow();
    }
    g_splashFrame = nullptr;
}

bool IsSplashShown() {
    return g_splash != nullptr;
}

Window* SplashWindow() {
    return g_splash.get();
}

bool FilterSplashInput(unsigned message) {
    if (!g_splash)
        return false;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        HideSplash();
        return true; // the key or tap that closes the splash does nothing else
    default:
        return false;
    }
}

void ShowAboutBox() {
    CAboutBox about;
    about.DoModal();
}
