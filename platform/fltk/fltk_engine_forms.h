// The toolkit's widgets for the forms of a page on the page engine: made once per page
// from the fields the document read, placed over the replaced boxes the engine laid out
// and moved with every scroll and layout. What the user types, checks and chooses goes
// into the document's fields, so a restyle or a new layout keeps it, and a submission is
// built from those fields as the headless pane builds it.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/html/engine_pane_document.h"

class Fl_Group;
class Fl_Widget;

class EngineFormWidgets {
  public:
    EngineFormWidgets(EnginePaneDocument& doc, Fl_Group& group) : m_doc(doc), m_group(group) {}
    ~EngineFormWidgets() { Clear(); }
    EngineFormWidgets(const EngineFormWidgets&) = delete;
    EngineFormWidgets& operator=(const EngineFormWidgets&) = delete;

    // Makes a widget for every field of the page's forms and every control outside them,
    // but the hidden ones.
    void Build();
    void Clear();
    // Places the widgets over a page area at screen (x, y), w x h, scrolled to (sx, sy).
    void Place(int x, int y, int w, int h, int sx, int sy);

    // A widget with the screen rectangle it may draw in: the part of its box that the page
    // area and the overflow of the boxes around it leave visible.
    struct Shown {
        Fl_Widget* widget;
        int x, y, w, h;
    };
    const std::vector<Shown>& InView() const { return m_inView; }
    // The widget drawn at screen point (x, y), or nullptr.
    Fl_Widget* At(int x, int y) const;
    // Whether a widget stands for `element`: the page draws nothing of its own there.
    bool Covers(engine::NodeId element) const;

    // Moves the keyboard to the next (or the previous) field that takes it, round the
    // page; false when none does. `reveal` gets the page rectangle of the field.
    bool FocusNext(bool forward, const std::function<void(const engine::PaintRect&)>& reveal);
    // Enter on a focused button presses it (on a check box or radio button, sends its
    // form); false when the keyboard is on no such widget.
    bool PressFocused();
    // A click on the label of `element`: a check box or radio button is clicked, any other
    // widget takes the keyboard. False when no shown widget stands for it.
    bool ClickLabelled(engine::NodeId element);
    // Whether the keyboard is on one of the widgets.
    bool HasFocus() const;

    // Submits form `form` as if field `field` was pressed (-1: no button; -2: the form's
    // first submit button, as Enter in a field sends it).
    void Submit(size_t form, int field);
    size_t Count() const { return m_bound.size(); }
    Fl_Widget* WidgetAt(size_t i) const {
        return i < m_bound.size() ? m_bound[i]->widget : nullptr;
    }

    std::function<void(const FormSubmission&)> onSubmit;

  private:
    // What kind of widget stands for a field, for sizing its text.
    enum class Look { Input, Choice, List, Mark, Button };
    struct Bound {
        Look look = Look::Input;
        size_t form = 0, field = 0;
        engine::NodeId node = engine::kNoNode;
        Fl_Widget* widget = nullptr;
        EngineFormWidgets* owner = nullptr;
        engine::PaintRect rect; // page coordinates of the box, as last placed
        bool fixed = false;
    };
    static void Changed(Fl_Widget* w, void* data);
    void Reset(size_t form);
    // Shows in the widgets of form `form` what its fields hold.
    void Refresh(size_t form);
    FormField* FieldOf(const Bound& b);

    EnginePaneDocument& m_doc;
    Fl_Group& m_group;
    std::vector<std::unique_ptr<Bound>> m_bound; // the callbacks hold their addresses
    std::vector<PaneForm> m_initial;             // what a reset button goes back to (formless last)
    std::vector<std::unique_ptr<std::string>> m_labels;
    std::vector<Shown> m_inView;
};
