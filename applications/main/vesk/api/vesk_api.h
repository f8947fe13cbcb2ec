/// The app's side of vesk.h: the base of the app's object, which carries the calls to its thread.
#pragma once

#include "applications/main/vesk/vesk.h"
#include "lib/daxo/daxo.h"

struct VeskApp : daxo::Pinned {
    /// Creates the record.
    void open_record();

    /// Aborts the requests that wait, refuses later ones and destroys the record. Call it when the
    /// loop has ended, before anything is torn down.
    void close_record();

protected:
    /// The requests run on `loop`, the app's.
    explicit VeskApp(DaxoEventLoop* loop) : loop_(loop) {}
    ~VeskApp() = default;

    // These run on the app's thread.

    virtual void on_set_config(const VeskAppConfig& config) = 0;
    virtual void on_show_timer() = 0;
    virtual void on_request_exit() = 0;

private:
    friend VeskStatus vesk_set_config(VeskApp*, const VeskAppConfig*);
    friend VeskStatus vesk_show_timer(VeskApp*);
    friend VeskStatus vesk_request_exit(VeskApp*);

    template <typename Handler>
    VeskStatus post(Handler handler, daxo::Reply<VeskStatus>* reply);
    template <typename Handler>
    VeskStatus call(Handler handler);

    DaxoEventLoop* const loop_;
    daxo::Requests requests_{loop_, 4};
    daxo::Mutex posting_;  ///< So that no request slips in behind the last one to be aborted.
    bool is_closed_ = false;
};
