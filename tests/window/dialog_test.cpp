// Dialogs from templates: data exchange with ranges, radio groups, scripts and records.
#include <gtest/gtest.h>

#include "platform/cursor.h"
#include "platform/dialog.h"
#include "platform/headless/headless.h"
#include "platform/message_box.h"
#include "platform/text.h"

#include <thread>

namespace {
// A dialog like the proxy dialog: texts, two ranged numbers and a check box that
// enables the other fields.
class ProxyLikeDialog : public Dialog {
  public:
    // The handler asks the control and not m_useProxy, because a click changes the control at once
    // while the member keeps its old value until an accepted OK.
    ProxyLikeDialog() : Dialog(141) {
        OnCommand(1026, [this] { EnableFields(IsChecked(1026)); });
    }
    bool OnInitDialog() override {
        Dialog::OnInitDialog();
        // The base call has already put the members into the controls, so at this point m_useProxy
        // and box 1026 agree and the member can decide the first enabled state.
        EnableFields(m_useProxy);
        return true;
    }
    // One routine serves both directions, filling the controls on opening and reading them back on
    // OK. The order of the calls is the order of checking: the first number refused ends the
    // exchange, so 1025 is reported before 1042. Both ends of each range are allowed.
    void DoDataExchange(DataExchange& dx) override {
        dx.Text(1027, m_address, 39);
        dx.UInt(1025, m_timeout, 1, 120);
        dx.Check(1026, m_useProxy);
        dx.Text(1035, m_password);
        dx.Text(1030, m_user);
        dx.UInt(1042, m_port, 1, 9999);
    }
    void EnableFields(bool on) {
        // The timeout, 1025, is left out on purpose: it can be edited whether or not the box is
        // checked.
        for (unsigned id : {1027u, 1042u, 1030u, 1035u})
            EnableItem(id, on);
    }
    std::u16string m_address, m_password, m_user;
    // The tests rely on these starting values: 20 must survive a refused OK, and 8080 must show up
    // in the dialog's record.
    unsigned m_timeout = 20, m_port = 8080;
    bool m_useProxy = false;
};

class DialogTest : public ::testing::Test {
  protected:
    HeadlessWindowSystem& hl = InstallHeadless();
};

TEST_F(DialogTest, OkReadsTheControlsBackIntoTheMembers) {
    hl.QueueDialogScript(DialogScript{141, {}}
                             .Check(1026, true)
                             .Set(1027, u"10.0.0.1")
                             .Set(1042, u"3128")
                             .Set(1025, u" 30 ")
                             .Set(1030, u"me")
                             .Ok());
    ProxyLikeDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.m_useProxy);
    EXPECT_EQ(dlg.m_address, u"10.0.0.1");
    EXPECT_EQ(dlg.m_port, 3128u);
    // The script typed the number with a blank on each side; the exchange accepts that, although
    // it refuses other stray characters such as the letter in "12a".
    EXPECT_EQ(dlg.m_timeout, 30u);
    EXPECT_EQ(dlg.m_user, u"me");
    ASSERT_EQ(hl.Dialogs().size(), 1u);
    EXPECT_EQ(hl.Dialogs()[0].templateId, 141u);
    EXPECT_EQ(hl.Dialogs()[0].result, IDOK);
    EXPECT_EQ(hl.Dialogs()[0].caption, u"Connection");
}

