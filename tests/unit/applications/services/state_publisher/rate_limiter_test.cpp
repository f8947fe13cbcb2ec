// The rate limiter's windows, on a clock that the case sets.
#include "applications/services/state_publisher/rate_limiter.h"

#include <gmock/gmock.h>

namespace {

// Plays the source behind the limiter: `send` returns true only when it sent something, and
// `count` grows with exactly those calls. A heartbeat goes out even without news.
struct Sends {
    int count = 0;
    bool has_news = true;

    static bool send(void* context, bool heartbeat) {
        auto* sends = static_cast<Sends*>(context);
        if (!sends->has_news && !heartbeat) return false;
        ++sends->count;
        return true;
    }
};

TEST(RateLimiter, HoldsBackWhatExceedsTheWindowAndSaysHowLongToWait) {
    RateLimiter limiter = rate_limiter_init({1000, 3});
    Sends sends;
    const auto attempt = [&](int64_t now) {
        return rate_limiter_send_if_allowed(&limiter, now, Sends::send, &sends, false);
    };
    EXPECT_EQ(attempt(5000), kRateLimiterNoWait);  // opens a window at 5000
    EXPECT_EQ(attempt(5100), kRateLimiterNoWait);
    EXPECT_EQ(attempt(5200), kRateLimiterNoWait);
    // The window from 5000 ends at 6000 and its three sends are used up, so the wait is 6000 -
    // 5300 = 700.
    EXPECT_EQ(attempt(5300), 700u);
    EXPECT_EQ(attempt(5999), 1u);
    EXPECT_EQ(sends.count, 3);
    // The end of a window is exclusive: at exactly 6000 a new one opens.
    EXPECT_EQ(attempt(6000), kRateLimiterNoWait);
    EXPECT_EQ(sends.count, 4);

    // A send with nothing to say is not counted.
    sends.has_news = false;
    EXPECT_EQ(attempt(7000), kRateLimiterNoWait);
    EXPECT_EQ(limiter.sent_since_last_tick, 0u);
}

TEST(RateLimiter, PausesAndHasNoLimitWithAPeriodOfZero) {
    RateLimiter limiter = rate_limiter_init({0, 0});
    Sends sends;
    for (int64_t now = 1000; now < 1010; ++now) {
        EXPECT_EQ(rate_limiter_send_if_allowed(&limiter, now, Sends::send, &sends, false),
                  kRateLimiterNoWait);
    }
    EXPECT_EQ(sends.count, 10);

    EXPECT_FALSE(rate_limiter_set_paused(&limiter, true));
    // While paused even a heartbeat is held back, yet the answer is still "no wait", so that value
    // alone does not prove that a send took place.
    EXPECT_EQ(rate_limiter_send_if_allowed(&limiter, 2000, Sends::send, &sends, true),
              kRateLimiterNoWait);
    EXPECT_EQ(sends.count, 10);
    EXPECT_TRUE(rate_limiter_set_paused(&limiter, false));

    // A new limit leaves the open window as it is.
    rate_limiter_set_limit(&limiter, {1000, 1});
    rate_limiter_send_if_allowed(&limiter, 3000, Sends::send, &sends, false);
    rate_limiter_set_limit(&limiter, {500, 1});
    // The window's start at 3000 and its one send are kept while the new period applies: 3000 +
    // 500 - 3100 = 400.
    EXPECT_EQ(rate_limiter_send_if_allowed(&limiter, 3100, Sends::send, &sends, false), 400u);
}

}  // namespace
