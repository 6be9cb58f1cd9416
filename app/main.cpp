// The program's entry: options, then start-up, the main window and shutdown.
#include "ui/run_browser.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The stream is a parameter because requested help goes to standard output, while help after a bad
// option goes to standard error.
void PrintHelp(std::FILE* out) {
    std::fprintf(
        out, "Usage: wavelark [OPTION] [ADDRESS or FILE]\n"
             "A small, fast web browser.\n\n"
             "  --headless   run without a display, driven by commands on standard input\n"
             "  --help       show this help and exit\n"
             "  --version    show the version and exit\n\n"
             "An address or file named on the command line is shown instead of the start page;\n"
             "an address without a scheme (example.org/page.html) is taken as http://.\n\n"
             "Environment:\n"
             "  WAVELARK_REGISTRY  settings file (default $XDG_CONFIG_HOME/wavelark/registry.reg)\n"
             "  WAVELARK_ROOT      host folder that is the device root \"\\\" (default /)\n"
             "  XDG_CACHE_HOME     where the cache folder is made when the root has none\n");
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool headless = false;
    // Arguments are handled strictly from left to right, and the first one that ends the program
    // decides: "--help --foo" prints the help and returns 0, "--foo --help" returns 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
            continue;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintHelp(stdout);
            return 0;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("wavelark %s\n", WAVELARK_VERSION);
            return 0;
        }
        // A lone "-" is not taken as an option but collected below, as is an empty argument;
        // CWavelarkApp::InitInstance passes over both when it picks its target.
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "wavelark: unknown option %s\n", argv[i]);
            PrintHelp(stderr);
            // Status 2 tells a usage error apart from the 0 of --help and --version.
            return 2;
        }
        args.emplace_back(argv[i]);
    }
    BrowserRun run;
    run.args = std::move(args);
    run.headless = headless;
    // From here on the exit status is whatever RunBrowser returns.
    return RunBrowser(run);
}
