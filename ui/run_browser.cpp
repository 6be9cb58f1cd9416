// Start-up, the main window with the document, and shutdown.
#include "ui/run_browser.h"

#include "app/wavelark_app.h"
#include "nav/status.h"
#include "nav/wavelark_doc.h"
#include "ui/dialog_commands.h"
#include "ui/main_frame.h"
#include "ui/main_window.h"
#include "view/wavelark_view.h"

#include <memory>

int RunBrowser(const BrowserRun& run) {
    int windowCode = 0;
    if (theApp.InitInstance(run.args)) {
        // Frame, view and the message loop, until the main window closes; the document
        // is connected to its frame and view once both exist.
        auto doc = std::make_unique<CWavelarkDoc>();
        MainWindowOptions options;
        options.headless = run.headless;
        options.splash = theApp.m_bSplashEnabled;
        options.created = [&](CMainFrame& frame, CWavelarkView& view) {
            SetStatusUrlBox(&frame.GetUrlBox());
            doc->SetFrame(&frame);
            doc->SetFirstView(&view);
            view.AttachDocument(doc.get(), theApp.CommandLineAddress());
            RegisterDialogCommands(*doc, view);
            frame.SetCommandRoute(&view, doc.get(), &theApp);
            // New (Ctrl+N) runs the document's start again, which keeps its stores.
            theApp.OnCommand(ID_FILE_NEW, [&] { doc->OnNewDocument(); });
            if (!doc->OnNewDocument())
                return false;
            if (run.started)
                run.started(frame, view, *doc);
            return true;
        };
        options.closing = [&] {
            doc->OnCloseDocument();
            SetStatusUrlBox(nullptr);
        };
        options.busy = [&] { return doc->m_bBusy; };
        windowCode = RunMainWindow(options);
        SetStatusUrlBox(nullptr);
    }
    int code = theApp.ExitInstance();
    if (windowCode != 0)
        code = windowCode; // no display or no main window: the start failed
    return code;
}
