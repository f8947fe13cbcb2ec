/// Which connections the server keeps when there are too many.
#pragma once

struct mg_connection;

/// For a connection just accepted, when its share is full: the connection to drop for it, the
/// longest waiting of its peer or its way in, or, when none of those waits, itself. Null while
/// there is room.
mg_connection* http_admit(mg_connection* conn);
