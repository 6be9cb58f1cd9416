#include "platform/sockets.h"

#include <curl/curl.h>

bool InitializeSockets() {
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ok;
}
