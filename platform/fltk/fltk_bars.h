// The bars of the main frame on FLTK: menu bar, tool bar and URL box.
#pragma once
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_RGB_Image.H>

#include <memory>
#include <string>
#include <vector>

#include "platform/frame_window.h"

// The menu bar shows a Menu model; the enabling rules run before a menu drops down.
class FltkMenuBar : public Fl_Menu_Bar {
  public:
    FltkMenuBar(FrameWindow& frame, Menu& menu, int x, int y, int w, int h);
    ~FltkMenuBar() override;
    int handle(int event) override;
    void Rebuild();
    void ModelChanged();
    // Runs the command of an item (menu callbacks and tests).
    void RunItem(unsigned id);

  private:
    void Build(const Menu& menu);
    void UpdateAll(Menu& menu);
    static void ItemCallback(Fl_Widget* w, void* data);
    FrameWindow& m_frame;
    Menu& m_menu;
    std::vector<Fl_Menu_Item> m_items;
    std::vector<std::unique_ptr<std::string>> m_labels;
    bool m_open = false;
    bool m_dirty = false;
};

// The tool bar: one button per position of the tool bar resource.
class FltkToolBar : public Fl_Group {
  public:
    FltkToolBar(FrameWindow& frame, unsigned toolBarId, int x, int y, int w, int h);
    ~FltkToolBar() override;
    void Sync();
    Fl_Button* Button(size_t index) {
        return index < m_buttons.size() ? m_buttons[index] : nullptr;
    }

  private:
    static void Pressed(Fl_Widget* w, void* data);
    FrameWindow& m_frame;
    std::vector<Fl_Button*> m_buttons;
    std::vector<std::unique_ptr<Fl_RGB_Image>> m_images, m_grayImages;
    std::vector<std::unique_ptr<std::string>> m_tips;
};

// The URL box: an editable field with the drop-down list of remembered addresses.
class FltkUrlInput : public Fl_Input {
  public:
    FltkUrlInput(FrameWindow& frame, int x, int y, int w, int h);
    int handle(int event) override;
    // Whether the box holds its window's keyboard focus: it has the focus now, or had it
    // when the window itself lost the keyboard (to a menu's end, another program).
    bool HoldsFocus() const;

  private:
    FrameWindow& m_frame;
};

class FltkUrlBox : public Fl_Group {
  public:
    FltkUrlBox(FrameWindow& frame, UrlBox& box, int x, int y, int w, int h);
    void ShowText(const std::u16string& text);
    void ShowList();
    FltkUrlInput* Input() { return m_input; }

  private:
    static void Typed(Fl_Widget* w, void* data);
    static void Picked(Fl_Widget* w, void* data);
    FrameWindow& m_frame;
    UrlBox& m_box;
    FltkUrlInput* m_input;
    Fl_Menu_Button* m_list;
};
