// Dialog data exchange: members into controls and back, with range validation.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/text.h"

namespace {
// Parses a whole number the way the framework does: optional blanks, an optional
// sign, digits, optional trailing blanks, nothing else.
bool ParseWhole(const std::u16string& text, long long& value) {
    std::string s = WideToAnsi(text);
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    size_t start = i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    size_t digits = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    // At least one digit is required, and at most 18 are taken because every 18-digit number fits
    // a long long, so strtoll below cannot overflow. Leading zeros count towards the 18.
    if (i == digits || i - digits > 18)
        return false;
    size_t end = i;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    if (i != s.size())
        return false;
    // The slice keeps the sign but drops the blanks on both sides: " -12 " has start 1 and end 4,
    // which gives "-12".
    value = std::strtoll(s.substr(start, end - start).c_str(), nullptr, 10);
    return true;
}
} // namespace

// The flag is set first and stays set, so the exchange calls that follow in the same pass return
// at once and the user gets one message, with the focus on the first field that failed.
void DataExchange::Fail(unsigned id, const std::u16string& message) {
    m_failed = true;
    MessageBoxText(message, MB_OK | MB_ICONEXCLAMATION);
    m_dialog.FocusItem(id);
}

void DataExchange::Text(unsigned id, std::u16string& value, size_t maxChars) {
    if (m_failed)
        return;
    if (m_saving) {
        std::u16string text = m_dialog.GetItemText(id);
        // A maxChars of 0 means no limit. Text that is too long leaves the member with its old
        // value.
        if (maxChars && text.size() > maxChars) {
            Fail(id,
                 FormatWide(u"Enter no more than %u characters.", static_cast<unsigned>(maxChars)));
            return;
        }
        value = text;
    } else {
        m_dialog.SetItemText(id, value);
    }
}

void DataExchange::Int(unsigned id, int& value, int minimum, int maximum) {
    if (m_failed)
        return;
    if (!m_saving) {
        m_dialog.SetItemText(id, FormatWide(u"%d", value));
        return;
    }
    long long v = 0;
    if (!ParseWhole(m_dialog.GetItemText(id), v)) {
        Fail(id, u"Please enter an integer.");
        return;
    }
    // The range is checked while the number is still a long long, so a value too large for int is
    // refused before the cast could change it.
    if (v < minimum || v > maximum) {
        Fail(id, FormatWide(u"Please enter an integer between %d and %d.", minimum, maximum));
        return;
    }
    value = static_cast<int>(v);
}

void DataExchange::UInt(unsigned id, unsigned& value, unsigned minimum, unsigned maximum) {
    if (m_failed)
        return;
    if (!m_saving) {
        m_dialog.SetItemText(id, FormatWide(u"%u", value));
        return;
    }
    long long v = 0;
    if (!ParseWhole(m_dialog.GetItemText(id), v)) {
        Fail(id, u"Please enter an integer.");
        return;
    }
    // The parser accepts a minus sign, so -1 arrives here as a negative long long and is refused
    // instead of wrapping to a huge unsigned value.
    if (v < static_cast<long long>(minimum) || v > static_cast<long long>(maximum)) {
        Fail(id, FormatWide(u"Please enter an integer between %u and %u.", minimum, maximum));
        return;
    }
    value = static_cast<unsigned>(v);
}

void DataExchange::Check(unsigned id, bool& value) {
    if (m_failed)
        return;
    if (m_saving)
        value = m_dialog.IsChecked(id);
    else
        m_dialog.SetCheck(id, value);
}

// Goes through the bool form and writes back only after a successful save. Loading therefore
// leaves a member such as 5 untouched, while saving turns it into 0 or 1.
void DataExchange::Check(unsigned id, int& value) {
    bool b = value != 0;
    Check(id, b);
    if (m_saving && !m_failed)
        value = b ? 1 : 0;
}

// The value is the zero-based position of the checked button within the group that starts at
// firstId, or -1 when none is checked. The group ends at the first control that is not a radio
// button or that starts another group.
void DataExchange::Radio(unsigned firstId, int& value) {
    if (m_failed)
        return;
    auto& controls = m_dialog.Controls();
    size_t first = 0;
    while (first < controls.size() && controls[first].id != firstId)
        ++first;
    if (first == controls.size())
        return;
    int index = 0;
    int checked = -1;
    for (size_t i = first; i < controls.size(); ++i, ++index) {
        DialogControl& c = controls[i];
        if (c.kind != ControlKind::RadioButton || (i > first && (c.style & StyleGroupStart)))
            break;
        if (m_saving) {
            if (c.checked && checked < 0)
                checked = index;
        } else {
            // A value outside the group, such as -1, matches no index and so unchecks every
            // button.
            c.checked = (index == value);
            m_dialog.SetCheck(c.id, c.checked);
        }
    }
    if (m_saving)
        value = checked;
}
