#pragma once
// The spawn helper's side: a small process forked by the service before it has threads,
// big tables or many descriptors, that starts programs for it. A start copies the
// starting process's descriptor table into the child and closes it there again, so in
// the service, with a pipe open for every running program, each start costs more the
// more programs run; here the table holds the socket, /dev/null and the standard streams.
// The helper ends when the service does (its socket closes, or the parent-death signal).

namespace plandrel {

// Serves requests (spawn_wire.h) on `socket` until it closes; never returns. Called in the
// new child of fork().
[[noreturn]] void ServeSpawnRequests(int socket);

}  // namespace plandrel
