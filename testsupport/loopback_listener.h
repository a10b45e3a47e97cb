// A listening TCP socket on a free port of 127.0.0.1, for the raw test servers (Linux only).
#pragma once

#include <string>

// The socket, with its port in `port`; -1 when none could be bound.
int ListenOnLoopback(int& port);

// A request head read from `socket` up to its empty line (at most 16 KiB), byte by byte, so that
// nothing after it is taken; what came when the peer closed or a receive time-out passed.
std::string ReadHead(int socket);
