// The status display: internet status codes and error numbers reach the user here, as
// URL box texts or message boxes; and the URL box text set from any thread.
#pragma once
#include <cstdint>
#include <string>

class UrlBox;

// The main window's URL box, registered by the main frame once it exists and cleared
// (nullptr) before it goes. While none is registered the program has no main window
// for the status display: nothing is shown.
void SetStatusUrlBox(UrlBox* box);
bool HasStatusUrlBox();

// Puts `text` into the URL box; from any thread, never waits for the user-interface
// thread. Nothing happens while no URL box is registered.
void SetUrlBoxText(const std::u16string& text);

// Reports an internet status code (below 12001: a URL box text while Verbose is on) or
// an error number (a message box with the string chosen by the number's range).
void ReportStatus(uint32_t code);

// The string number ReportStatus shows for `code`: a status text (1 to 14) for the
// status codes, the error text for error numbers, 0 when it shows nothing.
unsigned StatusStringFor(uint32_t code);
