// Menus: a tree of pop-ups and items by command id. A Menu is a plain model; the window
// system shows it (the FLTK menu bar redraws it after each change, the headless backend
// reports changes as events), so the same code edits menus on both backends.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Menu;

struct MenuItem {
    std::u16string text; // '&' marks the mnemonic; empty for a separator
    unsigned id = 0;     // command id; 0 for separators and pop-ups
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::unique_ptr<Menu> popup; // set for a pop-up (sub-menu)
};

class Menu {
  public:
    using ChangeListener = std::function<void(const Menu& changed, const std::u16string& what)>;

    Menu() = default;
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    // Menu resource `id` from res/ (128 is the main menu); nullptr when there is none.
    static std::unique_ptr<Menu> Load(unsigned resourceId);

    size_t Count() const { return m_items.size(); }
    const MenuItem& Item(size_t index) const { return m_items[index]; }
    MenuItem& Item(size_t index) { return m_items[index]; }

    void AppendItem(const std::u16string& text, unsigned id);
    void AppendSeparator();
    Menu& AppendPopup(const std::u16string& text);

    // The innermost pop-up (or this menu) that directly holds an item with `id`.
    Menu* FindPopupContaining(unsigned id);
    // The item with command `id` anywhere below this menu.
    MenuItem* FindItem(unsigned id);
    const MenuItem* FindItem(unsigned id) const;
    // The pop-up item whose text (without '&') is `text`, at this level.
    Menu* FindPopupByText(const std::u16string& text);

    // Inserts an item directly before the item `beforeId`, in the pop-up holding it.
    bool InsertBefore(unsigned beforeId, const std::u16string& text, unsigned id,
                      bool grayed = false);
    // Removes the item `id` (the first one found); false when there is none.
    bool Delete(unsigned id);
    bool Enable(unsigned id, bool enabled); // enabled false grays the item
    bool Check(unsigned id, bool checked);
    bool SetText(unsigned id, const std::u16string& text);
    bool IsGrayed(unsigned id) const;
    bool IsChecked(unsigned id) const;

    // Every command id below this menu, in menu order.
    std::vector<unsigned> CommandIds() const;

    // Called after every change of this menu or a pop-up below it (set on the top menu).
    void SetChangeListener(ChangeListener listener) { m_listener = std::move(listener); }

  private:
    void Changed(const std::u16string& what);
    std::vector<MenuItem> m_items;
    Menu* m_owner = nullptr; // the menu holding this pop-up
    ChangeListener m_listener;
};
