#include "e2e/e2e_site.h"

#include <cstdio>
#include <filesystem>

#include "e2e/e2e_process.h"
#include "e2e/e2e_servers.h"
#include "gui/png_writer.h"

namespace {
// ZIP numbers are little-endian whatever the machine: 0x1234 is written as 34 12.
void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 255);
    out += static_cast<char>((v >> 8) & 255);
}
// Low half first, so the four bytes also run from lowest to highest.
void Put32le(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// `rgb` must fit in 24 bits, as the buffer is sized for six digits and the end mark. Leading zeros
// are kept: 0x20A0 gives "0020A0".
std::string Bar(unsigned rgb) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%06X", rgb);
    return std::string("<div style='background-color:#") + colour +
           ";width:300px;height:40px'>&nbsp;</div>";
}

// Title and body are inserted as they stand, so both must already be valid HTML.
std::string Page(const std::string& title, const std::string& body) {
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>\n";
}

// A large page, so that its transfer takes long enough to show progress.
std::string BigPage() {
    // 6000 paragraphs of about 90 bytes make roughly 540 kB, which takes a little over a second at
    // the 400k rate limit set for this page.
    std::string body = "<h1 id=big>A long page</h1>" + Bar(kBigBar);
    for (int i = 0; i < 6000; ++i)
        body += "<p>Paragraph " + std::to_string(i) +
                " of the long page: larks sing while they climb, and the text goes on.</p>";
    return Page("Big", body);
}
} // namespace

// Builds a ZIP with one uncompressed file: a local header with name and data, the central
// directory, and the end record. The local part is 30 + 8 + 29 = 67 bytes, the directory 46 + 8 =
// 54 and the end record 22, so 143 in all. The sizes are taken from the strings, so name and data
// can be changed without touching the headers.
std::string SiteArchive() {
    const std::string name = "lark.txt";
    const std::string data = "Larks sing while they climb.\n";
    // The checksum covers the uncompressed data and is written in both headers, which must agree.
    uint32_t crc = png_writer::Crc(data);
    std::string local, central, end;
    local += "PK\x03\x04";
    Put16(local, 20);
    Put16(local, 0);
    Put16(local, 0); // stored
    Put16(local, 0);
    // The date field holds month 1 and day 1 (1 * 32 + 1 = 0x21), as the format has no month or
    // day zero; the time before it is zero.
    Put16(local, 0x21);
    Put32le(local, crc);
    // The compressed and the plain size are equal because the data is stored.
    Put32le(local, data.size());
    Put32le(local, data.size());
    Put16(local, name.size());
    Put16(local, 0);
    local += name + data;
    central += "PK\x01\x02";
    Put16(central, 20);
    Put16(central, 20);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0);
    Put16(central, 0x21);
    Put32le(central, crc);
    Put32le(central, data.size());
    Put32le(central, data.size());
    Put16(central, name.size());
    // Lengths of the extra field and comment, the disk number and the internal attributes, none of
    // which is used.
    for (int i = 0; i < 4; ++i)
        Put16(central, 0);
    Put32le(central, 0);
    Put32le(central, 0); // offset of the local header
    central += name;
    end += "PK\x05\x06";
    Put16(end, 0);
    Put16(end, 0);
    // Entries on this disk and entries in total: one each.
    Put16(end, 1);
    Put16(end, 1);
    // The directory starts right after the local part, so the size of that part is its offset.
    Put32le(end, central.size());
    Put32le(end, local.size());
    Put16(end, 0);
    return local + central + end;
}

