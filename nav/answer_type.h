// What an HTTP answer's Content-Type says it is, where that overrides the address's
// extension: a page asked for by its address may turn out to be a picture, plain text
// or a file to save.
#pragma once
#include <string>
#include <string_view>

enum class AnswerKind {
    Unsaid,    // no type, or one the extension rule handles (other text/*)
    Page,      // HTML
    PlainText, // text/plain: shown pre-formatted
    Picture,   // image/*: the picture page
    Download,  // anything else: offered for saving
};

// The kind of a Content-Type value ("text/plain; charset=utf-8"); case and blanks
// do not matter, parameters are ignored.
AnswerKind AnswerKindOf(std::string_view contentType);

// The file name a Content-Disposition value proposes (filename*=, else filename=),
// UTF-8; empty when it names none. The caller keeps only its last path part.
std::string DispositionFileName(std::string_view disposition);
