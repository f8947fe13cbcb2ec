#include "applications/main/vesk/api/vesk_api.h"

namespace {

constexpr daxo::Milliseconds kQueueTimeout = 1s;

}  // namespace

void VeskApp::open_record() {
    daxo_record_create(RECORD_VESK_APP, this);
}

void VeskApp::close_record() {
    {
        daxo::Lock lock{posting_};
        is_closed_ = true;
    }
    while (requests_.serve(0ms)) {
    }
    daxo_record_destroy(RECORD_VESK_APP);
}

template <typename Handler>
VeskStatus VeskApp::post(Handler handler, daxo::Reply<VeskStatus>* reply) {
    const auto request = [this, handler, reply] {
        if (!is_closed_) handler();
        if (reply) reply->send(is_closed_ ? VeskStatusAborted : VeskStatusOk);
    };
    daxo::Lock lock{posting_};
    return !is_closed_ && requests_.post(request, kQueueTimeout) ? VeskStatusOk : VeskStatusTimeout;
}

template <typename Handler>
VeskStatus VeskApp::call(Handler handler) {
    daxo::Reply<VeskStatus> reply;
    const VeskStatus status = post(handler, &reply);
    return status == VeskStatusOk ? reply.wait() : status;
}

VeskStatus vesk_set_config(VeskApp* app, const VeskAppConfig* config) {
    daxo_check(app && config);
    return app->call([=] { app->on_set_config(*config); });
}

VeskStatus vesk_show_timer(VeskApp* app) {
    daxo_check(app);
    return app->call([=] { app->on_show_timer(); });
}

VeskStatus vesk_request_exit(VeskApp* app) {
    daxo_check(app);
    return app->post([=] { app->on_request_exit(); }, nullptr);
}
