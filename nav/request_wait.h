// Sending a request while the window stays alive: the wait for the answer's headers
// runs on a helper thread while the user-interface thread keeps its queue going, so
// the window repaints and resizes, Stop ends the wait at once and a close ends it too.
#pragma once
#include <cstddef>
#include <memory>

class HttpFile;
class InternetCancel;

// Sends `request` (with `postData` of `length` bytes as a POST body, or none) and
// returns when the answer's headers are in, as HttpFile::SendRequest does, raising
// what it raised. While it waits, the window system runs a nested loop; cancelling
// `cancel` (or the loop being cancelled because the window closes) ends the wait with
// ERROR_INTERNET_OPERATION_CANCELLED. Off the user-interface thread, or without a
// window system, it simply sends.
void SendRequestAlive(HttpFile& request, const char* postData, std::size_t length,
                      const std::shared_ptr<InternetCancel>& cancel);
