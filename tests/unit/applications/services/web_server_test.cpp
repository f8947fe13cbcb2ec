#include "applications/services/web_server/web_server.h"

#include <gtest/gtest.h>

TEST(WebServer, ServesEveryApiVersionUpToItsOwn) {
    for (const SemVer version : {SemVer{27, 15, 0}, {27, 3, 9}, {26, 99, 99}}) {
        EXPECT_TRUE(web_server_is_api_version_compatible(&version));
    }
    for (const SemVer version : {SemVer{27, 15, 1}, {27, 16, 0}, {28, 0, 0}}) {
        EXPECT_FALSE(web_server_is_api_version_compatible(&version));
    }
}
