// FLTK peers: child areas, popups, and timers on FLTK timeouts.
#include "platform/fltk/fltk_peers.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <set>

#include "platform/fltk/fltk_painter.h"

namespace {
// Widgets owned by peers: a parent that goes first leaves them to their own peers.
std::set<Fl_Widget*>& PeerWidgets() {
    static std::set<Fl_Widget*> widgets;
    return widgets;
}
} // namespace

// Peer constructors call this once their widget exists. Being in the set is what makes
// DeletePeerWidget detach a widget from a dying group instead of letting the group destroy it.
void RegisterPeerWidget(Fl_Widget* widget) {
    PeerWidgets().insert(widget);
}

// An Fl_Group deletes the children it still holds, so registered ones are taken out first and stay
// valid for their own peers, while unregistered ones die with the group. A null widget is ignored.
void DeletePeerWidget(Fl_Widget* widget) {
    if (!widget)
        return;
    PeerWidgets().erase(widget);
    if (auto* group = widget->as_group()) {
        // Runs from the last child down because remove() shifts the later ones: taking out index 2
        // leaves 0 and 1 where they were.
        for (int i = group->children() - 1; i >= 0; --i) {
            Fl_Widget* child = group->child(i);
            if (PeerWidgets().count(child))
                group->remove(child);
        }
    }
    if (widget->parent())
        widget->parent()->remove(widget);
    delete widget;
}

// Gives null for a null parent and for a peer that is not an FLTK one. The cast has to be dynamic,
// as WindowPeer is a virtual base.
Fl_Group* ParentGroupOf(Window* parent) {
    if (!parent)
        return nullptr;
    auto* peer = dynamic_cast<FltkPeerBase*>(parent->Peer());
    return peer ? peer->Group() : nullptr;
}

// Window coordinates of a group's client origin: FLTK places children relative to the
// enclosing window, not to their group.
static void GroupOrigin(Fl_Group* group, int& x, int& y) {
    // A window starts its own coordinate system, so its children need no offset. In a plain group
    // at (10, 40), a child rectangle starting at (5, 5) lands at (15, 45).
    x = y = 0;
    if (group && !group->as_window()) {
        x = group->x();
        y = group->y();
    }
}

// FLTK holds raw Timer pointers, so the timeouts must go before the map frees the timers.
FltkTimers::~FltkTimers() {
    for (auto& [id, timer] : m_timers)
        Fl::remove_timeout(&FltkTimers::Tick, timer.get());
}

// Setting an id that is already running replaces its timer under a new serial. A period of 0 is
// raised to 1 ms; 250 becomes 0.25 seconds.
bool FltkTimers::Set(unsigned id, unsigned milliseconds) {
    Kill(id);
    auto timer = std::make_unique<Timer>(
        Timer{this, id, std::max(1u, milliseconds) / 1000.0, ++m_nextSerial, false});
    // The pointer given to FLTK survives the move into the map below, since only its ownership
    // changes hands.
    Fl::add_timeout(timer->seconds, &FltkTimers::Tick, timer.get());
    m_timers[id] = std::move(timer);
    return true;
}

// Returns false for an id that is not set. A tick already posted stays in the queue, and Deliver
// discards it.
bool FltkTimers::Kill(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    Fl::remove_timeout(&FltkTimers::Tick, it->second.get());
    m_timers.erase(it);
    return true;
}

void FltkTimers::Tick(void* data) {
    auto* timer = static_cast<Timer*>(data);
    // Rearmed before the pending check, so the timer keeps running even when this tick is skipped.
    Fl::repeat_timeout(timer->seconds, &FltkTimers::Tick, timer);
    // As on the original platform, ticks never pile up: while one waits in the queue no
    // other is queued, and one queued before the timer was killed (or set again) is
    // dropped. A start timer killed by its first tick so runs its handler once, however
    // late the queue is.
    if (timer->pending)
        return;
    timer->pending = true;
    // The task may run after the timer or its owner is gone, so it carries copies of the id and
    // serial and tests the weak pointer before using the owner.
    std::weak_ptr<int> alive = timer->owner->m_alive;
    FltkTimers* owner = timer->owner;
    unsigned id = timer->id;
    uint64_t serial = timer->serial;
    CurrentWindowSystem()->PostTask([alive, owner, id, serial] {
        if (!alive.expired())
            owner->Deliver(id, serial);
    });
}

