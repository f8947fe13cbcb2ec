/// The app thread's handling of the runner's commands.
#pragma once

#include "applications/services/js_runner/app.h"

void js_runner_handle_run_file(JsRunnerApp* app, const JsRunnerAppCommand& command);
void js_runner_handle_run_snippet(JsRunnerApp* app, const JsRunnerAppCommand& command);
void js_runner_handle_abort(JsRunnerApp* app);
