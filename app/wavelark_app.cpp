// Start-up and shutdown of the application.
#include "app/wavelark_app.h"

#include "app/app_values.h"
#include "app/session.h"
#include "app/settings.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/sockets.h"
#include "platform/text.h"
#include "res/strings.h"

#include "nav/doc_commands.h"
#include "nav/url.h"
#include "platform/device_fs.h"

#include <climits>
#include <cstdlib>

CWavelarkApp theApp;

CWavelarkApp::CWavelarkApp() {
    OnCommand(ID_CONNECTION_CONFIGURE, [] { OnConfigureConnection(); });
}

std::u16string CWavelarkApp::CommandLineAddress() const {
    if (m_strCommandLineTarget.empty() || GetUrlScheme(m_strCommandLineTarget) != -1)
        return m_strCommandLineTarget;
    // A file named on the command line: its absolute host path below the device root.
    char resolved[PATH_MAX];
    std::string host = WideToAnsi(m_strCommandLineTarget);
    if (realpath(host.c_str(), resolved)) {
        std::u16string device = HostToDevicePath(resolved);
        if (!device.empty())
            return u"file://" + device;
    }
    // Not a file here: an address, completed with "http://" as a typed one is.
    return CompleteTypedAddress(m_strCommandLineTarget);
}

bool CWavelarkApp::InitInstance(const std::vector<std::string>& args) {
    if (!InitializeSockets()) {
        MessageBoxString(IDS_SOCKETS_FAILED, MB_OK);
        return false;
    }
    g_strCurrentUrl.clear();

    // The program key must exist before the settings are read and written.
    RegKey key = nullptr;
    if (RegOpenKey(RegRoot::CurrentUser, LoadStringResource(IDS_PROGRAM_KEY), true, &key) == REG_OK)
        RegCloseKey(key);

    SetDefaultSettings();
    FindCacheDirectory();
    g_settings.Start = LoadStringResource(IDS_START_PAGE);
    LoadSettings();

    m_strCommandLineTarget.clear();
    for (const std::string& arg : args)
        if (!arg.empty() && arg[0] != '-')
            m_strCommandLineTarget = AnsiToWide(arg);
    m_bSplashEnabled = m_strCommandLineTarget.empty() && g_settings.Splash;

    // The one internet session; without it the program ends at once, without a message.
    return CreateInternetSession();
}

int CWavelarkApp::ExitInstance() {
    // Only settings that were really read are written back: a failed start keeps the
    // stored values.
    SaveSettings();
    CloseInternetSession();
    return 0;
}
