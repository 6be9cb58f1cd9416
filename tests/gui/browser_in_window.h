// Pieces of the display tests that run the whole browser in the test's own process on a
// display server of its own: work done on the user-interface thread, waits on it, real
// X clicks and a look at the screen's colours.
#pragma once
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "platform/bitmap.h"
#include "platform/window.h"
#include "platform/window_system.h"

// Runs `f` on the user-interface thread and answers its result (a default value when
// the loop did not run it within five seconds).
template <class F> auto OnUi(F f) -> decltype(f()) {
    using R = decltype(f());
    auto promise = std::make_shared<std::promise<R>>();
    std::future<R> future = promise->get_future();
    CurrentWindowSystem()->PostTask([promise, f] { promise->set_value(f()); });
    if (future.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
        return R{};
    return future.get();
}

// Asks `done` on the user-interface thread every 50 ms until it holds; false once
// `maxMs` have passed, however long the loop took to answer.
bool WaitUntil(const std::function<bool()>& done, int maxMs = 8000);
// xdotool with `args`; true when it succeeded.
bool Xdo(const std::string& args);
// A left click at a screen point, once the server has the pointer there.
bool ClickAt(int x, int y);
// A left click in the middle of `r`; false for an empty rectangle.
bool ClickIn(const Rect& r);
// A display server of the process's own (one for all its tests: the toolkit keeps its
// first display), so that no other test moves the pointer or takes the focus.
bool UseOwnDisplay();
// The share of the pixels of `shot` near `rgb`.
double ShareOf(const Bitmap& shot, uint32_t rgb);
// A whole HTTP answer carrying `body` as an HTML page.
std::string HtmlAnswer(const std::string& body);