TEST_F(DialogTest, OpeningPutsMembersIntoControlsAndTheCheckBoxDrivesEnabling) {
    ProxyLikeDialog dlg;
    dlg.m_address = u"192.168.1.2";
    dlg.m_timeout = 45;
    bool enabledAfterClick = false;
    // This handler calls EnableFields itself before it looks at 1027, so the result does not
    // depend on whether the constructor's handler for 1026 still runs.
    dlg.OnCommand(1026, [&] {
        dlg.EnableFields(dlg.IsChecked(1026));
        enabledAfterClick = dlg.IsItemEnabled(1027);
    });
    hl.QueueDialogScript(DialogScript{141, {}}.Click(1026).Cancel());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(enabledAfterClick);
    const DialogRecord& rec = hl.Dialogs().back();
    // Looks a control up in the recorded pairs of id and text. The "?" makes a control that is
    // absent from the record fail the comparison, and it is spelled as a u16string because both
    // returns of the lambda must deduce the same type.
    auto value = [&](unsigned id) {
        for (auto& [cid, v] : rec.values)
            if (cid == id)
                return v;
        return std::u16string(u"?");
    };
    EXPECT_EQ(value(1027), u"192.168.1.2");
    EXPECT_EQ(value(1025), u"45");
    EXPECT_EQ(value(1042), u"8080");
    // The record shows the controls as they stood at closing, even after Cancel: the click turned
    // the unchecked box on, hence "1", while the member below is still false.
    EXPECT_EQ(value(1026), u"1");
    // Cancel applies nothing.
    EXPECT_FALSE(dlg.m_useProxy);
}

TEST_F(DialogTest, DisabledFieldsAtOpenWhenTheBoxIsUnchecked) {
    ProxyLikeDialog dlg;
    // Called directly, without DoModal: filling and enabling the controls needs no running dialog.
    dlg.OnInitDialog();
    EXPECT_FALSE(dlg.IsItemEnabled(1027));
    EXPECT_FALSE(dlg.IsItemEnabled(1042));
    EXPECT_TRUE(dlg.IsItemEnabled(1025));
}

TEST_F(DialogTest, NumbersOutOfRangeOrNotWholeKeepTheDialogOpenWithTheMessage) {
    // Two kinds of refusal are told apart. "-5" is a whole number, so it gets the range message
    // instead of wrapping to a large unsigned value. Twenty nines do not fit in 64 bits and count
    // as no integer at all. The values 0, 1, 120 and 121 probe both edges of the range.
    struct Case {
        std::u16string typed;
        const char16_t* message; // nullptr: accepted
    } cases[] = {
        {u"0", u"Please enter an integer between 1 and 120."},
        {u"121", u"Please enter an integer between 1 and 120."},
        {u"-5", u"Please enter an integer between 1 and 120."},
        {u"", u"Please enter an integer."},
        {u"12a", u"Please enter an integer."},
        {u"1.5", u"Please enter an integer."},
        {u"99999999999999999999", u"Please enter an integer."},
        {u"1", nullptr},
        {u"120", nullptr},
    };
    for (const Case& c : cases) {
        // The cases share one headless system, so without this the message box count would grow
        // from case to case.
        hl.ClearRecords();
        // The first OK fails or passes; a failed OK leaves the dialog open, so the
        // script's Cancel then closes it.
        hl.QueueDialogScript(DialogScript{141, {}}.Set(1025, c.typed).Ok().Cancel());
        ProxyLikeDialog dlg;
        int result = dlg.DoModal();
        if (c.message) {
            EXPECT_EQ(result, IDCANCEL) << WideToAnsi(c.typed);
            ASSERT_EQ(hl.MessageBoxes().size(), 1u);
            EXPECT_EQ(hl.MessageBoxes()[0].text, c.message);
            EXPECT_EQ(hl.MessageBoxes()[0].stringId, 0u);
            EXPECT_EQ(dlg.FocusedItem(), 1025u);
            EXPECT_EQ(dlg.m_timeout, 20u); // nothing applied
        } else {
            // The OK has closed the dialog here, and the Cancel left in the script no longer
            // affects the result.
            EXPECT_EQ(result, IDOK);
            EXPECT_TRUE(hl.MessageBoxes().empty());
        }
    }
}

TEST_F(DialogTest, AFailedOkCanBeCorrectedAndTheSecondOkCloses) {
    // 10000 is one above the limit, so the first OK shows the message and the script goes on in
    // the same open dialog; 9999 is the limit itself and passes.
    hl.QueueDialogScript(DialogScript{141, {}}.Set(1042, u"10000").Ok().Set(1042, u"9999").Ok());
    ProxyLikeDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_port, 9999u);
    ASSERT_EQ(hl.MessageBoxes().size(), 1u);
    EXPECT_EQ(hl.MessageBoxes()[0].text, u"Please enter an integer between 1 and 9999.");
}

