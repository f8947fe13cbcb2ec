/// The script API's set-up and the runner's calls into it. App thread only.
#pragma once

#include <cstdint>

struct JsRunnerApp;
struct JsRunnerAppInput;

void js_setup_console(JsRunnerApp* app);
void js_setup_input_methods(JsRunnerApp* app);
void js_setup_interval_methods(JsRunnerApp* app);
void js_setup_url(JsRunnerApp* app);
void js_setup_headers(JsRunnerApp* app);
void js_setup_request(JsRunnerApp* app);
void js_setup_response(JsRunnerApp* app);
void js_setup_local_storage(JsRunnerApp* app);
void js_setup_stubs(JsRunnerApp* app);

/// Opens "gui" and makes the queue of 32 input events.
void js_runner_app_input_init(JsRunnerApp* app);
/// Removes the script's handler, if one is set.
void js_runner_app_input_abort(JsRunnerApp* app);
void js_runner_app_input_deinit(JsRunnerApp* app);

/// Stops every transfer; their threads then end.
void js_fetch_abort_all(JsRunnerApp* app);

/// Removes one timer; an unknown id is logged.
void js_interval_abort(JsRunnerApp* app, uint32_t id);
/// Removes every timer.
void js_interval_abort_all(JsRunnerApp* app);