// If id 5 is set with serial 1, ticks, and is set again with serial 2, the queued tick still
// carries 1 and is dropped here.
void FltkTimers::Deliver(unsigned id, uint64_t serial) {
    auto it = m_timers.find(id);
    if (it == m_timers.end() || it->second->serial != serial)
        return;
    it->second->pending = false;
    // The handler may kill this timer or destroy the window: nothing is touched after.
    m_window.SendMessage(WM_TIMER, id, 0);
}

FltkChildWidget::FltkChildWidget(Window& window, int x, int y, int w, int h)
    : Fl_Group(x, y, w, h), m_window(window) {
    // The Fl_Group constructor makes itself the current group; without end(), widgets created
    // later would become its children.
    end();
    resizable(nullptr);
    box(FL_NO_BOX);
    clip_children(1);
}

void FltkChildWidget::draw() {
    // As a group's box, the area is painted when more than a child changed.
    if (m_window.HasPaintHandler() && (damage() & ~FL_DAMAGE_CHILD)) {
        fl_push_clip(x(), y(), w(), h());
        FltkPainter painter(x(), y(), w(), h());
        m_window.Paint(painter);
        fl_pop_clip();
    }
    // When only a child is damaged, this redraws just the damaged children; otherwise it draws
    // them all.
    draw_children();
}

int FltkChildWidget::handle(int event) {
    return Fl_Group::handle(event);
}

FltkChildPeer::FltkChildPeer(Window& window, Fl_Group* parent, const Rect& rect)
    : FltkPeerBase(window), m_parent(parent) {
    int ox = 0, oy = 0;
    GroupOrigin(parent, ox, oy);
    // With no current group, the new widget is not adopted by whichever group happens to be open;
    // it joins its parent explicitly below.
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_widget =
        new FltkChildWidget(window, ox + rect.left, oy + rect.top, rect.Width(), rect.Height());
    Fl_Group::current(current);
    RegisterPeerWidget(m_widget);
    if (parent) {
        parent->add(m_widget);
        parent->redraw();
    }
}

FltkChildPeer::~FltkChildPeer() {
    DeletePeerWidget(m_widget);
}

void FltkChildPeer::Show(bool visible) {
    if (visible)
        m_widget->show();
    else
        m_widget->hide();
    // The area has no box of its own, so the parent must repaint what lies beneath it.
    if (m_widget->parent())
        m_widget->parent()->redraw();
}

bool FltkChildPeer::IsVisible() const {
    return m_widget->visible() != 0;
}

void FltkChildPeer::Move(const Rect& rect) {
    int ox = 0, oy = 0;
    GroupOrigin(m_widget->parent(), ox, oy);
    m_widget->resize(ox + rect.left, oy + rect.top, rect.Width(), rect.Height());
    if (m_widget->parent())
        m_widget->parent()->redraw();
}

// The inverse of Move: the result is relative to the parent's client origin, not to the screen.
Rect FltkChildPeer::GetWindowRect() const {
    int ox = 0, oy = 0;
    GroupOrigin(m_widget->parent(), ox, oy);
    int l = m_widget->x() - ox, t = m_widget->y() - oy;
    return Rect{l, t, l + m_widget->w(), t + m_widget->h()};
}

void FltkChildPeer::Invalidate(bool erase) {
    m_widget->redraw();
}
void FltkChildPeer::UpdateWindow() {
    Fl::flush();
}

FltkPopupWidget::FltkPopupWidget(Window& window, int x, int y, int w, int h, const char* title)
    : Fl_Double_Window(x, y, w, h, title), m_window(window) {
    end();
}

// A paint handler takes the place of the window's own box, and the children go on top. Without
// one, the base class draws both.
void FltkPopupWidget::draw() {
    if (m_window.HasPaintHandler()) {
        FltkPainter painter(0, 0, w(), h());
        m_window.Paint(painter);
    } else {
        Fl_Double_Window::draw();
        return;
    }
    draw_children();
}

