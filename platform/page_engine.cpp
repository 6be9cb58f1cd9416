// The choice of the panes' page engine.
#include "platform/page_engine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<unsigned> g_setting{1};
}

void SetPageEngineSetting(unsigned value) {
    g_setting = value;
}

PageEngineKind CurrentPageEngine() {
    if (const char* env = std::getenv("WAVELARK_PAGE_ENGINE"); env && *env)
        return std::strcmp(env, "0") == 0 ? PageEngineKind::Litehtml : PageEngineKind::Own;
    return g_setting.load() == 0 ? PageEngineKind::Litehtml : PageEngineKind::Own;
}
