#include "applications/services/js_runner/api.h"
void js_setup_url(JsRunnerApp*) {}
void js_setup_headers(JsRunnerApp*) {}
void js_setup_request(JsRunnerApp*) {}
void js_setup_response(JsRunnerApp*) {}
void js_setup_local_storage(JsRunnerApp*) {}