// Presses and keys go to the window as messages and stop here, so child widgets do not receive
// them. Buttons other than right and middle count as left.
int FltkPopupWidget::handle(int event) {
    if (event == FL_PUSH) {
        unsigned msg = Fl::event_button() == FL_RIGHT_MOUSE    ? WM_RBUTTONDOWN
                       : Fl::event_button() == FL_MIDDLE_MOUSE ? WM_MBUTTONDOWN
                                                               : WM_LBUTTONDOWN;
        m_window.SendMessage(msg, 0, MakeLParam(Fl::event_x(), Fl::event_y()));
        return 1;
    }
    if (event == FL_KEYDOWN) {
        m_window.SendMessage(WM_KEYDOWN, Fl::event_key(), 0);
        return 1;
    }
    return Fl_Double_Window::handle(event);
}

FltkPopupPeer::FltkPopupPeer(Window& window, Window* owner, const Rect& rect)
    : FltkPeerBase(window) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    m_widget = new FltkPopupWidget(window, rect.left, rect.top, rect.Width(), rect.Height(), "");
    Fl_Group::current(current);
    m_widget->border(0);
    // Only a popup owned by a frame is kept centred, by a check every 0.05 seconds.
    if (owner && owner->GetKind() == WindowKind::Frame) {
        m_owner = owner;
        m_widget->set_non_modal();
        FollowOwner();
        Fl::add_timeout(0.05, &FltkPopupPeer::FollowTick, this);
    }
    RegisterPeerWidget(m_widget);
}

FltkPopupPeer::~FltkPopupPeer() {
    // The timeout holds a raw pointer to this peer; removing it is harmless when none was added.
    Fl::remove_timeout(&FltkPopupPeer::FollowTick, this);
    DeletePeerWidget(m_widget);
}

// The owner is checked for being alive before its peer is touched. Centring example: an owner at x
// 100, 800 wide, puts a 300 wide popup at 100 + 500 / 2 = 350.
void FltkPopupPeer::FollowOwner() {
    if (!m_owner || !IsWindowAlive(m_owner))
        return;
    auto* peer = dynamic_cast<FltkPeerBase*>(m_owner->Peer());
    Fl_Window* ow = peer && peer->Group() ? peer->Group()->as_window() : nullptr;
    if (!ow)
        return;
    int x = ow->x() + (ow->w() - m_widget->w()) / 2;
    int y = ow->y() + (ow->h() - m_widget->h()) / 2;
    if (x != m_widget->x() || y != m_widget->y())
        m_widget->position(x, y);
    bool ownerShown = ow->shown() && ow->visible();
    // Acts only on the change from hidden to shown, so the popup is not raised again at every
    // check.
    if (ownerShown && !m_ownerShown && m_widget->shown())
        m_widget->show(); // raised over the frame that appeared after it
    m_ownerShown = ownerShown;
}

void FltkPopupPeer::FollowTick(void* data) {
    static_cast<FltkPopupPeer*>(data)->FollowOwner();
    Fl::repeat_timeout(0.05, &FltkPopupPeer::FollowTick, data);
}

void FltkPopupPeer::Show(bool visible) {
    if (visible)
        m_widget->show();
    else
        m_widget->hide();
}
bool FltkPopupPeer::IsVisible() const {
    return m_widget->shown() && m_widget->visible();
}
void FltkPopupPeer::Move(const Rect& rect) {
    m_widget->resize(rect.left, rect.top, rect.Width(), rect.Height());
}
// A popup is a top-level window, so its position is used as it stands, with no group origin taken
// off.
Rect FltkPopupPeer::GetWindowRect() const {
    return Rect{m_widget->x(), m_widget->y(), m_widget->x() + m_widget->w(),
                m_widget->y() + m_widget->h()};
}
void FltkPopupPeer::Invalidate(bool erase) {
    m_widget->redraw();
}
// Marks the whole popup for drawing before flushing, whereas the child peer flushes only damage
// already pending.
void FltkPopupPeer::UpdateWindow() {
    m_widget->redraw();
    Fl::flush();
}
