// The splash screen (bitmap 102 centred over the main window for two seconds or until
// a key or tap) and the About box (dialog 100 with the same picture).
#pragma once
#include "platform/dialog.h"
#include "platform/window.h"

constexpr unsigned IDB_SPLASH = 102;
constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned ID_APP_ABOUT = 57664;

class CSplashScreen : public Window {
  public:
    CSplashScreen();
    ~CSplashScreen() override;
    // Loads bitmap 102 and shows the window over `frame`; false when the bitmap is missing.
    bool Create(Window* frame);

  private:
    Bitmap m_bitmap;
};

class CAboutBox : public Dialog {
  public:
    CAboutBox() : Dialog(IDD_ABOUTBOX) {}
};

void EnableSplash(bool enable);
void ShowSplash(Window* frame);
bool FilterSplashInput(unsigned message);
void HideSplash();
bool IsSplashShown();
// The splash window while it exists; nullptr otherwise.
Window* SplashWindow();
// Command 57664: the About box, modal.
void ShowAboutBox();
