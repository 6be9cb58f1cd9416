// The transfer loop of a request (libcurl side).
#pragma once
#include "platform/linux/internet_core.h"

#include <functional>
#include <string_view>

// Sets the callbacks that fill `s` while the transfer runs.
void InstallCallbacks(RequestState& s, bool statusWanted);
// Takes one header line of an answer as libcurl hands it over (with its line end):
// a status line starts a new answer, an empty line ends one, a header line or a folded
// continuation is kept; a malformed line (blanks only, no name, no status line yet) is
// skipped.
void TakeHeaderLine(RequestState& s, std::string_view line);
// Forgets the answer received so far (before a new round after a redirect).
void ReadyForAnswer(RequestState& s);
// Moves body bytes that arrived earlier into `buffer`; answers the count.
std::size_t TakePending(RequestState& s, char* buffer, std::size_t size);
// Runs the transfer until `done` answers true or the transfer has ended. Raises
// ERROR_INTERNET_TIMEOUT when no byte moves for the receive timeout and
// ERROR_INTERNET_OPERATION_CANCELLED when the request's cancel token fires.
void Pump(RequestState& s, const std::function<bool()>& done);
// Moves on the transfer without waiting while it still delivers into the reader's
// buffer and the buffer has room.
void TakeArrived(RequestState& s);
