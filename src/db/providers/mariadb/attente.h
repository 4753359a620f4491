// The calls of the client library that wait for the server, run through its
// non-blocking form: the library's blocking reads go on through a signal, so
// that Ctrl-C could not end a wait for a lock before the read time-out. Here
// the wait polls the connection's socket in short steps, keeps the library's
// own time-outs, and ends on the user's abandon. Owned by the MariaDB
// provider; the connection must have been set non-blocking before it opened.
#pragma once

#include <functional>

#include "db/providers/mariadb/lien.h"

namespace regen::db::mariadb {

// Runs one call to its end: `debut` is the library's *_start call and `suite`
// its *_cont call, which takes the events met; both return what the library
// still waits for (0 when the call is done). When the user asks to stop, a
// call that is still waiting after a short grace, long enough for a statement
// that waits for nothing, is given up: the link is cut for good and the
// abandon (61593) is raised. Raises 3704 on a link already cut.
void attend(Lien& lien, const std::function<int()>& debut, const std::function<int(int)>& suite);

}  // namespace regen::db::mariadb
