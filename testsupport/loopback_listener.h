// A listening TCP socket on a free port of 127.0.0.1, for the raw test servers (Linux only).
#pragma once

// The socket, with its port in `port`; -1 when none could be bound.
int ListenOnLoopback(int& port);
