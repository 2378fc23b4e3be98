// Fetching and sending over the network: DOWNLOAD_FILE through an outside
// downloader (wget, else curl), and a small blocking HTTP/1.1 client over
// IPv4 sockets with helpers that build a multipart/form-data body. URLs and
// hosts always come from the caller.
#pragma once

#include <cstdint>
#include <string>

// Fetches url into folder + "/" + file_name (file_name "": the name the
// downloader takes from the URL). Tries wget, then curl; each failure is shown
// with VISIBLE_DEBUG. What was fetched is never run.
bool DOWNLOAD_FILE(const std::string& url, const std::string& folder, const std::string& file_name);

// One request and its response. Filled by http_request, released by
// http_request_cleanup; allocated members are malloc'd.
struct HttpRequest {
  int32_t failed;           // 1 once http_fail recorded a failure
  char* error;              // text of the last failure; null when none
  int32_t network_started;  // 1 once http_request began: cleanup then frees the rest
  char* body;               // into response: the first byte of the body
  int32_t length;           // bytes received, then the body's length
  char* response;           // the whole response as received, then a 0
  int32_t status;           // status code of the status line
  char* status_text;        // reason phrase, at most 63 characters
};

void http_request_init(HttpRequest* req);
// Connects to the URL's host ("[scheme://]host[:port][/path]"), sends the
// request (content_type and data may be null) and reads until the server
// closes. 1 when a connection was made (then check failed and status), 0 when
// no exchange took place (failed is then 1). req must hold no response.
int32_t http_request(HttpRequest* req, const char* url, const char* method, const char* content_type,
                     const char* data, int32_t length);
void http_request_cleanup(HttpRequest* req);
// Records a failure: at most 255 characters, reported at error level 5.
void http_fail(HttpRequest* req, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The run's multipart boundary ("%.16g" of a random number in [0, 1)).
const std::string& multipart_boundary();
void POST_ADD_TEXT_PART(std::string& body, const std::string& name, const std::string& value);
void POST_ADD_FILE_PART(std::string& body, const std::string& name, const std::string& file_name,
                        const std::string& content_type, const std::string& data);
void POST_ADD_FINAL_PART(std::string& body);
int32_t MULTIPART_POST_REQUEST(HttpRequest* req, const std::string& url, const std::string& body);
