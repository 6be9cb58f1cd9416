// The URL box: an editable combo box whose text is the address to go to and, while a
// page loads, the status line; its drop-down list remembers addresses. A plain model
// shown by the window system (FLTK input with a list; headless: events).
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Notification codes the URL box sends to its frame as WM_COMMAND (id 1001, code).
constexpr unsigned CBN_SELCHANGE = 1;
constexpr unsigned CBN_SETFOCUS = 3;
constexpr unsigned CBN_KILLFOCUS = 4;
constexpr unsigned CBN_DROPDOWN = 7;

class UrlBox {
  public:
    using TextListener = std::function<void(const std::u16string& text)>;
    using ListListener = std::function<void()>;

    // User-interface thread only.
    std::u16string GetText() const;
    void SetText(const std::u16string& text);
    // From any thread; never waits for the user-interface thread. The newest text is
    // shown when the user-interface thread next runs its queue.
    void SetTextFromAnyThread(const std::u16string& text);

    // The list's own search: the index of the first entry (from the start) that begins
    // with `prefix`, ignoring case; -1 when none.
    int FindStringPrefix(const std::u16string& prefix) const;
    // Adds `text` to the list, which stays sorted (ignoring case); answers its index.
    int AddString(const std::u16string& text);
    size_t GetCount() const { return m_list.size(); }
    const std::u16string& GetString(size_t index) const { return m_list[index]; }
    void ResetContent();

    // For the window system: the text the user typed or chose (no echo to the text
    // listener), and listeners for changes made by the program.
    void TextFromUser(const std::u16string& text) { m_text = text; }
    void SetTextListener(TextListener listener) { m_onText = std::move(listener); }
    void SetListListener(ListListener listener) { m_onList = std::move(listener); }

  private:
    std::u16string m_text;
    std::vector<std::u16string> m_list;
    TextListener m_onText;
    ListListener m_onList;
    std::mutex m_pendingMutex;
    std::u16string m_pending;
    bool m_pendingPosted = false;
    // Posted updates hold a weak reference, so none runs after the box is gone.
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
};
