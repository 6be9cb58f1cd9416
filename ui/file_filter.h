// The filter text of the file browser ("HTML Files (*.html)|*.html|All Files (*.*)|*.*||")
// and the matching of file names against the extension of its selected type.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct FileFilterType {
    std::u16string description; // shown in the type list
    std::u16string extension;   // text after the first '.' of the pattern ("html", "*")
};

// Splits the filter into its description/pattern pairs. The walk ends at "||", at the
// end of the text, or at a pair that lacks its pattern; a pattern without '.' counts
// as all files.
std::vector<FileFilterType> ParseFileFilter(std::u16string_view filter);

// "*" matches every name; otherwise the text after the name's last '.' must equal the
// extension, without regard to letter case.
bool FileNameMatchesExtension(std::u16string_view name, std::u16string_view extension);

// True when `name` is one entry name: not empty, not "." or "..", and without '\' or '/'.
bool IsPlainFileName(std::u16string_view name);
// The last component of a name that may carry a directory ("a/b\c.txt" -> "c.txt"); ""
// when that component is "." or "..".
std::u16string PlainFileNameOf(std::u16string_view name);
// A name typed into the browser, taken relative to `directory` (a device path ending in
// a backslash): plain ("x.html") or with folders ("Windows\x.html", "..\x.html",
// "\Windows\x.html"). `folder` becomes the directory the name leads to, ending in a
// backslash, and `name` its last component. False when the name is empty, ends in a
// separator, "." or "..", or when a ".." would climb above the device root.
bool ResolveTypedName(std::u16string_view directory, std::u16string_view typed,
                      std::u16string& folder, std::u16string& name);