bool BuildSite(const Nginx& server, const std::string& serverDir) {
    namespace fs = std::filesystem;
    const std::string root = server.Root();
    for (const char* d : {"img", "private", "files", "parts"})
        fs::create_directories(root + "/" + d);
    const std::string fixtures = WAVELARK_SOURCE_DIR "/tests/fixtures/images/";
    std::error_code ec;
    fs::copy_file(fixtures + "pattern.gif", root + "/img/pattern.gif",
                  fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    fs::copy_file(fixtures + "baseline.jpg", root + "/img/photo.jpg",
                  fs::copy_options::overwrite_existing, ec);
    if (ec)
        return false;
    Bitmap png;
    png.width = 120;
    png.height = 60;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 120; ++x)
            png.pixels.push_back(0xFF000000u | (x < 60 ? kPngLeft : kPngRight));
    WriteWholeFile(root + "/img/halves.png", EncodePng(png));

    WriteWholeFile(root + "/index.html",
                   Page("Lark site",
                        "<h1>Lark site</h1><p><img id=png src='img/halves.png'> "
                        "<img id=gif src='img/pattern.gif' width=96 height=72> "
                        "<img id=jpg src='img/photo.jpg' width=96 height=72></p>"
                        "<p><a id=next href='two.html' style='font-size:28px'>Second page</a></p>"
                        "<p><a href='frames.html'>Frames</a> <a href='refresh.html'>Refresh</a> "
                        "<a href='form.html'>Form</a> <a href='private/index.html'>Private</a> "
                        "<a href='cookies.html'>Cookies</a> <a href='files/lark.zip'>Archive</a> "
                        "<a href='moved.html'>Moved</a> <a href='found.html'>Found</a> "
                        "<a href='parts/chunked.shtml'>Chunked</a> <a href='big.html'>Big</a> "
                        "<a href='three.html'>Third</a></p>"));
    WriteWholeFile(root + "/two.html",
                   Page("Second page", "<h1>Second page</h1>" + Bar(kTwoBar) +
                                           "<p>The second page of the lark site.</p>"
                                           "<p><a href='index.html'>Back to the start</a></p>"));
    WriteWholeFile(
        root + "/three.html",
        Page("Third page", "<h1>Third page</h1>" + Bar(kThreeBar) +
                               "<p>Never visited before the "
                               "server went away.</p><p><a href='index.html'>Start</a></p>"));
    WriteWholeFile(root + "/frames.html",
                   // The frameset and META scanners read double-quoted values only.
                   "<html><head><title>Frames</title></head><frameset cols=\"30%,*\">"
                   "<frame src=\"two.html\"><frame src=\"index.html\"></frameset></html>\n");
    WriteWholeFile(root + "/refresh.html",
                   "<html><head><meta http-equiv=\"refresh\" content=\"1; url=two.html\">"
                   "<title>Refresh</title></head><body><p>Moving on in a second.</p>"
                   "</body></html>\n");
    WriteWholeFile(root + "/form.html",
                   Page("Form", "<form id=get action='result.html' method=get>"
                                "<input name=q value=''><input type=submit name=go value=Find>"
                                "</form><form id=post action='posted.html' method=post>"
                                "<input name=note value=''><input type=submit value=Send>"
                                "</form>"));
    WriteWholeFile(root + "/result.html",
                   Page("Result", "<h1>Search result</h1>" + Bar(kResultBar) +
                                      "<p>Found what you asked for.</p>"
                                      "<p><a href='form.html'>Ask again</a></p>"));
    WriteWholeFile(root + "/private/index.html",
                   Page("Private", "<h1>Inside the nest</h1>" + Bar(kPrivateBar) +
                                       "<p>Only for the lark.</p>"));
    WriteWholeFile(root + "/cookies.html",
                   Page("Cookies", "<h1>Cookies set</h1>" + Bar(kCookiesBar) +
                                       "<p><a href='two.html'>On</a></p>"));
    WriteWholeFile(root + "/files/lark.zip", SiteArchive());
    WriteWholeFile(root + "/parts/chunked.shtml",
                   "<html><body><h1>Put together</h1><!--# include file=\"part.html\" -->"
                   "</body></html>\n");
    WriteWholeFile(root + "/parts/part.html",
                   "<p id=part>This part came by include.</p>" + Bar(kPartBar) + "\n");
    WriteWholeFile(root + "/big.html", BigPage());
    // Answers whose addresses do not say what they are, and a page sent compressed.
    WriteWholeFile(root + "/daily.html",
                   Page("Daily", "<form action='/post' method=post><input name=note value=''>"
                                 "<input type=submit value=Send></form>"
                                 "<p><a href='packed/long.html'>Packed</a> "
                                 "<a href='notes.txt'>Notes</a> "
                                 "<a href='files/tool.tar.gz'>Tool</a></p>"));
    std::string lines;
    for (int i = 0; i < 2000; ++i)
        lines += "<p>Line " + std::to_string(i) + " of a long page sent compressed.</p>";
    std::filesystem::create_directories(root + "/packed");
    WriteWholeFile(root + "/packed/long.html",
                   Page("Packed", lines + "<p>The last line of the packed page.</p>"
                                          "<p><a href='../daily.html'>Daily</a></p>"));
    WriteWholeFile(root + "/notes.txt", "<b>Notes</b> & more notes\n");
    WriteWholeFile(root + "/files/tool.tar.gz", SiteArchive());
    // nginx reads {PLAIN} entries of an htpasswd file as they stand.
    WriteWholeFile(serverDir + "/htpasswd",
                   std::string(kSiteUser) + ":{PLAIN}" + kSitePassword + "\n");
    return true;
}
