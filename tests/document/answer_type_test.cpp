// The Content-Type and Content-Disposition values of page answers, as servers write them.
#include "nav/answer_type.h"

#include <gtest/gtest.h>

namespace {

TEST(AnswerTypeValues, TheKindOfAContentType) {
    const std::pair<const char*, AnswerKind> cases[] = {
        {"text/html", AnswerKind::Page},
        {" Text/HTML ; charset=iso-8859-1", AnswerKind::Page},
        {"application/xhtml+xml", AnswerKind::Page},
        {"text/plain", AnswerKind::PlainText},
        {"text/plain;charset=utf-8", AnswerKind::PlainText},
        {"\tTEXT/PLAIN\t", AnswerKind::PlainText},
        {"text/css", AnswerKind::Unsaid},
        {"text/x-c", AnswerKind::Unsaid},
        {"image/png", AnswerKind::Picture},
        {"IMAGE/JPEG; q=1", AnswerKind::Picture},
        {"image/svg+xml", AnswerKind::Picture},
        {"application/octet-stream", AnswerKind::Download},
        {"application/x-gzip", AnswerKind::Download},
        {"application/json", AnswerKind::Download},
        {"video/mp4", AnswerKind::Download},
        {"", AnswerKind::Unsaid},
        {"   ", AnswerKind::Unsaid},
        {"html", AnswerKind::Unsaid}, // no type at all
        {";charset=utf-8", AnswerKind::Unsaid},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(AnswerKindOf(type), kind) << "'" << type << "'";
}

TEST(AnswerTypeValues, TheFileNameAContentDispositionProposes) {
    const std::pair<const char*, const char*> cases[] = {
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; filename=report.pdf; size=10", "report.pdf"},
        {"attachment;filename = \"a \\\"quoted\\\" name.txt\"", "a \"quoted\" name.txt"},
        {"ATTACHMENT; FILENAME=\"Upper.BIN\"", "Upper.BIN"},
        // The encoded form wins over the plain one, whichever comes first.
        {"attachment; filename=\"plain.txt\"; filename*=UTF-8''caf%C3%A9%20au%20lait.txt",
         "caf\xC3\xA9 au lait.txt"},
        {"attachment; filename*=utf-8''%41%4a.dat; filename=b.dat", "AJ.dat"},
        // A charset we do not read, and a broken escape.
        {"attachment; filename*=iso-8859-1''n%E4me.txt; filename=name.txt", "name.txt"},
        {"attachment; filename*=UTF-8''50%25%2", "50%%2"},
        // Only a parameter named so counts.
        {"attachment; xfilename=\"x.txt\"", ""},
        {"filename=bare.txt", "bare.txt"}, // no type before it
        {"attachment; size; filename=after.txt", "after.txt"},
        {"inline", ""},
        {"", ""},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(DispositionFileName(value), name) << value;
}

} // namespace
