// The network library's C interface: up to 128 connections by handle (1..128), polled once
// per tick on the game thread; every event and every received message reaches the
// connection's INetCallback inside NetPoll / NetPollAll.
#pragma once
#include <cstdint>

class INetCallback;
class CMySocket;

constexpr int kMaxConnections = 128;

bool NetStartup();
void NetCleanup();

// Lowest free handle, or 0 (the handler's OnError then ran, with 0 when the table was full).
int NetConnect(const char* host, int port, INetCallback* handler);
// Parks the connection; it is shut and deleted after the poll that is running, if any.
void NetClose(int handle);
void NetPollAll();
void NetPoll(int handle);
// Deletes the parked connections (not while a poll is running).
void NetDeleteClosed();

// message: a buffer from malloc beginning with its 16-bit little-endian length L and holding L
// more bytes. 1: queued and a frame was offered to the socket; the library owns the buffer and
// frees it once it is copied into a frame. 0 has two meanings for the buffer:
// - refused before queueing, the buffer stays with the caller: no such connection, a null
//   message, the connection refuses sending, or a message that can never fit a frame;
// - taken by the library, the caller must not free it: the socket failed after the message was
//   queued (sending is refused from then on; the queued message is freed once copied into a
//   frame or with the connection), or the queue could not grow (the buffer is freed at once).
int NetSend(int handle, void* message);

void NetSetHandler(int handle, INetCallback* handler);
// Kinds 1, 2, 3, 4, 5, 101 with the default key; any other kind removes the cipher.
void NetSetSendCipher(int handle, int kind);
void NetSetRecvCipher(int handle, int kind);
void NetSetSendBlocked(int handle, bool refused);
bool NetIsConnected(int handle);
bool NetHasReceived(int handle);
float NetGetRecvRate(int handle);
float NetGetSendRate(int handle);

// WinSock number of the last failure of the library (NetConnect included), 0 when none.
int NetGetLastError();

// The connection object of a handle, or null (tests and tools).
CMySocket* NetGetSocket(int handle);
// Handles in use, in the order they were opened.
int NetGetHandles(int* out, int capacity);