TEST_F(DialogTest, FirstFailingFieldStopsTheExchange) {
    // Timeout (1025) fails before port (1042) is read: only one message.
    hl.QueueDialogScript(DialogScript{141, {}}.Set(1025, u"0").Set(1042, u"0").Ok());
    ProxyLikeDialog dlg;
    // The refused OK was the script's last step, and a dialog still open when its script runs out
    // is cancelled.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(hl.MessageBoxes().size(), 1u);
    EXPECT_EQ(dlg.FocusedItem(), 1025u);
}

TEST_F(DialogTest, UnscriptedOrOtherTemplatesScriptCancels) {
    hl.QueueDialogScript(DialogScript{140, {}}.Ok());
    ProxyLikeDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL); // the script waits for dialog 140
    EXPECT_EQ(hl.Dialogs().back().result, IDCANCEL);
    Dialog general(140);
    // The script queued for 140 was not used up by dialog 141, so its OK is still there to close
    // this one.
    EXPECT_EQ(general.DoModal(), IDOK);
    Dialog missing(4242);
    // A template that does not exist gives -1, which differs from both IDOK and IDCANCEL.
    EXPECT_EQ(missing.DoModal(), -1);
}

class HistoryLikeDialog : public Dialog {
  public:
    HistoryLikeDialog() : Dialog(138) {}
    void DoDataExchange(DataExchange& dx) override {
        dx.Check(1006, m_keep);
        // The member holds the position in the group that starts at 1009: 0 is 1009, 1 is 1010 and
        // 2 is 1011.
        dx.Radio(1009, m_collect);
        dx.Int(1012, m_max, 5, 500);
    }
    bool m_keep = true;
    int m_collect = 0;
    int m_max = 50;
};

TEST_F(DialogTest, RadioGroupExchangesTheIndexAndClicksMoveTheCheck) {
    HistoryLikeDialog dlg;
    dlg.m_collect = 2;
    // The dialog opens with index 2, so 1011 is checked; the click moves the check to 1010, and OK
    // reads back index 1.
    hl.QueueDialogScript(DialogScript{138, {}}.Click(1010).Ok());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_collect, 1);
    HistoryLikeDialog again;
    again.m_collect = 2;
    again.OnInitDialog();
    EXPECT_FALSE(again.IsChecked(1009));
    EXPECT_FALSE(again.IsChecked(1010));
    EXPECT_TRUE(again.IsChecked(1011));
    again.UserClick(1009);
    EXPECT_TRUE(again.IsChecked(1009));
    EXPECT_FALSE(again.IsChecked(1011));
}

TEST_F(DialogTest, ListsKeepSortedOrderAndSelection) {
    Dialog dlg(130);
    dlg.AddListItem(1003, u"b.html");
    dlg.AddListItem(1003, u"A.html");
    dlg.AddListItem(1003, u"c.html");
    // List 1003 sorts: "A.html" was added second and comes out first.
    EXPECT_EQ(dlg.GetListItem(1003, 0), u"A.html");
    EXPECT_EQ(dlg.GetListItem(1003, 2), u"c.html");
    dlg.AddListItem(1001, u"HTML Files (*.html)", 7);
    dlg.AddListItem(1001, u"All Files (*.*)", 8);
    EXPECT_EQ(dlg.GetListItem(1001, 1), u"All Files (*.*)"); // unsorted keeps order
    int changes = 0;
    dlg.OnControl(1001, LBN_SELCHANGE, [&] { ++changes; });
    dlg.UserSelectListItem(1001, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dlg.GetListSelection(1001), 1);
    EXPECT_EQ(dlg.GetListItemData(1001, 1), 8u);
    EXPECT_TRUE(dlg.DeleteListItem(1001, 0));
    // The selection stays with its item: row 1 was selected, and removing row 0 moves that item up
    // to row 0.
    EXPECT_EQ(dlg.GetListSelection(1001), 0);
}

