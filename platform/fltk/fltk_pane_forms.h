// The input widgets of a page's forms, placed over their elements in the pane.
#pragma once
#include <FL/Fl_Group.H>

#include <functional>
#include <string>
#include <vector>

#include "platform/html/pane_document.h"

class Fl_Widget;

class PaneFormWidgets {
  public:
    PaneFormWidgets(PaneDocument& doc, Fl_Group& group) : m_doc(doc), m_group(group) {}
    ~PaneFormWidgets() { Clear(); }
    // Makes a widget for every visible field of the page's forms.
    void Build();
    void Clear();
    // Places the widgets for the pane at screen (x, y) scrolled by `scroll`.
    void Place(int x, int y, int scroll, int width, int height);
    // Submits form `form` as if button `field` (-1: none) was pressed.
    void Submit(size_t form, int field);
    size_t Count() const { return m_bound.size(); }
    Fl_Widget* WidgetAt(size_t i) const { return m_bound[i].widget; }

    std::function<void(const FormSubmission&)> onSubmit;

  private:
    struct Bound {
        size_t form = 0, field = 0;
        Fl_Widget* widget = nullptr;
        PaneFormWidgets* owner = nullptr;
    };
    static void Changed(Fl_Widget* w, void* data);
    void Reset(size_t form);
    void Refresh(size_t form);
    PaneDocument& m_doc;
    Fl_Group& m_group;
    std::vector<Bound> m_bound; // stable: built once per page
    std::vector<PaneForm> m_initial;
    std::vector<std::unique_ptr<std::string>> m_labels;
};
