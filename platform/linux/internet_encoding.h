// When an answer's Content-Encoding is left on its body: a compressed file served with
// Content-Encoding gzip (a .tar.gz, say) is delivered as the compressed file it is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// True when the answer's header lines (status line first) say gzip Content-Encoding
// and the body is itself a gzip file: its Content-Type is application/gzip or
// application/x-gzip, or the file it names (the Content-Disposition file name, else the
// last part of `address`, without its query) ends ".gz" or ".tgz". Any other encoded body
// is decoded as usual.
bool KeepsContentEncoding(const std::vector<std::string>& lines, std::string_view address);
