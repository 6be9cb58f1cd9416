/*
 * Turns filter text into types and takes apart file names, with '\' and '/' both counting as
 * separators wherever a name is split. No function keeps state between calls: each reads views of
 * the caller's text and copies what it hands back into strings of its own. ResolveTypedName builds
 * on IsPlainFileName, which decides whether the last component may stand as a name.
 */
#include "ui/file_filter.h"

#include "platform/text.h"

std::vector<FileFilterType> ParseFileFilter(std::u16string_view filter) {
    std::vector<FileFilterType> types;
    size_t pos = 0;
    // A '|' where a description should start is what ends the walk at "||": in "A|*.a||" the first
    // pair moves pos from 0 to 6, the second closing bar.
    while (pos < filter.size() && filter[pos] != u'|') {
        size_t descEnd = filter.find(u'|', pos);
        if (descEnd == std::u16string_view::npos)
            break;
        size_t patternEnd = filter.find(u'|', descEnd + 1);
        // The last pattern may lack its closing '|'; pos then lands past the end and the size test
        // stops the loop.
        if (patternEnd == std::u16string_view::npos)
            patternEnd = filter.size();
        std::u16string_view pattern = filter.substr(descEnd + 1, patternEnd - descEnd - 1);
        FileFilterType type;
        type.description = std::u16string(filter.substr(pos, descEnd - pos));
        size_t dot = pattern.find(u'.');
        type.extension =
            dot == std::u16string_view::npos ? u"*" : std::u16string(pattern.substr(dot + 1));
        types.push_back(std::move(type));
        pos = patternEnd + 1;
    }
    return types;
}

bool FileNameMatchesExtension(std::u16string_view name, std::u16string_view extension) {
    if (extension == u"*")
        return true;
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    return EqualsNoCase(name.substr(dot + 1), extension);
}

bool IsPlainFileName(std::u16string_view name) {
    return !name.empty() && name != u"." && name != u".." &&
           name.find_first_of(u"\\/") == std::u16string_view::npos;
}

std::u16string PlainFileNameOf(std::u16string_view name) {
    size_t cut = name.find_last_of(u"\\/");
    std::u16string_view last = cut == std::u16string_view::npos ? name : name.substr(cut + 1);
    if (last == u"." || last == u"..")
        return {};
    return std::u16string(last);
}

bool ResolveTypedName(std::u16string_view directory, std::u16string_view typed,
                      std::u16string& folder, std::u16string& name) {
    // The parts are views into directory and typed, so folder must not be the string behind
    // either: it is overwritten while they are still read.
    std::vector<std::u16string_view> parts;
    auto walk = [&parts](std::u16string_view path, bool lastIsName) {
        while (!path.empty()) {
            size_t cut = path.find_first_of(u"\\/");
            std::u16string_view part = path.substr(0, cut);
            path = cut == std::u16string_view::npos ? std::u16string_view() : path.substr(cut + 1);
            // After a trailing separator path is empty too, but cut is not npos, so that part
            // still counts as a folder.
            if (lastIsName && path.empty() && cut == std::u16string_view::npos)
                return IsPlainFileName(part);
            if (part == u"..") {
                if (parts.empty())
                    return false; // above the device root
                parts.pop_back();
            } else if (!part.empty() && part != u".") {
                parts.push_back(part);
            }
        }
        return !lastIsName; // a typed name ending in a separator names no file
    };
    // A typed name that starts with a separator starts at the device root.
    bool fromRoot = !typed.empty() && (typed.front() == u'\\' || typed.front() == u'/');
    // The directory goes first so that ".." in the typed name can take its folders away: "\A\B\"
    // with "..\x.html" leaves A, giving "\A\" and "x.html".
    if (typed.empty() || (!fromRoot && !walk(directory, false)))
        return false;
    size_t last = typed.find_last_of(u"\\/");
    std::u16string_view leaf = last == std::u16string_view::npos ? typed : typed.substr(last + 1);
    if (!walk(typed, true))
        return false;
    folder.assign(1, u'\\');
    for (std::u16string_view part : parts)
        folder.append(part).push_back(u'\\');
    name = std::u16string(leaf);
    return true;
}
