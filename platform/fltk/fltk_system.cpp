// The FLTK window system: the message loop, posting from any thread, boxes and beeps.
#include "platform/fltk/fltk_system.h"
#include "platform/fltk/fltk_draw.h" // first: keeps X11 names out of ours

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"

std::string Utf8(const std::u16string& text) {
    return WideToAnsi(text);
}

namespace {
const Fl_Widget* g_lastFocus = nullptr;

void NoteFocus() {
    if (Fl::focus())
        g_lastFocus = Fl::focus();
}

[[noreturn]] void NoDisplay(const char*, ...) {
    throw std::runtime_error("no display");
}

int DispatchEvent(int event, Fl_Window* window) {
    unsigned message = 0;
    if (event == FL_PUSH)
        message = Fl::event_button() == FL_RIGHT_MOUSE    ? WM_RBUTTONDOWN
                  : Fl::event_button() == FL_MIDDLE_MOUSE ? WM_MBUTTONDOWN
                                                          : WM_LBUTTONDOWN;
    else if (event == FL_KEYDOWN)
        message = Fl::event_alt() ? WM_SYSKEYDOWN : WM_KEYDOWN;
    if (message && FilterInput(message))
        return 1;
    if (FltkDesktopInput(event, window))
        return 1;
    return Fl::handle_(event, window);
}
// Key and button presses pass the application's input filter before any widget. Every
// event also notes where the keyboard focus was before it and is after it.
int DispatchThroughFilter(int event, Fl_Window* window) {
    NoteFocus();
    int handled = DispatchEvent(event, window);
    NoteFocus();
    return handled;
}
} // namespace

const Fl_Widget* FltkLastFocus() {
    return g_lastFocus;
}

std::unique_ptr<WindowSystem> MakeFltkWindowSystem() {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        return nullptr;
    // A display that cannot be opened is an answer, not the end of the program.
    auto fatal = Fl::fatal;
    Fl::fatal = &NoDisplay;
    try {
        fl_open_display();
    } catch (const std::runtime_error&) {
        Fl::fatal = fatal;
        return nullptr;
    }
    Fl::fatal = fatal;
    if (!fl_display)
        return nullptr;
    Fl::lock(); // enables Fl::awake from other threads
    Fl::event_dispatch(&DispatchThroughFilter);
    return std::make_unique<FltkWindowSystem>();
}

FltkWindowSystem::FltkWindowSystem() {
    Fl::visual(FL_DOUBLE | FL_RGB);
    Fl::scheme("gtk+");
    Fl::set_font(FL_HELVETICA, "sans");
    // WM_CLASS "wavelark", "Wavelark": the desktop matches the windows to the desktop entry
    // (StartupWMClass) and shows its icon for them.
    Fl_Window::default_xclass("wavelark");
}

FltkWindowSystem::~FltkWindowSystem() = default;

void FltkWindowSystem::AwakeHandler(void* data) {
    static_cast<FltkWindowSystem*>(data)->Drain();
}

void FltkWindowSystem::PostTask(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    // One wake-up at a time is enough: the handler drains the whole queue.
    if (!m_awakePending.exchange(true))
        Fl::awake(&FltkWindowSystem::AwakeHandler, this);
}

void FltkWindowSystem::Drain() {
    m_awakePending = false;
    for (int guard = 0; guard < 100000; ++guard) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_mutex);
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
    // Tasks left after the bound run on the next wake-up.
    if (!m_awakePending.exchange(true))
        Fl::awake(&FltkWindowSystem::AwakeHandler, this);
}

int FltkWindowSystem::RunMessageLoop() {
    m_quit = false;
    m_cancelModal = false;
    while (!m_quit) {
        // Sleeps until something happens: input, a posted message (it wakes the loop)
        // or a timer. QuitMessageLoop wakes it too.
        Fl::wait(kWaitForever);
        Drain();
    }
    // Hide what is left so the display lets go of the windows.
    while (Fl_Window* w = Fl::first_window())
        w->hide();
    return m_exitCode;
}

void FltkWindowSystem::QuitMessageLoop(int exitCode) {
    m_quit = true;
    m_exitCode = exitCode;
    Fl::awake();
}

void FltkWindowSystem::RunNestedLoop(const std::function<bool()>& finished,
                                     const std::function<void()>& cancel) {
    ++m_modalDepth;
    m_nestedCancels.push_back(&cancel);
    if (m_cancelModal && cancel)
        cancel(); // the window is closing: nothing new waits
    // Sleeps until something happens: whatever ends the wait posts a task, which wakes it.
    while (!finished()) {
        Fl::wait(kWaitForever);
        Drain();
    }
    m_nestedCancels.pop_back();
    --m_modalDepth;
}

void FltkWindowSystem::CancelModal() {
    if (m_modalDepth == 0)
        return;
    m_cancelModal = true;
    for (const std::function<void()>* cancel : std::vector(m_nestedCancels))
        if (*cancel)
            (*cancel)();
    // An open menu ends as on Escape.
    if (m_menuDepth > 0 && Fl::grab()) {
        int key = Fl::e_keysym;
        Fl::e_keysym = FL_Escape;
        Fl::handle(FL_KEYBOARD, Fl::grab());
        Fl::e_keysym = key;
    }
    // Hiding a modal window ends its loop: a box answers its first button ("No").
    std::vector<Fl_Window*> modal;
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        if (w->modal())
            modal.push_back(w);
    for (Fl_Window* w : modal)
        w->hide();
}

void FltkWindowSystem::EnterMenuLoop() {
    ++m_modalDepth;
    ++m_menuDepth;
}

void FltkWindowSystem::LeaveMenuLoop() {
    --m_menuDepth;
    --m_modalDepth;
}

void FltkWindowSystem::CopyText(const std::string& text) {
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 0); // PRIMARY
    Fl::copy(text.c_str(), static_cast<int>(text.size()), 1); // CLIPBOARD
}

void FltkWindowSystem::Beep(unsigned type) {
    fl_beep(type == MB_ICONQUESTION ? FL_BEEP_QUESTION : FL_BEEP_DEFAULT);
}

void FltkWindowSystem::SetWaitCursor(bool shown) {
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
        w->cursor(shown ? FL_CURSOR_WAIT : FL_CURSOR_DEFAULT);
    Fl::flush();
}

Fl_RGB_Image* MakeFltkImage(const Bitmap& bitmap) {
    if (!bitmap.IsValid())
        return nullptr;
    size_t n = static_cast<size_t>(bitmap.width) * bitmap.height;
    auto* data = new uchar[n * 4];
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = bitmap.pixels[i];
        data[i * 4 + 0] = static_cast<uchar>(p >> 16);
        data[i * 4 + 1] = static_cast<uchar>(p >> 8);
        data[i * 4 + 2] = static_cast<uchar>(p);
        data[i * 4 + 3] = static_cast<uchar>(p >> 24);
    }
    auto* image = new Fl_RGB_Image(data, bitmap.width, bitmap.height, 4);
    image->alloc_array = 1; // the image frees the pixels
    return image;
}