TEST_F(DialogTest, TreeNotificationsAndVetoedExpansion) {
    Dialog dlg(130);
    TreeModel* tree = dlg.Tree(1000);
    ASSERT_TRUE(tree);
    TreeItem root = tree->Insert(TVI_ROOT, u"My Machine", 1, 0);
    TreeItem dir = tree->Insert(root, u"docs", 1, 2);
    tree->Insert(dir, u"Dummy", 2, 0);
    std::vector<unsigned> codes;
    bool veto = true;
    // A nonzero answer to TVN_ITEMEXPANDING forbids the expansion. The cast to NmTreeView is made
    // only after the code shows that the header belongs to a tree notice.
    dlg.OnNotify([&](const NotifyHeader& h) -> LResult {
        codes.push_back(h.code);
        if (h.code == TVN_ITEMEXPANDING) {
            auto& nm = reinterpret_cast<const NmTreeView&>(h);
            EXPECT_EQ(nm.itemNew, dir);
            return veto ? 1 : 0;
        }
        return 0;
    });
    EXPECT_FALSE(dlg.ExpandTreeItem(1000, dir, true));
    EXPECT_FALSE(tree->Get(dir)->expanded);
    veto = false;
    EXPECT_TRUE(dlg.ExpandTreeItem(1000, dir, true));
    EXPECT_TRUE(tree->Get(dir)->expanded);
    EXPECT_TRUE(dlg.SelectTreeItem(1000, dir));
    EXPECT_EQ(tree->Selection(), dir);
    // The vetoed try sends only ITEMEXPANDING, the allowed one sends ITEMEXPANDING and then
    // ITEMEXPANDED, and selecting adds SELCHANGED. The list is compared before the deletion, so
    // nothing sent by that can disturb it.
    EXPECT_EQ(codes, (std::vector<unsigned>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDING, TVN_ITEMEXPANDED,
                                            TVN_SELCHANGED}));
    tree->Delete(dir);
    // Deleting the selected item leaves no selection, which reads as 0.
    EXPECT_EQ(tree->Selection(), 0u);
    EXPECT_TRUE(tree->Children(root).empty());
}

TEST_F(DialogTest, MessageBoxesAnswerFromTheQueueAndAreRecorded) {
    hl.QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(MessageBoxString(109, MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBoxString(110, MB_YESNO), IDNO); // unanswered questions say No
    hl.QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(MessageBoxString(12033), IDOK); // an OK box answers OK whatever is queued
    ASSERT_EQ(hl.MessageBoxes().size(), 3u);
    EXPECT_EQ(hl.MessageBoxes()[0].stringId, 109u);
    EXPECT_EQ(hl.MessageBoxes()[0].text, u"Delete history of recent URL's?");
    EXPECT_EQ(hl.MessageBoxes()[2].stringId, 12033u);
    EXPECT_EQ(hl.MessageBoxes()[2].text, u"Invalid proxy request.");
    MessageBeep(MB_ICONQUESTION);
    EXPECT_EQ(hl.Beeps(), (std::vector<unsigned>{MB_ICONQUESTION}));
}

TEST_F(DialogTest, WaitCursorNestsAndEndsWithTheOuterWait) {
    {
        WaitCursor outer;
        EXPECT_TRUE(hl.WaitCursorShown());
        { WaitCursor inner; }
        EXPECT_TRUE(hl.WaitCursorShown()); // the inner end leaves the outer wait
    }
    EXPECT_FALSE(hl.WaitCursorShown());
    EndWaitCursor(); // an unmatched end does nothing
    EXPECT_FALSE(IsWaitCursorShown());
}

TEST_F(DialogTest, MessageBoxFromAWorkerDoesNotWaitAndShowsLater) {
    int answer = 0;
    // Off the main thread the call returns IDOK at once and leaves the box to the message queue.
    // If it waited for an answer, join would hang, since this thread pumps no messages until the
    // worker is done.
    std::thread worker([&] { answer = MessageBoxString(107); });
    worker.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_TRUE(hl.MessageBoxes().empty());
    hl.PumpMessages();
    ASSERT_EQ(hl.MessageBoxes().size(), 1u);
    EXPECT_EQ(hl.MessageBoxes()[0].stringId, 107u);
}
} // namespace
