// The main window's start (window system, splash, frame, view, start page) and the
// message loop.
#include "ui/main_window.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/app_values.h"
#include "platform/headless/headless.h"
#include "platform/window_system.h"
#include "res/strings.h"
#include "ui/headless_driver.h"
#include "ui/main_frame.h"
#include "ui/splash_screen.h"
#include "ui/window_place.h"
#include "view/wavelark_view.h"

namespace {
// Builds the window system, frame and view, runs the message loop and takes everything down in
// reverse dependency order. Closing goes through one WM_CLOSE handler, which first cancels an open
// modal dialog and retries by timer, then saves the window place, calls the closing hook and quits
// the loop. The options' callbacks tie in the document; without a created hook a start page is
// shown instead.
constexpr unsigned kCloseAfterModalTimer = 0x7E01;
} // namespace

int RunMainWindow(const MainWindowOptions& options) {
    std::unique_ptr<WindowSystem> system =
        options.headless ? MakeHeadlessWindowSystem() : MakeFltkWindowSystem();
    if (!system) {
        std::fprintf(stderr, "wavelark: cannot open the display (try --headless)\n");
        return 1;
    }
    InstallWindowSystem(std::move(system));
    HeadlessWindowSystem* headless = Headless();

    EnableSplash(options.splash);
    auto frame = std::make_unique<CMainFrame>();
    auto view = std::make_unique<CWavelarkView>();
    std::unique_ptr<HeadlessDriver> driver;
    if (headless) {
        driver = std::make_unique<HeadlessDriver>(*headless, *frame, std::cout);
        if (options.busy) {
            auto busy = options.busy;
            driver->SetIdleProbe([busy] { return !busy(); });
        }
    }
    if (!frame->CreateMainFrame() || !view->CreateView(frame.get(), frame->GetViewRect())) {
        std::fprintf(stderr, "wavelark: the main window could not be created\n");
        InstallWindowSystem(nullptr);
        return 1;
    }
    frame->SetClient(view.get());
    frame->SetCommandRoute(view.get(), nullptr, nullptr);
    frame->OnCommand(ID_APP_ABOUT, [] { ShowAboutBox(); });
    bool closed = false;
    frame->OnMessage(WM_TIMER, [framePtr = frame.get()](WParam id, LParam) -> LResult {
        if (id == kCloseAfterModalTimer && CurrentWindowSystem()->ModalDepth() == 0) {
            framePtr->KillTimer(kCloseAfterModalTimer);
            framePtr->SendMessage(WM_CLOSE);
        }
        return 0;
    });
    CMainFrame* framePtr = frame.get();
    frame->OnMessage(WM_CLOSE, [&, framePtr](WParam, LParam) -> LResult {
        if (closed)
            return 0;
        if (CurrentWindowSystem()->ModalDepth() > 0) {
            // A dialog or box is open (a signal came): end it, and close once it is gone.
            CurrentWindowSystem()->CancelModal();
            framePtr->SetTimer(kCloseAfterModalTimer, 50);
            return 0;
        }
        closed = true;
        SaveWindowPlace(*framePtr);
        if (options.closing)
            options.closing();
        HideSplash();
        CurrentWindowSystem()->QuitMessageLoop(0);
        return 0;
    });
    if (options.created && !options.created(*frame, *view)) {
        InstallWindowSystem(nullptr);
        return 1;
    }
    if (!options.created) {
        // Without a document, the start page stands in the document pane.
        view->WritePage(view->DocPane(), LoadStringResource(IDS_ABOUT_INFO_PAGE));
        frame->GetUrlBox().SetText(LoadStringResource(IDS_START_PAGE));
    }
    SetInputFilter(FilterSplashInput);
    // The signals close the window the normal way from before it shows: a SIGTERM that
    // comes as soon as the window is seen must save the settings, not end the program.
    CloseOnSignals(frame.get());
    frame->Show(true);
    frame->UpdateWindow();
    g_bStartupComplete = true;
    if (driver)
        driver->Start(std::cin);

    int code = CurrentWindowSystem()->RunMessageLoop();

    CloseOnSignals(nullptr);
    SetInputFilter({});
    HideSplash();
    driver.reset();
    view.reset();
    frame.reset();
    // Deferred deletions still in the queue run before the window system goes.
    if (HeadlessWindowSystem* hl = Headless())
        hl->PumpMessages();
    InstallWindowSystem(nullptr);
    return code;
}
