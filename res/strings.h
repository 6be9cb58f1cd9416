// The numbered string table: every text the browser shows or sends by number.
#pragma once
#include <string>

// Connection status texts shown while Verbose is on (status code -> string 1..14).
constexpr unsigned IDS_STATUS_FIRST = 1;
constexpr unsigned IDS_STATUS_LAST = 14;
constexpr unsigned IDS_CONNECTING = 3;
constexpr unsigned IDS_INITIALIZING = 15;

constexpr unsigned IDS_SOCKETS_FAILED = 104;
constexpr unsigned IDS_NO_MEMORY = 106;
constexpr unsigned IDS_CACHE_WRITE_FAILED = 107;
constexpr unsigned IDS_DOWNLOAD_CREATE_FAILED = 108;
constexpr unsigned IDS_CONFIRM_CLEAR_HISTORY = 109;
constexpr unsigned IDS_CONFIRM_CLEAR_CACHE = 110;
constexpr unsigned IDS_FAVORITE_TAKEN = 111;
constexpr unsigned IDS_FAVORITES_FULL = 112;
constexpr unsigned IDS_CONFIRM_CLEAR_FAVORITES = 113;
constexpr unsigned IDS_HTML_WRITE_FAILED = 114;
constexpr unsigned IDS_CONFIRM_CLEAR_COOKIES = 115;
constexpr unsigned IDS_CONFIRM_COOKIE = 116;
constexpr unsigned IDS_LOCAL_DOWNLOAD = 117;
constexpr unsigned IDS_DOWNLOAD_SEVERE = 118;
constexpr unsigned IDS_DECODER_FAILED = 119;
// An answer longer than MaxPageSize or MaxImageSize ("%ld" the limit in bytes).
constexpr unsigned IDS_PAGE_CUT_AT_LIMIT = 120;
constexpr unsigned IDS_IMAGE_CUT_AT_LIMIT = 121;
constexpr unsigned IDS_DOC_TEMPLATE = 128;
constexpr unsigned IDS_AUTH_KEY = 129;
constexpr unsigned IDS_COMPANY_KEY = 137;
constexpr unsigned IDS_PROGRAM_KEY = 138;
constexpr unsigned IDS_START_PAGE = 140;
constexpr unsigned IDS_ABOUT_BLANK = 142;
constexpr unsigned IDS_ACCEPT_PAGE = 143;
constexpr unsigned IDS_ACCEPT_IMAGE = 144;
constexpr unsigned IDS_FORM_CONTENT_TYPE = 145;
constexpr unsigned IDS_COOKIE_HEADER = 146;
constexpr unsigned IDS_IF_MODIFIED_SINCE = 147;

// about: pages.
constexpr unsigned IDS_ABOUT_BLANK_PAGE = 2000;
constexpr unsigned IDS_ABOUT_INFO_PAGE = 2001;
constexpr unsigned IDS_ABOUT_MAKER_PAGE = 2002;
constexpr unsigned IDS_ABOUT_UNKNOWN_PAGE = 2003;
constexpr unsigned IDS_ABOUT_CANCELLED_PAGE = 2004;
constexpr unsigned IDS_ABOUT_CREDITS_PAGE = 2005;

// Internet error texts: the string number is the error number.
constexpr unsigned IDS_ERROR_FIRST = 12001;
constexpr unsigned IDS_ERROR_LAST_EXACT = 12034;
constexpr unsigned IDS_ERROR_INVALID_PROXY = 12033;
constexpr unsigned IDS_ERROR_SECURITY = 12036;
constexpr unsigned IDS_ERROR_FTP = 12110;
constexpr unsigned IDS_ERROR_HTTP = 12150;
constexpr unsigned IDS_REFUSED_HTTPS = 12200;
constexpr unsigned IDS_REFUSED_FTP = 12201;
constexpr unsigned IDS_REFUSED_MAILTO = 12202;
constexpr unsigned IDS_ANSWER_TOO_LARGE = 12203;

// Secure pages: a connection whose verification failed ("%s" the host, "%s" the reason
// below), and the reasons.
constexpr unsigned IDS_SECURE_FAILED = 12210;
constexpr unsigned IDS_SECURE_DATE = 12211;
constexpr unsigned IDS_SECURE_HOST = 12212;
constexpr unsigned IDS_SECURE_SELF_SIGNED = 12213;
constexpr unsigned IDS_SECURE_UNTRUSTED = 12214;
constexpr unsigned IDS_SECURE_REVOKED = 12215;
constexpr unsigned IDS_SECURE_INVALID = 12216;
constexpr unsigned IDS_SECURE_HANDSHAKE = 12217;

// A login saved without its site ("%s" the realm, "%s" the site asking for it).
constexpr unsigned IDS_AUTH_UNBOUND = 12220;

// The text of string `id` as UTF-16; empty when the table has no such string.
std::u16string LoadStringResource(unsigned id);
// True when the table holds string `id`.
bool HasStringResource(unsigned id);
