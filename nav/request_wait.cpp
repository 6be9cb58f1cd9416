// The navigation request's wait for an answer, with the window kept alive.
#include "nav/request_wait.h"

#include "nav/wavelark_doc.h"
#include "platform/internet.h"
#include "platform/window_system.h"

#include <atomic>
#include <cstring>
#include <exception>
#include <thread>

void SendRequestAlive(HttpFile& request, const char* postData, std::size_t length,
                      const std::shared_ptr<InternetCancel>& cancel) {
    request.SetCancel(cancel);
    WindowSystem* system = CurrentWindowSystem();
    if (!system || !IsUiThread()) {
        request.SendRequest(postData, length);
        return;
    }
    // The request is used by the sender only until `finished` is set; this thread
    // touches it again only after the join.
    std::atomic<bool> finished{false};
    std::exception_ptr error;
    std::thread sender([&] {
        try {
            request.SendRequest(postData, length);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        system->PostTask([] {}); // wakes the nested loop
    });
    system->RunNestedLoop([&] { return finished.load(); },
                          [cancel] {
                              if (cancel)
                                  cancel->Cancel();
                          });
    sender.join();
    if (error)
        std::rethrow_exception(error);
}

void CWavelarkDoc::SendRequestWaiting(HttpFile& request, const char* postData) {
    auto cancel = std::make_shared<InternetCancel>();
    m_pWaitingCancel = cancel;
    // While the request waits, the document counts as busy: the navigating commands
    // are disabled and Stop is enabled, as during a transfer. A wait ended by Stop
    // leaves the flag set: it is cleared where the stop is reported (the view's
    // "Load cancelled!" page, or the end of the image queue), so no command can start
    // a navigation that the report would then cut off.
    const bool wasBusy = m_bBusy;
    m_bBusy = true;
    struct Restore {
        CWavelarkDoc& doc;
        bool busy;
        ~Restore() {
            doc.m_pWaitingCancel.reset();
            if (!doc.m_bWaitStopped)
                doc.m_bBusy = busy;
        }
    } restore{*this, wasBusy};
    try {
        SendRequestAlive(request, postData, postData ? std::strlen(postData) : 0, cancel);
        // An answer that came in just as Stop was pressed is abandoned all the same.
        if (cancel->IsCancelled())
            throw InternetException(ERROR_INTERNET_OPERATION_CANCELLED);
    } catch (const InternetException&) {
        // Stop, or the window closing: the request is abandoned without a message.
        if (cancel->IsCancelled())
            m_bWaitStopped = true;
        throw;
    }
}
