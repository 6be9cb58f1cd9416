// The URL box model: its text, its sorted list, and setting the text from any thread.
#include "platform/url_box.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/window_system.h"

namespace {
// Keeps a text and a list sorted without regard to case, telling listeners when the program
// changes either. Text set on the user-interface thread goes straight through SetText. Other
// threads leave theirs in one pending slot under m_pendingMutex, and a posted task hands it to
// SetText.
bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (prefix.size() > text.size())
        return false;
    return EqualsNoCase(std::u16string_view(text).substr(0, prefix.size()), prefix);
}
} // namespace

std::u16string UrlBox::GetText() const {
    return m_text;
}

void UrlBox::SetText(const std::u16string& text) {
    m_text = text;
    if (m_onText)
        m_onText(text);
}

void UrlBox::SetTextFromAnyThread(const std::u16string& text) {
    if (IsUiThread()) {
        // A text another thread handed over before stays due: it is shown when its task
        // runs, as a text sent from that thread would have been once this thread got to
        // its queue. (The worker's texts come before its message about the transfer, so
        // the text that message's handler sets is the last.)
        SetText(text);
        return;
    }
    WindowSystem* system = CurrentWindowSystem();
    if (!system)
        return;
    bool post = false;
    {
        std::lock_guard lock(m_pendingMutex);
        m_pending = text;
        if (!m_pendingPosted) {
            m_pendingPosted = true;
            post = true;
        }
    }
    if (post) {
        std::weak_ptr<int> token = m_token;
        system->PostTask([this, token] {
            if (token.expired())
                return;
            std::u16string latest;
            {
                std::lock_guard lock(m_pendingMutex);
                if (!m_pendingPosted)
                    return;
                m_pendingPosted = false;
                latest = m_pending;
            }
            SetText(latest);
        });
    }
}

int UrlBox::FindStringPrefix(const std::u16string& prefix) const {
    for (size_t i = 0; i < m_list.size(); ++i)
        if (StartsWithNoCase(m_list[i], prefix))
            return static_cast<int>(i);
    return -1;
}

int UrlBox::AddString(const std::u16string& text) {
    // Equal entries are kept, the new one last: adding B to a, b, c gives index 2.
    auto it = std::upper_bound(m_list.begin(), m_list.end(), text, LessNoCase);
    int index = static_cast<int>(it - m_list.begin());
    m_list.insert(it, text);
    if (m_onList)
        m_onList();
    return index;
}

void UrlBox::ResetContent() {
    m_list.clear();
    if (m_onList)
        m_onList();
}
