// Compressed bodies for the servers of the tests: the gzip and deflate (zlib) forms an
// HTTP server sends with Content-Encoding.
#pragma once
#include <string>
#include <string_view>

std::string GzipBytes(std::string_view data);
std::string DeflateBytes(std::string_view data);
