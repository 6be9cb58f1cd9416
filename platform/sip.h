// The soft input panel. A desktop has none: the call records the asked-for state.
#pragma once

bool SipShowIM(bool shown);
bool SipIsShown();
// How many times SipShowIM was called (tests).
int SipCallCount();
