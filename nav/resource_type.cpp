// Resource type by the extension after the last '.' of a path.
#include "nav/resource_type.h"

#include "platform/text.h"

namespace {
struct ExtensionEntry {
    const char16_t* extension;
    std::size_t compared;
    int code;
};

// Tried in this order; the first whose first `compared` characters match wins.
constexpr ExtensionEntry kExtensions[] = {
    {u"HTML", 4, kResourcePage},   {u"HTM", 3, kResourcePage},     {u"GIF", 3, kResourcePicture},
    {u"JPG", 3, kResourcePicture}, {u"JPEG", 4, kResourcePicture}, {u"ZIP", 3, kResourceArchive},
    {u"EXE", 3, kResourceProgram}, {u"CAB", 3, kResourceArchive},  {u"PDF", 3, kResourceProgram},
    {u"DLL", 3, kResourceProgram}, {u"TXT", 3, kResourcePage},     {u"BMP", 3, kResourcePicture},
    {u"2BP", 3, kResourcePicture},
};
} // namespace

int GetResourceType(const std::u16string& path) {
    std::size_t dot = path.rfind(u'.');
    if (dot == std::u16string::npos)
        return kResourcePage;
    std::u16string_view ext = std::u16string_view(path).substr(dot + 1);
    for (const auto& e : kExtensions) {
        if (ext.size() < e.compared)
            continue;
        if (EqualsNoCase(ext.substr(0, e.compared), std::u16string_view(e.extension, e.compared)))
            return e.code;
    }
    return kResourcePage;
}
