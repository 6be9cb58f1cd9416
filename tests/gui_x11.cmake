# The display tests that read the program's window through a display connection of
# their own use Xlib directly.
find_package(X11 REQUIRED)
target_link_libraries(test_gui PRIVATE X11::X11)
